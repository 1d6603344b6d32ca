#include "macgtk/GtkDisplaySession.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "mac/MainLoop.h"
#include "mac/appkit/Backend.h"
#include "macgtk/GLibLoopDriver.h"
#include "macgtk/GtkApplicationPeer.h"
#include "macgtk/GtkBackend.h"

namespace macgtk {

GtkDisplaySession::GtkDisplaySession() {
    // Without a display setting GTK is not even asked: it would only complain on the console.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !gtk_init_check(nullptr, nullptr))
        return;
    mac::MainLoop::setMainThread();
    mac::Backend::setCurrent(std::make_shared<GtkBackend>());
    peer_ = std::make_unique<GtkApplicationPeer>();
    mac::Application::shared().setPeer(peer_.get());
    driver_ = std::make_unique<GLibLoopDriver>(mac::MainLoop::main());
}

GtkDisplaySession::~GtkDisplaySession() {
    if (!attached())
        return;
    driver_.reset();
    peer_.reset();
    mac::Backend::setCurrent(nullptr);
}

} // namespace macgtk
