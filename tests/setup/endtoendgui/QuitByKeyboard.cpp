// The quit and the Cancel of a set-up on screen as a user makes them from the keyboard: the menu's Quit key to the
// wizard's window, or the Cancel button; while the worker runs the page asks first (the cancel prompt, a sheet),
// and the user confirms by Tab and Space.

#include "setup/endtoendgui/SetupOnScreen.h"

#include "guirobot/XTestInput.h"
#include "mac/NotificationCenter.h"
#include "mac/appkit/Application.h"
#include "macgtk/GtkWindowShelf.h"
#include "wizard/hosts/TeskSheet.h"
#include "zinq/element/ZinqElement.h"

#include <cstdio>

namespace endtoendgui {

bool SetupOnScreen::quitByKeyboard(const std::string& scenario) {
    return pressAndConfirm(scenario, "quit", [this] {
        GtkWidget* canvas = frontCanvas();
        if (!canvas) {
            run_.problem = "no window to quit from";
            return false;
        }
        GtkWidget* toplevel = gtk_widget_get_toplevel(canvas);
        macgtk::test::controlKey(toplevel, true);
        macgtk::test::typeKey(toplevel, XK_q);
        macgtk::test::controlKey(toplevel, false);
        return true;
    });
}

bool SetupOnScreen::pressAndConfirm(const std::string& scenario, const char* what, const std::function<bool()>& press) {
    std::shared_ptr<ZinqElement> promptRoot;
    const mac::ObserverToken shown = mac::NotificationCenter::defaultCenter().addObserver(
        wizard::kTeskSheetDidFinishShowingNotification, [&promptRoot](const mac::Notification& n) {
            if (const auto* sheet = std::any_cast<wizard::TeskSheet*>(&n.object))
                promptRoot = (*sheet)->rootElement();
        });
    struct Unobserve {
        mac::ObserverToken token;
        ~Unobserve() { mac::NotificationCenter::defaultCenter().removeObserver(token); }
    } unobserve{shown};

    const std::string page = currentPage();
    if (!press())
        return false;
    testsupport::GuiRobot prompt{[&promptRoot] { return promptRoot; },
                                 [this]() -> GtkWidget* {
                                     macgtk::GtkWindowPeer* peer = frontPeer();
                                     return peer && peer->sheet() ? peer->sheet()->canvas() : nullptr;
                                 }};
    auto& application = mac::Application::shared();
    // Without a running worker there is nothing to ask: the application quits or the wizard moves on.
    if (!robot.waitFor([&] {
            return application.hasTerminated() || currentPage() != page || (promptRoot && prompt.isShown("Ok"));
        })) {
        run_.problem = std::string(what) + " neither asked nor went on from " + page;
        return false;
    }
    if (application.hasTerminated() || !promptRoot)
        return true;
    char name[160];
    std::snprintf(name, sizeof name, "e2e-%s-%02zu-%s-prompt.png", scenario.c_str(), run_.pages.size(), what);
    robot.screenshot(name);
    run_.prompts.push_back(what);
    if (!prompt.focusByTab("Ok")) {
        run_.problem = std::string(what) + " prompt: " + prompt.lastProblem();
        return false;
    }
    prompt.key(XK_space);
    if (!robot.waitFor([&] { return application.hasTerminated() || !frontPeer() || !frontPeer()->sheet(); })) {
        run_.problem = std::string("the ") + what + " prompt stayed";
        return false;
    }
    return true;
}

} // namespace endtoendgui
