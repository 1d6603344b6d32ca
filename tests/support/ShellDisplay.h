#pragma once
// The application shell's windows on the private display, for the fixtures of the tests that show them: a fixture
// derives from one of these beside its own base (the test's world) and calls them from its SetUp and TearDown,
// after it has started the display (XvfbDisplay::ensure).
//
// ShellDisplay: the display's session (the GTK backend, the application's peer, GLib driving the main loop) and a
// shelf that puts on screen each window the shell presents; on request, the root element of the sheet shown last.
// ApplicationOnDisplay: besides, a whole program (Setup or the Updater) launched in-process, the window in front
// (the licence window while it is open, else the wizard's), a GUI robot on it, and the program ended as it ends.

#include "appshell/HSApplicationRun.h"
#include "guirobot/GuiRobot.h"
#include "mac/NotificationCenter.h"

#include <gtk/gtk.h>

#include <memory>

class ZinqElement;
namespace macgtk {
class GtkDisplaySession;
class GtkWindowPeer;
class GtkWindowShelf;
} // namespace macgtk
namespace wizard {
class WizardController;
}

namespace testsupport {

class ShellDisplay {
protected:
    // Out of line: the session's and the shelf's types are complete only there.
    ShellDisplay();
    ~ShellDisplay();
    ShellDisplay(const ShellDisplay&) = delete;
    ShellDisplay& operator=(const ShellDisplay&) = delete;

    // The session attached and a shelf made the shell's window presenter; false when the session did not attach.
    bool attachDisplay();
    // The presenter removed, then the shelf (its windows' peers) and the session let go.
    void detachDisplay();

    // From now on sheetRoot_ is the root of each sheet shown (a wizard's sheet: an agreement, a prompt).
    void watchSheets();
    // No longer, and the sheet's root let go.
    void stopWatchingSheets();

    std::unique_ptr<macgtk::GtkDisplaySession> display_;
    std::unique_ptr<macgtk::GtkWindowShelf> shelf_;
    std::shared_ptr<ZinqElement> sheetRoot_;

private:
    mac::ObserverToken sheetShown_ = 0;
};

class ApplicationOnDisplay : public ShellDisplay {
protected:
    // What a launch in this process needs: the main loop bound to this thread and emptied, the application and the
    // shared resource loader made afresh; then the display attached (false when it did not).
    bool beginOnDisplay();
    // A launched program ended as it ends (terminated, waiting until it has, then its end); the presenter removed,
    // the launch, the shelf, the application and the display let go; the shared loader and the main loop reset.
    void endOnDisplay();

    // The launched program's wizard (its shell's controller); none before it.
    std::shared_ptr<wizard::WizardController> wizardController() const;
    // The window in front: the licence window while it is open, else the wizard's.
    std::shared_ptr<ZinqElement> frontRoot() const;
    macgtk::GtkWindowPeer* frontPeer() const;
    GtkWidget* frontCanvas() const;
    // The canvas of the sheet on the window in front; none without one.
    GtkWidget* sheetCanvas() const;
    // The window in front is on the screen and painted.
    bool waitForPainted();

    HSLaunch launch_;
    GuiRobot robot{[this] { return frontRoot(); }, [this] { return frontCanvas(); }};
};

} // namespace testsupport
