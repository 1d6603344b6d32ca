#pragma once
// A 300 x 200 appkit window on the private display, for the native widgets' tests: add views to content(),
// then show() puts the window on screen and waits until its widgets are in step.

#include <gtest/gtest.h>

#include <memory>

#include "guirobot/XTestInput.h"
#include "guirobot/XvfbDisplay.h"
#include "mac/appkit/Backend.h"
#include "mac/appkit/Window.h"
#include "macgtk/GtkBackend.h"
#include "macgtk/GtkWindowPeer.h"

namespace macgtk::test {

class PeerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbDisplay::ensure())
            GTEST_FAIL() << XvfbDisplay::why();
        mac::Backend::setCurrent(std::make_shared<GtkBackend>());
        window_ = mac::Window::create(mac::Rect::make(0, 0, 300, 200), mac::kTitledWindowMask);
    }
    void TearDown() override {
        peer_.reset();
        mac::Backend::setCurrent(nullptr);
    }
    std::shared_ptr<mac::View> content() const { return window_->contentView(); }
    void show() {
        peer_ = std::make_unique<GtkWindowPeer>(window_);
        peer_->show();
        ASSERT_TRUE(iterateUntil([this] { return peer_->frames() > 0; })) << "the window was never drawn";
        settle();
    }
    // Lets the layer catch up with the model.
    void settle() {
        peer_->nativeLayer().sync();
        iterateUntil([] { return !g_main_context_pending(nullptr); });
    }
    GtkWidget* widgetOf(const mac::View& view) const { return peer_->nativeLayer().widgetFor(view); }
    bool hasFocus(const mac::View& view) const {
        GtkWidget* widget = widgetOf(view);
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(peer_->gtkWindow()));
        return widget && focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
    }
    void type(KeySym key, bool shift = false) { typeKey(peer_->gtkWindow(), key, shift); }

    std::shared_ptr<mac::Window> window_;
    std::unique_ptr<GtkWindowPeer> peer_;
};

} // namespace macgtk::test
