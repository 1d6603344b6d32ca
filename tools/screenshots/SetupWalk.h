#pragma once
// Setup's wizard walked in this process as a user without a mouse walks it: the licence accepted when it
// shows, then on each page the button an answers file names for that page's question (Next on every other
// page), pressed by the keyboard through XTest, until the success or the failure page (or the end of Setup where
// the success page passes over itself, the management tool started). Each page shown is kept
// as a picture (mode 0600: a page shows what was typed), and all of them make one overview sheet. A page that shows
// the set-up's steps (the connecting page) is pictured once its first step shows; any other once it is drawn. The
// application's console lines go to the world's system log only, as in Setup: the terminal is the caller's. The
// screenshots program runs it against the demo's simulators; the GUI tests run it in their world.
//
// The caller owns the display: the private Xvfb started, a display session attached and the window presenter
// handing windows to the shelf, before the walk; the application is ended when the walk returns.

#include "setup/headless/AnswersScript.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace macgtk {
class GtkWindowShelf;
}
namespace testsupport {
class GuiRobot;
}

namespace screenshots {

// A page shown and its picture.
struct PagePicture {
    std::string page; // the page's state without "StateIdentifier"; "Licence" for the licence window
    std::filesystem::path file;
    std::string title; // the page's heading as it showed, in the wizard's language ("" when it showed none)
};

struct WalkOutcome {
    std::vector<PagePicture> pictures;
    bool ended = false;  // the success or the failure page showed, or the success page passed over itself
    std::string endPage; // that page ("SuccessPage" or "FailurePage")
    std::string problem; // why the walk stopped before that
    int status = 0;      // the application's exit status
};

struct WalkOptions {
    std::vector<std::string> arguments{"Setup"}; // the application's command line
    std::filesystem::path folder;                // where NN-<page>.png go
    int pageDeadlineMs = 5 * 60 * 1000;          // the longest wait for one page (real time)
    int maxPages = 60;
    // Called as each page is pictured, with the walk's robot on its window (the tests look at what it shows).
    std::function<void(const std::string& page, const testsupport::GuiRobot& robot)> picturing;
};

// Why a script cannot be walked (values to type, quits and presses are not the walk's), or none.
std::optional<std::string> unwalkable(const headless::AnswersScript& script);

WalkOutcome walkSetup(macgtk::GtkWindowShelf& shelf, const headless::AnswersScript& script, const WalkOptions& options);

// Every picture scaled down in a grid, each under its number and title (its page name when it has none) with the
// page name small beneath (at the right under a title that reads from the right, as the title stands), on one sheet
// written as writePicture writes; false when no picture could be read or the sheet not written.
bool drawOverview(const std::vector<PagePicture>& pictures, const std::filesystem::path& out);

// Pictures show what was typed (a wireless password), so their folder must be the user's own: why it is not
// (another user owns it, or others may write to it, sticky or not, where names could be planted or swapped
// under the walk), or none. ./run checks the same before it lays out the world.
std::optional<std::string> unfitFolder(const std::filesystem::path& folder);

// Writes a picture as folder/name: a new file of mode 0600 in the folder, renamed over the name, so that
// whatever was planted there (a link to a file elsewhere) is replaced, never written through. Why it could
// not be written (an unfit folder too), or none.
std::optional<std::string> writePicture(const std::filesystem::path& folder, const std::string& name,
                                        std::string_view png);

} // namespace screenshots
