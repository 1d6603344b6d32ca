/*
 * Creates Finder aliases with AliasFactory in a temporary root and reads them back as the system
 * would, through Finder info, resource fork and alias record. The fixture supplies an application
 * with an icon and an empty desktop, and its factory method returns a factory ready to use, which
 * each test then bends to its case. Creation picks a free name, makes an empty file and stores the
 * record and any custom icon as resources. Several tests place other items on the desktop first,
 * to show that these are never altered.
 */
#include "platform/util/AliasFactory.h"

#include "mac/AliasRecord.h"
#include "mac/IconServices.h"
#include "mac/PlatformRoot.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr const char* kOriginal = "/Applications/Lantrove.app";
constexpr const char* kDesktop = "/Users/tester/Desktop";
// The tests only compare these bytes with what comes back, so the content need not be a picture
// that can be drawn.
const mac::Data kAppIcon = {'i', 'c', 'n', 's', 0, 0, 0, 12, 'a', 'p', 'p', '!'};

class AliasFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The plist names the icon without its extension, while the file under Resources has it;
        // the custom icon test depends on the two being matched.
        root_.writeFile(std::string(kOriginal) + "/Contents/Info.plist",
                        mac::serializePlist(mac::Value::dictionary({{"CFBundleIconFile", "Lantrove"}})));
        root_.writeFile(std::string(kOriginal) + "/Contents/Resources/Lantrove.icns",
                        std::string(kAppIcon.begin(), kAppIcon.end()));
        // The factory does not make a missing parent folder, so the desktop has to exist
        // beforehand.
        fs::create_directories(root_.host(kDesktop));
    }

    AliasFactory factory(const std::string& base) const {
        AliasFactory f;
        f.setOriginalPath(kOriginal);
        f.setParentPath(kDesktop);
        f.setAliasBaseFileName(base);
        return f;
    }

    std::vector<std::string> desktop() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_.host(kDesktop)))
            names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, and the lists are compared as a whole.
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string onDesktop(const std::string& name) { return std::string(kDesktop) + "/" + name; }

    testsupport::TempRoot root_;
};

TEST_F(AliasFactoryTest, TheAliasFileIsMarkedAsAnAliasAndHoldsTheOriginalsRecord) {
    AliasFactory f = factory("Lantrove");
    ASSERT_TRUE(f.createAliasFile());
    const std::string alias = onDesktop("Lantrove");
    // The file's data stays empty; all that makes it an alias lies in its Finder info and resource
    // fork.
    EXPECT_EQ(fs::file_size(root_.host(alias)), 0u);

    mac::FinderInfo expected;
    expected.fileType = mac::fourCharCode("hdsk");
    expected.fileCreator = mac::fourCharCode("MACS");
    // 0x8000 is the Finder's flag for an alias. The whole structure is compared, so any further
    // flag would fail the test.
    expected.finderFlags = 0x8000;
    EXPECT_EQ(mac::readFinderInfo(alias), expected);

    auto fork = mac::readResourceFork(alias);
    ASSERT_TRUE(fork);
    ASSERT_EQ(fork->size(), 1u) << "no custom icon, no icon resource";
    EXPECT_EQ((*fork)[0].type, mac::fourCharCode("alis"));
    EXPECT_EQ((*fork)[0].id, 0);
    EXPECT_FALSE((*fork)[0].name);
    auto target = mac::aliasTarget((*fork)[0].data);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->path, kOriginal);
    // An application bundle is a directory, so the record marks its target as a folder.
    EXPECT_TRUE(target->isFolder);
    // copyAlias returns the same bytes that were stored, so the record can be had without reading
    // the file again.
    EXPECT_EQ(f.copyAlias(), (*fork)[0].data);
}

// The name is chosen by what is on disk, not by a counter: each round uses a new factory. The
// first takes the plain name, the second finds -1 occupied and takes -2, the third takes -3.
TEST_F(AliasFactoryTest, TakenNamesGetAHyphenAndTheNextNumber) {
    root_.writeFile(onDesktop("Lantrove-1"), "someone else's");
    for (const char* expected : {"Lantrove", "Lantrove-2", "Lantrove-3"}) {
        SCOPED_TRACE(expected);
        AliasFactory f = factory("Lantrove");
        ASSERT_TRUE(f.createAliasFile());
        EXPECT_TRUE(mac::readResourceFork(onDesktop(expected)));
    }
    EXPECT_EQ(root_.readFile(onDesktop("Lantrove-1")), "someone else's");
    EXPECT_FALSE(mac::readResourceFork(onDesktop("Lantrove-1")));
}

TEST_F(AliasFactoryTest, WhenAllHundredNamesAreTakenNothingChanges) {
    // The plain name and the suffixes 1 to 99 make up the hundred names a factory will try.
    root_.writeFile(onDesktop("Lantrove"), "0");
    for (int i = 1; i <= 99; ++i)
        root_.writeFile(onDesktop("Lantrove-" + std::to_string(i)), std::to_string(i));
    const auto before = desktop();
    AliasFactory f = factory("Lantrove");
    EXPECT_FALSE(f.createAliasFile());
    EXPECT_EQ(desktop(), before);
    EXPECT_EQ(root_.readFile(onDesktop("Lantrove")), "0");
    EXPECT_FALSE(mac::readResourceFork(onDesktop("Lantrove")));
}

// A factory that made "Lantrove" before keeps that name; when every name is taken it tries it again,
// and an item now there under that name is someone else's: it is left alone.
TEST_F(AliasFactoryTest, ResourcesGoOnlyIntoAFileThisCallCreated) {
    AliasFactory f = factory("Lantrove");
    ASSERT_TRUE(f.createAliasFile());
    // The factory's own alias is swapped for a foreign file of the same name, so the factory still
    // remembers a name that is no longer its own.
    fs::remove(root_.host(onDesktop("Lantrove")));
    root_.writeFile(onDesktop("Lantrove"), "someone else's");
    for (int i = 1; i <= 99; ++i)
        root_.writeFile(onDesktop("Lantrove-" + std::to_string(i)), "");

    EXPECT_FALSE(f.createAliasFile());
    EXPECT_EQ(root_.readFile(onDesktop("Lantrove")), "someone else's");
    // Empty Finder info and no resource fork show that neither write reached the foreign file.
    EXPECT_EQ(mac::readFinderInfo(onDesktop("Lantrove")), mac::FinderInfo{});
    EXPECT_FALSE(mac::readResourceFork(onDesktop("Lantrove")));
}

TEST_F(AliasFactoryTest, ACustomIconIsFlaggedAndStoredBesideTheAlias) {
    AliasFactory f = factory("Lantrove");
    // Given the path of an application, the factory takes the icon that its bundle names.
    f.setCustomIconPath(kOriginal);
    f.setCustomIconPath("/Applications/Missing.app"); // nothing changes
    ASSERT_TRUE(f.createAliasFile());
    const std::string alias = onDesktop("Lantrove");
    // 0x8400 joins the alias flag 0x8000 with 0x0400, the flag for a custom icon. Without the
    // second the Finder would not look for the icon resource.
    EXPECT_EQ(mac::readFinderInfo(alias)->finderFlags, 0x8400);
    auto fork = mac::readResourceFork(alias);
    ASSERT_TRUE(fork);
    ASSERT_EQ(fork->size(), 2u);
    EXPECT_EQ((*fork)[1].type, mac::fourCharCode("icns"));
    // -16455 is the fixed resource number under which the Finder looks for an item's custom icon.
    EXPECT_EQ((*fork)[1].id, -16455);
    EXPECT_EQ((*fork)[1].data, kAppIcon);
    // The Finder now shows that icon for the alias too.
    EXPECT_EQ(mac::iconFamilyForItem(alias), kAppIcon);

    AliasFactory plain = factory("Plain");
    // Icon bytes can also be handed over directly, and they are stored unchanged as the second
    // resource.
    plain.setCustomIcon({'i', 'c', 'n', 's', 0, 0, 0, 8});
    ASSERT_TRUE(plain.createAliasFile());
    EXPECT_EQ(mac::readResourceFork(onDesktop("Plain"))->at(1).data, mac::Data({'i', 'c', 'n', 's', 0, 0, 0, 8}));
}

// Names are cut to 255 UTF-16 units, suffix included, so 300 letters leave 255, or 253 plus "-1".
// In the other cases the name has 256 units and a cut at 255 would split a surrogate pair or part
// an e from its accent, so the whole character goes and 254 remain.
TEST_F(AliasFactoryTest, LongNamesAreCutToTwoHundredFiftyFiveUnitsAtACharacterBoundary) {
    struct Case {
        const char* what;
        std::string base;
        std::string first, second;
    } cases[] = {
        {"plain", std::string(300, 'a'), std::string(255, 'a'), std::string(253, 'a') + "-1"},
        // The file system here takes at most 255 bytes, so the cut names are mostly ASCII.
        {"pair across the cut", std::string(254, 'b') + "\xF0\x9F\x98\x80", std::string(254, 'b'),
         std::string(253, 'b') + "-1"},
        {"combining mark across the cut", std::string(254, 'd') + "e\xCC\x81", std::string(254, 'd'),
         std::string(253, 'd') + "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two factories share one base name: the first takes the cut name and the second has to
        // shorten it further to fit its suffix.
        AliasFactory one = factory(c.base), two = factory(c.base);
        ASSERT_TRUE(one.createAliasFile());
        ASSERT_TRUE(two.createAliasFile());
        EXPECT_TRUE(fs::exists(root_.host(onDesktop(c.first))));
        EXPECT_TRUE(fs::exists(root_.host(onDesktop(c.second))));
    }
}

// The %20 is decoded to a blank, the host may be absent or localhost, and the slash at the end of
// the folder URL does no harm.
TEST_F(AliasFactoryTest, URLsNameTheOriginalAndTheFolder) {
    root_.writeFile("/Users/tester/My Files/report.txt", "r");
    AliasFactory f;
    f.setOriginalURL("file:///Users/tester/My%20Files/report.txt");
    f.setParentURL("file://localhost/Users/tester/Desktop/");
    f.setAliasBaseFileName("report alias");
    ASSERT_TRUE(f.createAliasFile());
    auto target = mac::aliasTarget(mac::readResourceFork(onDesktop("report alias"))->at(0).data);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->path, "/Users/tester/My Files/report.txt");
    EXPECT_FALSE(target->isFolder);
}

// Each case starts from a factory that would succeed and spoils one setting, so the failure can
// only come from that one. The name with a slash would otherwise place the alias outside the
// chosen folder.
TEST_F(AliasFactoryTest, WithoutAnOriginalAFolderOrANameNothingIsMade) {
    struct Case {
        const char* what;
        void (*arrange)(AliasFactory&);
    } cases[] = {
        {"missing original", [](AliasFactory& f) { f.setOriginalPath("/Applications/Missing.app"); }},
        {"original as a web URL", [](AliasFactory& f) { f.setOriginalURL("http://example.lan/Lantrove.app"); }},
        {"missing folder", [](AliasFactory& f) { f.setParentPath("/Users/tester/Nowhere"); }},
        {"empty name", [](AliasFactory& f) { f.setAliasBaseFileName(""); }},
        {"name with a slash", [](AliasFactory& f) { f.setAliasBaseFileName("../escape"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AliasFactory f = factory("Lantrove");
        c.arrange(f);
        EXPECT_FALSE(f.createAliasFile());
        // Failure must leave no half-made file behind.
        EXPECT_TRUE(desktop().empty());
    }
    // A name that was never set fails just like an empty one.
    AliasFactory unnamed;
    unnamed.setOriginalPath(kOriginal);
    unnamed.setParentPath(kDesktop);
    EXPECT_FALSE(unnamed.createAliasFile());
    AliasFactory noOriginal;
    EXPECT_FALSE(noOriginal.copyAlias());
}

} // namespace
