// The language drop-down: installed languages in the case-insensitive order of their own names, the current
// one selected, and the choice read back (none from an empty list).

#include "wizard/hosts/LanguageDropdown.h"

#include "wizard/WizardHostTestSupport.h"
#include "zinq/element/ZinqElement.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Fills a drop-down from the language folders of a temporary root and reads the chosen language
// back from the selected item's id. Each test installs folders, loads a page, names the drop-down
// and then populates it; the name has to be set before populating, since that is how the element
// is found. An item's id joins the drop-down's id, ".lcid." and the number, and reading a choice
// takes that apart again.
class LanguageDropdownTest : public wizardtest::WizardHostTest {
protected:
    void SetUp() override {
        WizardHostTest::SetUp();
        // Starts with no language installed, so a test's list holds just what it installs.
        std::filesystem::remove_all(root_.host(resources + "/lcid"));
    }
    std::shared_ptr<ZinqElement> loadPage() {
        const std::string page =
            resource("Languages.zinq", R"(<VerticalPanel><DropDown Id="Language"/></VerticalPanel>)");
        root = ZinqParser::parserWithHost(host)->loadFile(page);
        return root;
    }
    // A language counts as installed when its numbered folder exists; the file is there only to
    // create the folder.
    void install(std::initializer_list<int> lcids) {
        for (int lcid : lcids)
            root_.writeFile(resources + "/lcid/" + std::to_string(lcid) + "/strings.txt", "x");
    }
    static std::vector<std::string> itemTexts(const std::shared_ptr<ZinqElement>& dropdown) {
        std::vector<std::string> texts;
        for (const auto& item : dropdown->children())
            texts.push_back(item->stringPropertyWithName("Text"));
        return texts;
    }

    std::shared_ptr<ZinqElement> root;
    wizard::LanguageDropdown languages;
};

TEST_F(LanguageDropdownTest, LanguagesAreListedByTheirOwnNamesWhateverTheCaseAndTheCurrentOneIsSelected) {
    // Installed out of order, so the sorted list cannot come from the order of creation.
    install({1053, 1036, 1043, 1033, 1031});
    loadPage();
    languages.setDropdownIdentifier("Language");
    languages.populateLanguageDropdownInZinqElement(root, 1033);
    const auto dropdown = root->findElementWithId("Language");
    // The lower-case "français" belongs between English and Nederlands. A plain byte comparison
    // would put it after Nederlands, because capitals sort before small letters.
    EXPECT_EQ(itemTexts(dropdown),
              (std::vector<std::string>{"Deutsch (Deutschland)", "English (United States)", "français (France)",
                                        "Nederlands (Nederland)", "svenska (Sverige)"}));
    // 1033 is English, second in the sorted list, hence index 1.
    EXPECT_EQ(dropdown->intPropertyWithName("SelectedIndex"), 1);
    EXPECT_EQ(dropdown->childAtIndex(1)->elementId(), "Language.lcid.1033");
    EXPECT_EQ(languages.lcidForCurrentSelection(), 1033);
    EXPECT_EQ(languages.supportedLanguageCount(), 5);

    struct Case {
        const char* selectedIndex;
        int lcid;
    };
    // Indexes follow the sorted list: 0 is Deutsch (1031), 3 Nederlands (1043), 4 svenska (1053).
    // With five items, 5 is just past the end and -1 is no selection; both give -1.
    const Case cases[] = {{"0", 1031}, {"3", 1043}, {"4", 1053}, {"5", -1}, {"-1", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selectedIndex);
        dropdown->setProperty(c.selectedIndex, "SelectedIndex");
        EXPECT_EQ(languages.lcidForCurrentSelectionInLanguageDropdown(dropdown), c.lcid);
    }
}

TEST_F(LanguageDropdownTest, ALanguageNotInstalledLeavesTheFirstItemSelected) {
    install({1036, 1033});
    loadPage();
    languages.setDropdownIdentifier("Language");
    // No folder exists for 1041, so no item matches and index 0 stays selected. English sorts
    // before French, which makes that 1033.
    languages.populateLanguageDropdownInZinqElement(root, 1041);
    EXPECT_EQ(root->findElementWithId("Language")->intPropertyWithName("SelectedIndex"), 0);
    EXPECT_EQ(languages.lcidForCurrentSelection(), 1033);
}

TEST_F(LanguageDropdownTest, WithNoInstalledLanguageTheListIsEmptyAndItsChoiceIsNone) {
    loadPage();
    languages.setDropdownIdentifier("Language");
    languages.populateLanguageDropdownInZinqElement(root, 1033);
    const auto dropdown = root->findElementWithId("Language");
    EXPECT_EQ(dropdown->childCount(), 0);
    // The drop-down itself says there is no choice.
    EXPECT_EQ(dropdown->stringPropertyWithName("SelectedIndex"), "-1");
    EXPECT_EQ(languages.lcidForCurrentSelection(), -1);
}

TEST_F(LanguageDropdownTest, AnItemWhoseIdIsNoLanguageItemsGivesNone) {
    const std::string page = resource("Odd.zinq", R"(<VerticalPanel><DropDown Id="Language" SelectedIndex="1">)"
                                                  R"(<DropDownItem Id="Language.lcid.1036"/>)"
                                                  R"(<DropDownItem Id="Other.lcid.1033"/>)"
                                                  R"(<DropDownItem Id="Language.lcid.12x"/>)"
                                                  R"(</DropDown></VerticalPanel>)");
    root = ZinqParser::parserWithHost(host)->loadFile(page);
    languages.setDropdownIdentifier("Language");
    const auto dropdown = root->findElementWithId("Language");
    // Item 1 ends in a valid number, but its prefix is not this drop-down's id, so it is rejected.
    EXPECT_EQ(languages.lcidForCurrentSelectionInLanguageDropdown(dropdown), -1);
    // Item 2 has the right prefix, but "12x" is not wholly a number and must not be read as 12.
    dropdown->setProperty("2", "SelectedIndex");
    EXPECT_EQ(languages.lcidForCurrentSelectionInLanguageDropdown(dropdown), -1);
    // Item 0 passes both checks, which shows that the earlier -1 came from the ids and not from
    // the hand-written list.
    dropdown->setProperty("0", "SelectedIndex");
    EXPECT_EQ(languages.lcidForCurrentSelectionInLanguageDropdown(dropdown), 1036);
    EXPECT_TRUE(languages.isLanguageDropdown(dropdown));
}

} // namespace
