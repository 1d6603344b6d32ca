// Toolkit start-up and tear-down: counted registration, missing and doubly registered kinds, the unknown-name
// placeholder, an unbalanced tear-down, and the printable-character predicate.

#include "zinq/parser/ZinqInitialize.h"

#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/ZinqParserTestSupport.h"
#include "zinq/elements/ZinqColoredBlock.h"
#include "zinq/parser/ZinqElementClass.h"
#include "zinq/parser/ZinqParserImp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using parsertest::kGridPanel;

class ZinqInitializeTest : public ::testing::Test {
protected:
    // A test's stand-in in place of the toolkit's own grid panel.
    ZinqInitializeTest()
        : replaced_(ZinqElementClasses::defineClass(
              ZinqElementClass::of<parsertest::Kind<kGridPanel>>("ZinqGridPanel", kGridPanel))) {}
    ~ZinqInitializeTest() override {
        if (replaced_)
            ZinqElementClasses::defineClass(*replaced_);
        else
            ZinqElementClasses::undefineClass("ZinqGridPanel");
        // A test may register names by hand or leave early through a failed ASSERT, so the
        // registry is emptied here as well. A GridPanel entry left behind would make the next
        // start-up report it as already registered.
        ZinqParserImp::unregisterAllElements();
    }

    // The registered markup names among those of the start-up list.
    static std::vector<std::string> registered() {
        std::vector<std::string> names;
        // The result follows the order of the start-up list, so it can be compared directly with a
        // vector built from that list. A name registered from outside the list would not show up
        // here.
        for (const char* className : ZinqRegisteredElementClassNames()) {
            // Drops the four letters of the prefix: ZinqGridPanel becomes GridPanel, the name the
            // registry uses.
            const std::string name = std::string(className).substr(4);
            if (ZinqParserImp::elementIsRegistered(name))
                names.push_back(name);
        }
        return names;
    }

    // Declared before replaced_, so it exists before the class is swapped and is still alive while
    // the destructor's body restores it.
    ZinqAssertionRecorder assertions;
    std::optional<ZinqElementClass> replaced_;
};

TEST_F(ZinqInitializeTest, RegistersTheKindsThatExistAndReportsEachMissingOneInListOrder) {
    const std::vector<const char*>& list = ZinqRegisteredElementClassNames();
    // Asserted first because list[45] is read without a bounds check. With 47 names the last two
    // have the indexes 45 and 46.
    ASSERT_EQ(list.size(), 47u);
    EXPECT_STREQ(list.front(), "ZinqBackgroundImage");
    EXPECT_STREQ(list[45], "ZinqInclude");
    EXPECT_STREQ(list.back(), "ZinqRichTextLink");

    ZinqInitialize();
    // Registered: every listed kind whose class is in the catalogue (all of them, the grid panel a stand-in); each
    // other one would be reported in list order.
    std::vector<std::string> own;
    std::vector<std::string> expected;
    for (const char* className : list) {
        const std::string name(className);
        // Splits the list by what the catalogue holds, without asking the registry. A listed class
        // lands in one of the two vectors: its markup name in own, or its report in expected.
        if (ZinqElementClasses::classNamed(name))
            own.push_back(name.substr(4));
        else
            expected.push_back("Can't load class " + name);
    }
    EXPECT_EQ(registered(), own);
    // own is computed from the catalogue, so a class gone from there would drop out of both sides
    // of the comparison above. These 37 literal names do not move with it. Ten listed kinds,
    // Button and Edit among them, are not named here; the check that expected is empty covers
    // them.
    for (const char* kind :
         {"ColoredBlock", "Column",        "ColumnGridPanel", "Container",      "GridPanel",       "HorizontalPanel",
          "OverlapPanel", "Row",           "RowGridPanel",    "VerticalPanel",  "Include",         "Text",
          "RichText",     "RichTextRange", "RichTextLink",    "Bold",           "Italic",          "Underline",
          "Space",        "NoBreakSpace",  "LineBreak",       "EmDash",         "CopyrightMark",   "RegisteredMark",
          "TradeMark",    "Window",        "TeskWizard",      "TeskDialog",     "BackgroundImage", "RtfViewer",
          "WebBrowser",   "ScrollPanel",   "VerticalLine",    "HorizontalLine", "Image",           "ProgressBar",
          "BulletedList"}) {
        SCOPED_TRACE(kind);
        EXPECT_NE(std::find(own.begin(), own.end(), kind), own.end());
    }
    EXPECT_EQ(assertions.failures, expected);
    EXPECT_TRUE(expected.empty()) << "every listed kind has its class";
    // Applies when a class is missing: the first report must then come from ZinqRegisterElements.
    // The ASSERT keeps front() from being called on an empty vector.
    if (!expected.empty()) {
        ASSERT_FALSE(assertions.methods.empty());
        EXPECT_EQ(assertions.methods.front(), "[ void ZinqRegisterElements()]");
    }
    ZinqTerminate();
}

TEST_F(ZinqInitializeTest, CallsAreCountedAndAnUnbalancedTerminateChangesNothing) {
    // A call, whether GridPanel should be registered after it, and the reports it should cause.
    // Over the seven steps the count goes 1, 2, 1, 0, 0, 1, 0, and GridPanel is registered exactly
    // while it is above 0.
    struct Step {
        void (*call)();
        bool registeredAfter;
        std::vector<std::string> reported;
    } steps[] = {
        {ZinqInitialize, true, {}},
        {ZinqInitialize, true, {}},
        {ZinqTerminate, true, {}},
        {ZinqTerminate, false, {}},
        // One terminate too many: reported, and the count does not go below 0...
        {ZinqTerminate, false, {"g_initCount > 0"}},
        // ... so the next initialise registers again, and its terminate empties the registry.
        {ZinqInitialize, true, {}},
        {ZinqTerminate, false, {}},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        // take() empties the recorder, so the reports compared below come from this step alone.
        assertions.take();
        step.call();
        EXPECT_EQ(ZinqParserImp::elementIsRegistered("GridPanel"), step.registeredAfter);
        std::vector<std::string> reported;
        // Missing classes depend on the catalogue and not on the count, so their reports are left
        // out of the comparison.
        for (const std::string& failure : assertions.failures) {
            if (!failure.starts_with("Can't load class"))
                reported.push_back(failure);
        }
        EXPECT_EQ(reported, step.reported);
    }
}

TEST_F(ZinqInitializeTest, ANameRegisteredTwiceIsReportedAndRegisteredAgain) {
    // Puts the placeholder under GridPanel before the start-up, which then finds the name taken.
    ZinqParserImp::registerClassForElement(ZinqElementClass::unknownClass(), "GridPanel");
    ZinqInitialize();
    // The reports of missing kinds end with the last one listed.
    std::string lastMissing;
    // Overwritten at each missing class, so it ends as the report for the last one in list order,
    // or stays empty if none is missing.
    for (const char* className : ZinqRegisteredElementClassNames()) {
        if (!ZinqElementClasses::classNamed(className))
            lastMissing = std::string("Can't load class ") + className;
    }
    if (!lastMissing.empty())
        EXPECT_EQ(assertions.failures.back(), lastMissing);
    // Looked for anywhere among the reports, since its position depends on which classes are
    // missing.
    EXPECT_NE(
        std::find(assertions.failures.begin(), assertions.failures.end(), "Element GridPanel is already registered"),
        assertions.failures.end());
    // The placeholder's class name is ZinqUnknown, so ZinqGridPanel shows that the second
    // registration replaced the first.
    EXPECT_EQ(ZinqParserImp::classForElement("GridPanel").className, "ZinqGridPanel");
    ZinqTerminate();
}

TEST_F(ZinqInitializeTest, UnregisteredNamesGiveTheUnknownClassWhoseInstanceIsAColouredBlock) {
    ZinqInitialize();
    // Drops the reports of the start-up, so that the check for no failures at the end speaks for
    // the lookups: asking for an unregistered name is not reported.
    assertions.take();
    EXPECT_EQ(ZinqParserImp::classForElement("GridPanel").className, "ZinqGridPanel");
    EXPECT_EQ(ZinqParserImp::classForElement("GridPanel").make()->elementName(), "GridPanel");
    // A name not in the list, a registered name in the wrong case, the empty name, and the
    // placeholder's class name without its prefix. The second shows that lookup is case-sensitive.
    for (const char* name : {"PushButton", "gridpanel", "", "Unknown"}) {
        SCOPED_TRACE(name);
        const ZinqElementClass& elementClass = ZinqParserImp::classForElement(name);
        EXPECT_EQ(elementClass.className, "ZinqUnknown");
        const std::shared_ptr<ZinqBaseElement> element = elementClass.make();
        EXPECT_TRUE(std::dynamic_pointer_cast<ZinqColoredBlock>(element));
        EXPECT_EQ(element->elementName(), "ColoredBlock");
        EXPECT_EQ(element->maxChildren(), 0u);
    }
    EXPECT_TRUE(assertions.failures.empty());
    ZinqTerminate();
}

// The one list of kinds gives the start-up's class names, the catalogue's classes and the registry's markup
// names: each kind is registered by its markup name, in list order, to the catalogue's class of that name, whose
// new element answers the same markup name. The markup names are the ones pages are written in.
TEST(ZinqElementKinds, EachKindIsRegisteredByItsMarkupNameToTheCatalogueClassWhoseElementsAnswerIt) {
    // Written out in the order of the start-up list, because the loop below pairs the two by
    // index. That order is not alphabetical: TeskDialog and TeskWizard come before ProgressBar,
    // and Include and RichTextLink close the list. A new kind needs its name at the same position
    // here.
    const std::vector<std::string> markupNames = {"BackgroundImage",
                                                  "Bold",
                                                  "BulletedList",
                                                  "Button",
                                                  "CheckBox",
                                                  "ColoredBlock",
                                                  "Column",
                                                  "ColumnGridPanel",
                                                  "Container",
                                                  "CopyrightMark",
                                                  "DropDown",
                                                  "DropDownItem",
                                                  "Edit",
                                                  "EmDash",
                                                  "GridPanel",
                                                  "HorizontalLine",
                                                  "HorizontalPanel",
                                                  "HyperLink",
                                                  "Image",
                                                  "Italic",
                                                  "LineBreak",
                                                  "ListBox",
                                                  "ListBoxItem",
                                                  "NoBreakSpace",
                                                  "OverlapPanel",
                                                  "PasswordEdit",
                                                  "TeskDialog",
                                                  "TeskWizard",
                                                  "ProgressBar",
                                                  "RadioButton",
                                                  "RegisteredMark",
                                                  "RichText",
                                                  "RichTextRange",
                                                  "Row",
                                                  "RowGridPanel",
                                                  "RtfViewer",
                                                  "ScrollPanel",
                                                  "Space",
                                                  "Text",
                                                  "TradeMark",
                                                  "Underline",
                                                  "VerticalLine",
                                                  "VerticalPanel",
                                                  "WebBrowser",
                                                  "Window",
                                                  "Include",
                                                  "RichTextLink"};
    const std::vector<const char*>& classNames = ZinqRegisteredElementClassNames();
    // Stops before the loop if the lengths differ, since classNames[index] would otherwise run
    // past its end or leave names unchecked.
    ASSERT_EQ(classNames.size(), markupNames.size());

    ZinqAssertionRecorder assertions;
    ZinqInitialize();
    for (std::size_t index = 0; index < markupNames.size(); ++index) {
        const std::string& markupName = markupNames[index];
        SCOPED_TRACE(markupName);
        EXPECT_EQ(classNames[index], "Zinq" + markupName);
        const ZinqElementClass& registered = ZinqParserImp::classForElement(markupName);
        EXPECT_EQ(registered.className, "Zinq" + markupName);
        EXPECT_EQ(registered.elementName, markupName);
        const std::optional<ZinqElementClass> catalogued = ZinqElementClasses::classNamed("Zinq" + markupName);
        // An ASSERT would return at once, leaving the other kinds unchecked and the start-up count
        // raised. ADD_FAILURE records the gap, and continue keeps the empty optional from being
        // dereferenced.
        if (!catalogued) {
            ADD_FAILURE() << "not in the catalogue";
            continue;
        }
        EXPECT_EQ(catalogued->elementName, markupName);
        EXPECT_EQ(catalogued->make()->elementName(), markupName);
    }
    EXPECT_TRUE(assertions.failures.empty());
    ZinqTerminate();
}

TEST(ZinqPrintableAscii, IsTrueFromSpaceToTilde) {
    // Both ends are tested with their neighbours: 32 and 126 are in, 31 and 127 are out. 160, the
    // no-break space, and 0xFFFF, the largest char16_t, check that values beyond ASCII are refused
    // too.
    const struct {
        char16_t character;
        bool printable;
    } cases[] = {{32, true},  {65, true},   {126, true},  {0, false},
                 {31, false}, {127, false}, {160, false}, {0xFFFF, false}};
    for (const auto& c : cases) {
        // Traced as a number, because several of these characters have no visible form.
        SCOPED_TRACE(static_cast<int>(c.character));
        EXPECT_EQ(ZinqIsPrintableAsciiCharacter(c.character), c.printable);
    }
}

} // namespace
