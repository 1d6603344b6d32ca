// The unplug-the-modem page: Back by what the instructions page detected.

#include "app/pages/PagesTestSupport.h"

#include <any>

namespace {

using pagestest::CablePagesTest;

// Both Back targets lie behind the page here, so the page's choice decides.
TEST_F(CablePagesTest, unplugFromModemGoesBackByWhatTheInstructionsPageDetected) {
    struct Case {
        const char* name;
        std::optional<std::any> wired;
        const char* back;
    };
    const Case cases[] = {
        {"wired", std::any(true), kUnplugFromPC},
        {"wireless", std::any(false), kInstructions},
        {"wired as a number", std::any(mac::Value(true)), kUnplugFromPC},
        {"nothing stored", std::nullopt, kInstructions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wired)
            wizard.session->sessionDictionary()["SetupVazavevAduroroedWired"] = *c.wired;
        else
            wizard.session->sessionDictionary().erase("SetupVazavevAduroroedWired");
        walkTo(kUnplugFromModem);
        wizard.press("Back");
        EXPECT_EQ(wizard.current(), c.back);
    }
}

} // namespace
