// Each language's copy of the markup files, as the build writes them from the one source of each file
// (resources/markup) and the language's string table.

#include "appshell/AppTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Runs the build's markup program as a separate process on small tables and markup in a temporary
// folder, and checks the copies, the exit status and the messages. SetUp() writes an English
// (1033) and a German (1031) table, a test adds its markup, localizeMarkup() runs the program, and
// the copies under out/lcid are read back byte for byte. The last test leaves the fixture aside
// and holds the real build's copies against the shipped sources, so it needs a finished build.
std::string markupFileBytes(const fs::path& path) {
    // A file that cannot be opened yields an empty string and no error, so a caller that depends
    // on the file being there has to check that itself. Binary mode keeps line ends as they were
    // written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void writeMarkupFixture(const fs::path& path, const std::string& bytes) {
    // An output stream does not create folders, so the parents come first. The stream is a
    // temporary and closes at the end of its statement, so a program started next finds the whole
    // file.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the build's markup program; its status and what it wrote to standard error.
std::pair<int, std::string> localizeMarkup(const fs::path& out, const fs::path& strings,
                                           const std::vector<fs::path>& sources) {
    // The error file lies beside the output folder, not in it, so it is never among the copies.
    // Its folder must exist before the run, because the shell's redirection does not create one.
    const fs::path errors = out.parent_path() / "localize-markup.err";
    // The single quotes keep a blank in a path from splitting it into two arguments; the paths
    // must contain no single quote themselves.
    std::string command =
        std::string("'") + RS_BINARY_DIR + "/tools/localize-markup' '" + out.string() + "' '" + strings.string() + "'";
    for (const auto& source : sources)
        command += " '" + source.string() + "'";
    command += " 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    // The exit status is defined only for a process that ended by itself. One ended by a signal
    // gives -1, which matches neither the 0 nor the 1 the tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, markupFileBytes(errors)};
}

class LocalizeMarkupProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart. Tests within one
        // process share the name, so the folder is emptied before use.
        folder_ = fs::temp_directory_path() / ("localize-markup-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        // These are texts escaped for XML: entry 5 holds an ampersand, quotes and angle brackets
        // to escape again on output, entry 6 a marker ampersand before its first letter. Entry 7
        // is in the English table only, which the test of missing strings relies on.
        writeMarkupFixture(folder_ / "strings/1033/resource_strings.dyv",
                           R"(<LocalizableStrings>)"
                           R"(<LocalizableString RcFileId="5" BaseText="Fish &amp; &quot;chips&quot; &lt;b&gt;"/>)"
                           R"(<LocalizableString RcFileId="6" BaseText="&amp;Next"/>)"
                           R"(<LocalizableString RcFileId="7" BaseText="one&lt;LineBreak/&gt;two"/>)"
                           R"(</LocalizableStrings>)");
        writeMarkupFixture(folder_ / "strings/1031/resource_strings.dyv",
                           R"(<LocalizableStrings><LocalizableString RcFileId="5" BaseText="Fisch"/>)"
                           R"(<LocalizableString RcFileId="6" BaseText="&amp;Weiter"/></LocalizableStrings>)");
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(LocalizeMarkupProgram, replacesReferencesWithEscapedTextsPerLanguage) {
    // Three forms in one file: $(5) inserts the escaped text, $t(6) inserts a title without its
    // marker ampersand, and $5, having no parenthesis, is no reference and stays as it is.
    writeMarkupFixture(folder_ / "markup/Page.zinq",
                       "<Page Title=\"$(5)\">\n<Button Text=\"$t(6)\"/>\n<Text>$(5) costs $5</Text></Page>\n");
    const auto [status, errors] = localizeMarkup(folder_ / "out", folder_ / "strings", {folder_ / "markup/Page.zinq"});
    ASSERT_EQ(status, 0) << errors;
    EXPECT_EQ(markupFileBytes(folder_ / "out/lcid/1033/Page.zinq"),
              "<Page Title=\"Fish &amp; &quot;chips&quot; &lt;b&gt;\">\n<Button Text=\"Next\"/>\n"
              "<Text>Fish &amp; &quot;chips&quot; &lt;b&gt; costs $5</Text></Page>\n");
    EXPECT_EQ(markupFileBytes(folder_ / "out/lcid/1031/Page.zinq"),
              "<Page Title=\"Fisch\">\n<Button Text=\"Weiter\"/>\n<Text>Fisch costs $5</Text></Page>\n");
}

TEST_F(LocalizeMarkupProgram, aLineBreakSurvivesInAnAttribute) {
    // The German table is replaced because it lacks string 7, and a string missing from one
    // language fails the whole run.
    writeMarkupFixture(folder_ / "strings/1031/resource_strings.dyv",
                       R"(<LocalizableStrings><LocalizableString RcFileId="7" BaseText="eins"/></LocalizableStrings>)");
    writeMarkupFixture(folder_ / "markup/Lines.zinq", "<Text Text=\"$(7)\"/>");
    const auto [status, errors] = localizeMarkup(folder_ / "out", folder_ / "strings", {folder_ / "markup/Lines.zinq"});
    ASSERT_EQ(status, 0) << errors;
    // The line break has to be written as a character reference: an XML reader turns a raw newline
    // in an attribute value into a blank.
    EXPECT_EQ(markupFileBytes(folder_ / "out/lcid/1033/Lines.zinq"), "<Text Text=\"one&#10;two\"/>");
}

TEST_F(LocalizeMarkupProgram, refusesAMissingOrMalformedReferenceAndKeepsTheOldCopies) {
    struct Case {
        const char* markup;
        const char* message;
    };
    // The first row puts its reference on the second line to prove that lines are counted. The
    // other two are malformed in different ways, one with a word for the number and one with no
    // closing parenthesis.
    const Case cases[] = {
        {"<A/>\n<B Text=\"$(7)\"/>", "Bad.zinq:2: string 7 is missing from the 1031 table"},
        {"<B Text=\"$(seven)\"/>", "Bad.zinq:1: a string reference is written"},
        {"<B Text=\"$(7\"/>", "Bad.zinq:1: a string reference is written"},
    };
    // Only the German folder has an old copy, so a failed run can be seen both not to overwrite a
    // copy and not to create one.
    writeMarkupFixture(folder_ / "out/lcid/1031/Bad.zinq", "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        writeMarkupFixture(folder_ / "markup/Bad.zinq", c.markup);
        const auto [status, errors] =
            localizeMarkup(folder_ / "out", folder_ / "strings", {folder_ / "markup/Bad.zinq"});
        EXPECT_EQ(status, 1);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_EQ(markupFileBytes(folder_ / "out/lcid/1031/Bad.zinq"), "old");
        // English does have string 7, so in the first case its copy could have been written; that
        // it is absent shows that one language's gap holds back all of them.
        EXPECT_FALSE(fs::exists(folder_ / "out/lcid/1033/Bad.zinq"));
    }
}

TEST_F(LocalizeMarkupProgram, dropsTheCopyOfAFileWhoseSourceIsGone) {
    // A copy counts as stale when its source is not among those named on the command line, so a
    // run has to be given every source, not just the changed ones.
    writeMarkupFixture(folder_ / "out/lcid/1033/Gone.zinq", "<Gone/>");
    writeMarkupFixture(folder_ / "markup/Kept.zinq", "<Kept/>");
    const auto [status, errors] = localizeMarkup(folder_ / "out", folder_ / "strings", {folder_ / "markup/Kept.zinq"});
    ASSERT_EQ(status, 0) << errors;
    EXPECT_FALSE(fs::exists(folder_ / "out/lcid/1033/Gone.zinq"));
    EXPECT_TRUE(fs::exists(folder_ / "out/lcid/1031/Kept.zinq"));
}

// The shipped markup: every source has a copy in every shipped language with no reference left.
TEST(ShippedMarkup, everyLanguageHasACopyOfEverySourceWithEveryReferenceReplaced) {
    const fs::path built = fs::path(RS_BINARY_DIR) / "resources" / "lcid";
    // Languages and sources are taken from the folders, so a new one is covered without a change
    // here.
    for (const auto& language : fs::directory_iterator(apptest::resourcesFolder() / "lcid")) {
        const std::string lcid = language.path().filename().string();
        for (const auto& source : fs::directory_iterator(apptest::resourcesFolder() / "markup")) {
            SCOPED_TRACE(lcid + "/" + source.path().filename().string());
            const fs::path copy = built / lcid / source.path().filename();
            // Without this a missing copy would be read as empty text and pass both searches
            // below.
            ASSERT_TRUE(fs::exists(copy));
            const std::string bytes = markupFileBytes(copy);
            EXPECT_EQ(bytes.find("$("), std::string::npos);
            EXPECT_EQ(bytes.find("$t("), std::string::npos);
        }
    }
}

} // namespace
