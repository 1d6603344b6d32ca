// The DSL connection type page over the wizard's content file and a worker waiting on the DSL question:
// the worker's type selected, and what follows each type.

#include "app/pages/DslPageTestSupport.h"

namespace {

using namespace dsltest;

TEST_F(DslSettingsPagesTest, theTypePageSelectsTheWorkersTypeAndAnswers) {
    struct Case {
        long long workerType;
        const char* selected;
    };
    // Types 4 and -1 have no button of their own and fall to the routed one, which is also the
    // button for 5.
    const Case cases[] = {{0, "DSLTypePPPoERadioButton"},      {1, "DSLTypePPPoARadioButton"},
                          {2, "DSLTypeIPoARadioButton"},       {3, "DSLType1483BridgedDynamicRadioButton"},
                          {5, "DSLType1483RoutedRadioButton"}, {4, "DSLType1483RoutedRadioButton"},
                          {-1, "DSLType1483RoutedRadioButton"}};
    askDslQuestion(false);
    const char* buttons[] = {"DSLTypePPPoERadioButton", "DSLTypePPPoARadioButton", "DSLTypeIPoARadioButton",
                             "DSLType1483BridgedDynamicRadioButton", "DSLType1483RoutedRadioButton"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workerType);
        // The type has to be stored before the page is entered, because the selection is made on
        // entry.
        runningWorker->setThreadObject(mac::Value(c.workerType), WorkerKey::kDslSettingsType);
        enter(pages.at(kType));
        // Checking every button, not just the expected one, catches a selection left over from the
        // previous round.
        for (const char* button : buttons)
            EXPECT_EQ(boolProperty(button, "Selected"), std::string(button) == c.selected) << button;
    }
}

TEST_F(DslSettingsPagesTest, theTypeDecidesWhatFollowsTheTypePage) {
    struct Case {
        const char* button; // none selected when null
        bool firstTime;
        long long sent;
        const char* page; // none: the worker goes on
    };
    // With no button selected the page sends 5, the routed type, and so asks for addresses. Types
    // 2 and 5 need fixed addresses, while 3 needs nothing more. PPPoE on the first question lets
    // the worker go on, but PPPoA on a repeated one leads to the credentials page first.
    const Case cases[] = {
        {nullptr, false, 5, kStatic},
        {"DSLTypeIPoARadioButton", false, 2, kStatic},
        {"DSLType1483BridgedDynamicRadioButton", false, 3, nullptr},
        {"DSLTypePPPoERadioButton", true, 0, nullptr},
        {"DSLTypePPPoARadioButton", false, 1, "PPPOECrendentialsPageStateIdentifier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "none");
        askDslQuestion(c.firstTime);
        enter(pages.at(kType));
        // This must follow enter, which selects a button itself; all five are written so that the
        // null case really leaves none selected.
        for (const char* id : {"DSLTypePPPoERadioButton", "DSLTypePPPoARadioButton", "DSLTypeIPoARadioButton",
                               "DSLType1483BridgedDynamicRadioButton", "DSLType1483RoutedRadioButton"})
            window->element(id)->setValueForProperty(
                std::string(c.button && std::string(id) == c.button ? "true" : "false"), "Selected");
        advancedTo.clear();
        press("Next");
        if (c.page) {
            EXPECT_EQ(advancedTo, std::vector<std::string>{c.page});
            // When a page follows, the type is already stored in the worker although the question
            // is still open, so it is read from the worker and not from the answer.
            EXPECT_EQ(dslpages::workerNumber(WorkerKey::kDslSettingsType), c.sent);
            EXPECT_TRUE(workerWaits());
        } else {
            EXPECT_TRUE(advancedTo.empty());
            EXPECT_EQ(global->valueForBinding("Working"), "true");
            ASSERT_TRUE(workerAnswered());
            EXPECT_EQ(answered(WorkerKey::kDslSettingsType), mac::Value(c.sent));
        }
        // Some cases leave the worker waiting and others have ended it; finishRun handles both and
        // resets the answer, so the next round can ask again.
        finishRun();
    }
}

} // namespace
