/*
 * Checks how a router's model name and a few settings turn into what the setup program shows and
 * copies: family membership, guest network names, page bindings, pasteboard text, update mode and
 * the product's display name. The first tests call functions on plain values; the later ones need
 * a temporary root, because they use the pasteboard, the defaults or files. The display name joins
 * a format from a string file with the model name from the sibling settings file. Both are kept in
 * memory once read, so the fixture has to reset them around each test and whenever the model
 * changes.
 */
#include "services/ProductIdentity.h"

#include "mac/Bundle.h"
#include "mac/Pasteboard.h"
#include "mac/UserDefaults.h"
#include "platform/lcid/TeskLCID.h"
#include "platform/setup/HSSettings.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <map>

namespace {

namespace fs = std::filesystem;

// Names are compared exactly: another case, a blank at either end or an empty name puts a model
// outside the family, and nothing is trimmed beforehand.
TEST(ProductIdentity, TheMainstreamFamilyIsTwoExactModelNames) {
    for (const char* model : {"Vd51", "Vd52"})
        EXPECT_TRUE(IsMainstreamModel(model)) << model;
    for (const char* model : {"vd51", "VD52", "Vd5", "Vd53", "Vd51 ", " Vd52", "Rq230", ""})
        EXPECT_FALSE(IsMainstreamModel(model)) << model;
    EXPECT_TRUE(StringsAreEqual("Vd51", "Vd51"));
    EXPECT_FALSE(StringsAreEqual("Vd51", "vd51"));
}

// The suffix is kept whole and the name gives way: with 30 characters and "-guest", 32 - 6 = 26
// characters of the name remain. A suffix of 32 units or more leaves no room for the name and is
// returned alone, even when it is itself longer than 32.
TEST(ProductIdentity, AGuestNetworkNameFitsThirtyTwoUnitsWithoutSplittingACharacter) {
    const std::string emoji = "\xF0\x9F\x98\x80"; // two UTF-16 units
    std::string sixteenEmoji;
    // Sixteen of them fill the 32 units exactly but take 64 bytes, so a limit counted in bytes
    // would give another result.
    for (int i = 0; i < 16; ++i)
        sixteenEmoji += emoji;
    const struct {
        std::string name, suffix, guest;
    } cases[] = {
        {"abcdefghijklmnopqrstuvwxyz0123", "-guest", "abcdefghijklmnopqrstuvwxyz-guest"},
        {"Home", "-guest", "Home-guest"},
        {"", "-guest", "-guest"},
        {"Home", "", "Home"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "", "abcdefghijklmnopqrstuvwxyz012345"},
        {"Home", std::string(32, 'g'), std::string(32, 'g')},
        {"Home", std::string(40, 'g'), std::string(40, 'g')},
        {sixteenEmoji, "-g", sixteenEmoji.substr(0, 15 * 4) + "-g"},
        {"a" + sixteenEmoji, "-gst", "a" + sixteenEmoji.substr(0, 13 * 4) + "-gst"},
        {"Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9", "_G",
         "Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9 _G"},
    };
    // With "-g" 30 units remain, which is 15 emoji of 4 bytes. With "a" in front and "-gst" 28
    // remain; "a" and 13 emoji take 27, and the half emoji that would fill the last unit is left
    // out, so the result has 31 units. An accented letter takes two bytes but one unit: six times
    // "Café " is 30 units, and "_G" makes 32.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " + " + c.suffix);
        EXPECT_EQ(MakeGuestSSID(c.name, c.suffix), c.guest);
    }
}

// A page that answers setValueForBinding, and one that does not.
struct BindingPage {
    // A map keeps only the last value for each name, so the first comparison checks the full set
    // of bindings, while repeated calls simply overwrite.
    std::map<std::string, std::string> bindings;
    void setValueForBinding(const std::string& value, const std::string& name) { bindings[name] = value; }
};
struct PlainPage {};

// The family flag comes from the model name itself, the other facts from the three tables passed
// in. Booleans reach the page as the texts "true" and "false".
TEST(ProductIdentity, ModelBindingsComeFromTheFamilyAndTheModelTables) {
    std::vector<std::string> asked;
    const RouterModelTables tables{
        [&](const std::string& model) {
            // Only the revision table records its calls, which is enough to see later whether the
            // tables were consulted at all.
            asked.push_back(model);
            return std::string(model == "Rq260" ? "rq260" : "v1");
        },
        [](const std::string& model) { return std::string(model == "Rq260" ? "Rocker" : "None"); },
        [](const std::string& model) { return model == "Rq260"; },
    };
    BindingPage page;
    SetModelBindings(&page, "Rq260", tables);
    EXPECT_EQ(page.bindings, (std::map<std::string, std::string>{{"ModelName", "Rq260"},
                                                                 {"IsMainstream", "false"},
                                                                 {"HotspotIDRevision", "rq260"},
                                                                 {"PowerSwitchType", "Rocker"},
                                                                 {"HasExternalAntennas", "true"}}));
    // The same page is bound again to another model, so the values of the first one must be
    // replaced and not left standing.
    SetModelBindings(&page, "Vd52", tables);
    EXPECT_EQ(page.bindings["IsMainstream"], "true");
    EXPECT_EQ(page.bindings["HasExternalAntennas"], "false");
    EXPECT_EQ(page.bindings["HotspotIDRevision"], "v1");

    // A page without the setter and a null page both end the call before the tables are asked. The
    // cast gives the null pointer a page type, which the call needs to pick the variant that does
    // have the setter.
    asked.clear();
    PlainPage plain;
    SetModelBindings(&plain, "Rq260", tables);
    SetModelBindings(static_cast<BindingPage*>(nullptr), "Rq260", tables);
    EXPECT_TRUE(asked.empty());
}

TEST(ProductIdentity, TheGeneralPasteboardHoldsTheCopiedText) {
    testsupport::TempRoot root;
    auto& pasteboard = mac::Pasteboard::general();
    // Only the difference counts, since the pasteboard may have been changed before: two copies
    // raise the count by two, and the second text replaces the first. A string offered under an
    // image type is refused.
    const long before = pasteboard.changeCount();
    CopyStringToPasteboard("first");
    CopyStringToPasteboard("Tarvolk-5G");
    EXPECT_EQ(pasteboard.stringForType(mac::kPasteboardTypeString), "Tarvolk-5G");
    EXPECT_EQ(pasteboard.owner(), "com.tarvolk.didezez.setup");
    EXPECT_EQ(pasteboard.changeCount(), before + 2);
    EXPECT_FALSE(pasteboard.setString("x", "public.png"));
}

TEST(ProductIdentity, UpdateModeIsTheDefaultModeExactlyUpdate) {
    testsupport::TempRoot root;
    auto& defaults = mac::UserDefaults::standard();
    const struct {
        std::vector<std::string> arguments;
        bool update;
    } cases[] = {
        {{}, false},
        {{"-mode", "update"}, true},
        {{"-mode", "Update"}, false},
        {{"-mode", "update "}, false},
        {{"-mode", "install"}, false},
    };
    // The arguments are pairs of a name with a leading dash and its value. The value must be
    // exactly "update": a capital letter or a trailing blank is enough to make the answer false.
    for (const auto& c : cases) {
        defaults.setArguments(c.arguments);
        EXPECT_EQ(IsUpdateMode(), c.update) << (c.arguments.empty() ? "(none)" : c.arguments[1]);
    }
    // The standard defaults are one object shared by the whole process, so the arguments are
    // cleared again for the tests that follow.
    defaults.setArguments({});
}

// The display name against string files in the running bundle's resources.
class DisplayNameTest : public ::testing::Test {
protected:
    // Resetting both before and after keeps names loaded by an earlier test out of this one, and
    // this test's names out of the next.
    void SetUp() override {
        ResetProductDisplayNameFiles();
        HSSettings::resetSharedSettings();
    }
    void TearDown() override {
        ResetProductDisplayNameFiles();
        HSSettings::resetSharedSettings();
    }
    std::string stringFilePath(TeskLCID::Lcid lcid) const {
        return mac::Bundle::main()->resourcePath() + "/" + TeskLCID::resourcePathForLcid(lcid) +
               "/resource_strings.dyv";
    }
    // The texts are put into the attributes without escaping, so they must not contain quotes,
    // ampersands or angle brackets. Writing a language again replaces its whole file, not single
    // strings.
    void writeStrings(TeskLCID::Lcid lcid, const std::map<int, std::string>& strings) const {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LocalizableStrings>\n";
        for (const auto& [id, text] : strings)
            xml += "  <LocalizableString RcFileId=\"" + std::to_string(id) + "\" BaseText=\"" + text + "\"/>\n";
        root_.writeFile(stringFilePath(lcid), xml + "</LocalizableStrings>\n");
    }
    void setSiblingModel(const std::optional<std::string>& model) {
        const std::string path = HSSettings::settingsFilePathForSiblingSettings();
        if (model)
            root_.writeFile(path, "<Settings ModelName=\"" + *model + "\"></Settings>");
        else
            fs::remove(root_.host(path));
        // Without this the shared settings would still answer with the model read before the file
        // was changed or removed.
        HSSettings::resetSharedSettings();
    }

    testsupport::TempRoot root_;
};

// Kinds 0 and 3 fill the format 10008, kinds 1 and 2 take the plain name 10007. The format gets
// the label 10075 for Vd51, 10076 for Vd52 and the model name itself for others. Without settings
// the model name is empty, so the result ends in the blank that stood before it.
TEST_F(DisplayNameTest, TheFormatIsFilledWithTheFamilyLabelOrTheModelName) {
    writeStrings(1033, {{10007, "Tarvolk Rurarud"},
                        {10008, "Tarvolk Rurarud for %s"},
                        {10075, "Vd Series"},
                        {10076, "Vd Series Plus"}});
    const struct {
        std::optional<std::string> model;
        unsigned kind;
        const char* name;
    } cases[] = {
        {"Vd51", 0, "Tarvolk Rurarud for Vd Series"},
        {"Vd52", 0, "Tarvolk Rurarud for Vd Series Plus"},
        {"Rq230", 0, "Tarvolk Rurarud for Rq230"},
        {"Rq230", 3, "Tarvolk Rurarud for Rq230"},
        {"Vd51", 1, "Tarvolk Rurarud"},
        {"Rq230", 2, "Tarvolk Rurarud"},
        {std::nullopt, 0, "Tarvolk Rurarud for "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.value_or("(no settings)") + " kind " + std::to_string(c.kind));
        setSiblingModel(c.model);
        EXPECT_EQ(GetProductDisplayNameEnglish(c.kind), c.name);
    }
    setSiblingModel("Vd51");
    EXPECT_EQ(GetSiblingModelName(), "Vd51");
    EXPECT_TRUE(IsSiblingModelMainstream());
    EXPECT_EQ(GetProductDisplayName(false), "Tarvolk Rurarud for Vd Series");
}

// A file that could not be loaded is looked for again at the next call, while a loaded one is kept
// until the reset, so each change of the strings below needs a reset first.
TEST_F(DisplayNameTest, WithoutAStringTheBundleNameIsShownAndALoadedFileStays) {
    setSiblingModel("Rq230");
    // No file yet: the bundle's name, and the load is tried again next time.
    EXPECT_EQ(GetProductDisplayNameEnglish(0), "Setup");
    writeStrings(1033, {{10007, "Tarvolk Rurarud"}});
    EXPECT_EQ(GetProductDisplayNameEnglish(1), "Tarvolk Rurarud");
    EXPECT_EQ(GetProductDisplayNameEnglish(0), "Setup"); // no 10008

    // Loaded once, the file stays for the process.
    fs::remove(root_.host(stringFilePath(1033)));
    EXPECT_EQ(GetProductDisplayNameEnglish(1), "Tarvolk Rurarud");

    // A format that does not take one text gives the bundle's name too.
    ResetProductDisplayNameFiles();
    writeStrings(1033, {{10008, "%d routers"}});
    EXPECT_EQ(GetProductDisplayNameEnglish(0), "Setup");

    // A mainstream model whose label string is missing.
    ResetProductDisplayNameFiles();
    writeStrings(1033, {{10008, "Tarvolk Rurarud for %s"}});
    // The format is there but label 10076 is not, and the bundle's name is given instead of a name
    // with a gap or with the bare model.
    setSiblingModel("Vd52");
    EXPECT_EQ(GetProductDisplayNameEnglish(0), "Setup");
}

TEST_F(DisplayNameTest, TheLocalizedNameReadsTheUsersLanguageFile) {
    setSiblingModel("Rq230");
    const TeskLCID::Lcid user = TeskLCID::userLcid();
    writeStrings(user, {{10007, "Localized"}});
    // If the user's language is 1033, both names come from the same file, and writing it again
    // would replace the localized text.
    if (user != 1033)
        writeStrings(1033, {{10007, "English"}});
    EXPECT_EQ(GetProductDisplayNameLocalized(1), "Localized");
    // This call needs the format 10008, which the file does not hold, so the bundle's name comes
    // back although 10007 is present.
    EXPECT_EQ(GetProductDisplayName(true), "Setup");
    EXPECT_EQ(GetProductDisplayNameEnglish(2), user == 1033 ? "Localized" : "English");
}

} // namespace
