// Merging chosen attributes of one settings file into another.

#include "services/SettingsMerge.h"

#include "platform/xml/XmlDocument.h"
#include "support/AppLog.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Exercises a merge that copies named attributes from the source's root element to the target's
// and writes the result, with a fresh header, to the output path or back over the target. Each
// test starts from the same two files in a temporary root, runs the merge, then compares the
// written element with expected XML put through the same parser and writer. File mode, log text
// and the untouched target are checked beside it, since the attributes can include a password.
const std::string kSource = "/private/tmp/merge/source.xml";
const std::string kTarget = "/private/tmp/merge/target.xml";
const std::string kOutput = "/private/tmp/merge/output.xml";
const std::string kHeaderStart = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<!-- Last modified by Setup.app (";

class SettingsMergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The password holds an escaped ampersand, so the tests notice a value that is unescaped
        // or escaped twice on its way through the merge.
        root_.writeFile(kSource, R"(<Settings ModelName="Vd51" AdminPassword="s&amp;cret" Mode="wireless"/>)");
        root_.writeFile(kTarget, "<?xml version=\"1.0\"?>\n<Settings Mode=\"wired\" ModelName=\"Rq230\" Extra=\"1\">"
                                 "<Child Value=\"2\"/></Settings>\n");
    }

    // The element part of a written file, after the header's two lines.
    std::string body(const std::string& macPath) const {
        const std::string text = root_.readFile(macPath);
        EXPECT_EQ(text.rfind(kHeaderStart, 0), 0u) << text;
        // The rest of the header comment is skipped, not compared. The 6 added below is the length
        // of " -->\r\n", so the element starts right after it.
        const std::size_t end = text.find(" -->\r\n");
        return end == std::string::npos ? text : text.substr(end + 6);
    }
    static std::string pretty(const std::string& xml) {
        std::string error;
        // Expected XML takes the same route as the merged file, so the comparison does not depend
        // on how the writer indents or breaks lines.
        auto root = ParseXmlDocument(xml, &error);
        EXPECT_TRUE(root) << error;
        return root ? XmlElementString(*root) : std::string();
    }
    unsigned mode(const std::string& macPath) const {
        // Zeroed first, so a file that does not exist reads as mode 0 and fails the comparison.
        struct stat st {};
        ::stat(root_.host(macPath).c_str(), &st);
        return st.st_mode & 07777;
    }

    testsupport::TempRoot root_;
};

TEST_F(SettingsMergeTest, TheFirstCountNamesAreCarriedOverAndTheTargetIsRewritten) {
    const std::vector<std::string> names = {"ModelName", "AdminPassword", "Missing", "Mode"};
    testsupport::AppLog log;
    // A count of 3 takes ModelName, AdminPassword and Missing. Missing uses up a place although
    // the source lacks it, and Mode, the fourth, keeps the target's "wired".
    ASSERT_TRUE(MergeSettingsAttributes(kSource, kTarget, kOutput, names, 3));
    EXPECT_EQ(body(kOutput), pretty(R"(<Settings Mode="wired" Extra="1" ModelName="Vd51" AdminPassword="s&amp;cret">)"
                                    R"(<Child Value="2"/></Settings>)"));
    // The output can hold the admin password, so only its owner may read or write it.
    EXPECT_EQ(mode(kOutput), 0600u);
    EXPECT_TRUE(log.contains("Merged settings XML file:"));
    // The merged XML is logged, so the password is looked for both as plain text and in its
    // escaped form.
    EXPECT_FALSE(log.contains("s&cret"));
    EXPECT_FALSE(log.contains("s&amp;cret"));
    // The target itself is untouched when an output path is given.
    EXPECT_NE(root_.readFile(kTarget).find("Rq230"), std::string::npos);

    // A count past the list takes the whole list.
    ASSERT_TRUE(MergeSettingsAttributes(kSource, kTarget, std::nullopt, names, 10));
    EXPECT_EQ(body(kTarget), pretty(R"(<Settings Extra="1" ModelName="Vd51" AdminPassword="s&amp;cret" )"
                                    R"(Mode="wireless"><Child Value="2"/></Settings>)"));
}

TEST_F(SettingsMergeTest, ACountOfZeroOnlyRewritesTheTargetWithTheHeader) {
    // With no name taken, the attributes keep their values and order, but the file still gets the
    // new header and the 0600 mode.
    ASSERT_TRUE(MergeSettingsAttributes(kSource, kTarget, std::nullopt, std::vector<std::string>{"Mode"}, 0));
    EXPECT_EQ(body(kTarget),
              pretty(R"(<Settings Mode="wired" ModelName="Rq230" Extra="1"><Child Value="2"/></Settings>)"));
    EXPECT_EQ(mode(kTarget), 0600u);
}

TEST_F(SettingsMergeTest, UnreadableOrMalformedFilesAndFailedWritesAnswerFalseAndLeaveTheTarget) {
    const std::string before = root_.readFile(kTarget);
    // The tag is never closed, so the file can be read but not parsed.
    root_.writeFile("/private/tmp/merge/broken.xml", "<Settings a=\"1\"");
    const std::vector<std::string> names = {"ModelName"};
    const struct {
        const char* name;
        std::optional<std::string> source, target, output;
        std::optional<std::vector<std::string>> names;
        // Null for the rows with an absent argument, where only the answer and the target are
        // checked.
        const char* line;
    } cases[] = {
        {"no source", std::nullopt, kTarget, std::nullopt, names, nullptr},
        {"no target", kSource, std::nullopt, std::nullopt, names, nullptr},
        {"no names", kSource, kTarget, std::nullopt, std::nullopt, nullptr},
        {"missing source", "/private/tmp/merge/none.xml", kTarget, std::nullopt, names,
         "Failed to load settings file at /private/tmp/merge/none.xml - "},
        {"malformed target", kSource, "/private/tmp/merge/broken.xml", kTarget, names,
         "Failed initialize XML file at /private/tmp/merge/broken.xml - "},
        {"no output folder", kSource, kTarget, "/private/tmp/none/out.xml", names,
         "Failed write XML file at /private/tmp/none/out.xml - "},
        {"output outside the root", kSource, kTarget, "/../out.xml", names, "Failed write XML file at /../out.xml - "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AppLog log;
        EXPECT_FALSE(MergeSettingsAttributes(c.source, c.target, c.output, c.names, 1));
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << log.text();
        }
        // This matters most for the malformed target, whose output path is kTarget: the failure
        // has to come before anything is written there.
        EXPECT_EQ(root_.readFile(kTarget), before);
    }
}

} // namespace
