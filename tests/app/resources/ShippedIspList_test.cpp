// The bundle's DSL provider list as shipped: it reads whole, names every region the region page can
// show (and no other), and each region's providers have line values a router takes.

#include "appshell/AppTestSupport.h"

#include "engine/DslIspDatabase.h"
#include "platform/xml/DyvFile.h"
#include "setup/worker/DslRegionLists.h"
#include "setup/worker/answers/DslAnswers.h"
#include "text/Utf8.h"

#include <fstream>
#include <set>
#include <sstream>

namespace {

// Checks the provider list against two other sources: the raw text of the file, whose tags are
// counted, and the region page's dictionary, whose codes must match. The reader fills the
// fixture's regions_ through the pointer it is given, and the first test walks that result. The
// second test does not use the list; it looks the dictionary's string ids up in each language's
// table.
class ShippedIspList : public apptest::AppTest {
protected:
    std::vector<DslIspRegion> regions_;
};

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(ShippedIspList, readsWholeAndCoversEveryRegionOfTheRegionPage) {
    DslIspDatabase database(&regions_);
    ASSERT_EQ(database.ParseIspList(), 0);
    std::ifstream in(apptest::resourcesFolder() / "isp.xml", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Every region and provider of the file was read: an XML fault or a type the reader does not know
    // would leave some out.
    std::size_t providers = 0;
    for (const DslIspRegion& region : regions_)
        providers += region.isps.size();
    // The blank after the tag name keeps closing tags and longer names with the same beginning out
    // of the count.
    EXPECT_EQ(regions_.size(), occurrences(bytes.str(), "<region "));
    EXPECT_EQ(providers, occurrences(bytes.str(), "<isp "));

    std::set<std::string> codes;
    for (const DslIspRegion& region : regions_) {
        // The list holds its codes as wide text, while the dictionary is keyed by UTF-8.
        const std::string code = text::wideToUtf8(region.code);
        SCOPED_TRACE(code);
        EXPECT_TRUE(codes.insert(code).second) << "listed twice";
        EXPECT_TRUE(buildRegionsDictionary().count(code)) << "the region page has no name for it";
        EXPECT_FALSE(region.isps.empty());
        std::set<std::wstring> names;
        // One provider without a name is allowed in a region. Nameless ones are counted apart from
        // the set of names, which would report them as duplicates.
        std::size_t unnamed = 0;
        for (const DslIspSettings& isp : region.isps) {
            // The numbers are turned into text so that they pass through the same checks as typed
            // answers.
            EXPECT_TRUE(isDslVpiText(std::to_string(isp.vpi)));
            EXPECT_GE(isp.vci, 32u); // channels below 32 are reserved
            EXPECT_TRUE(isDslVciText(std::to_string(isp.vci)));
            EXPECT_TRUE(isp.multiplexing == 0 || isp.multiplexing == 1);
            if (isp.name.empty())
                ++unnamed;
            else
                EXPECT_TRUE(names.insert(isp.name).second) << "a provider listed twice";
        }
        EXPECT_LE(unnamed, 1u);
    }
    // The other direction: a region the page offers must be in the list. With the lookup above,
    // this makes the two sets of codes equal.
    for (const auto& [code, stringId] : buildRegionsDictionary())
        EXPECT_TRUE(codes.count(code)) << code << " has no providers";
}

TEST_F(ShippedIspList, everyRegionHasANameInEveryLanguage) {
    // The languages are named by hand, so a new one has to be added here.
    for (const int lcid : {1033, 1031, 1037}) {
        std::ifstream in(apptest::resourcesFolder() / "lcid" / std::to_string(lcid) / "resource_strings.dyv",
                         std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const auto table = DyvFile::initWithDyvData(bytes.str());
        ASSERT_TRUE(table);
        // A new set for each language: two regions may not share a name within one language, but a
        // name may be spelt alike in several.
        std::set<std::string> names;
        for (const auto& [code, stringId] : buildRegionsDictionary()) {
            SCOPED_TRACE(testing::Message() << lcid << " " << code);
            const std::optional<std::string> name = table->localizedStringForID(static_cast<unsigned>(stringId));
            ASSERT_TRUE(name);
            EXPECT_FALSE(name->empty());
            EXPECT_TRUE(names.insert(*name).second) << "two regions named " << *name;
        }
    }
}

} // namespace
