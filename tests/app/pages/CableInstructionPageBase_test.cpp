// The cable instruction sequence in a headless wizard of the real pages: Next, Back and Cancel on each of
// its pages as the controller routes them.

#include "app/pages/PagesTestSupport.h"

namespace {

using pagestest::CablePagesTest;

// Walks the real wizard to each cable page in turn and presses Next, Back and Cancel there,
// comparing the page reached, or the count of endings, with a table. Each press moves or ends the
// wizard, so every one is preceded by a fresh walk to the page under test.
TEST_F(CablePagesTest, theSequenceMovesByNextAndBackAndCancelQuitsWithoutAPrompt) {
    struct Case {
        const char* page;
        const char* next;
        const char* back;
    };
    // Back is not always the reverse of Next: kUnplugFromModem follows kUnplugFromPC but goes back
    // to kInstructions, since either page can begin the sequence.
    const Case cases[] = {
        {kUnplugFromPC, kUnplugFromModem, kInstructions}, {kUnplugFromModem, kPowerup, kInstructions},
        {kPowerup, kPlugIntoHotspot, kUnplugFromModem},   {kPlugIntoHotspot, kPlugIntoModem, kPowerup},
        {kPlugIntoModem, kConnecting, kPlugIntoHotspot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        walkTo(c.page);
        for (const char* binding :
             {"BackNextButtonsVisible", "NextButtonEnabled", "BackButtonEnabled", "CancelButtonEnabled"})
            EXPECT_EQ(wizard.binding(binding), "true") << binding;
        EXPECT_EQ(wizard.binding("Working"), "false");
        wizard.press("Next");
        EXPECT_EQ(wizard.current(), c.next);

        walkTo(c.page);
        wizard.press("Back");
        EXPECT_EQ(wizard.current(), c.back);

        walkTo(c.page);
        // The count runs on across the cases, so only its rise by one is checked.
        const int endings = wizard.endings;
        wizard.press("Cancel");
        EXPECT_EQ(wizard.endings, endings + 1) << "the wizard ends, so the application quits";
        EXPECT_TRUE(wizard.host->sheets.empty()) << "no prompt: no worker runs yet";
    }
}

} // namespace
