#pragma once
// A markup file in a window of its own: the file's tree in a markup view (TeskView) as the window's content,
// shown on screen through the window's GTK peer. GTK must be initialised and the GTK backend installed.

#include <memory>
#include <string>

#include "mac/appkit/Window.h"
#include "macgtk/GtkWindowPeer.h"
#include "markupview/MarkupFileHost.h"
#include "zinq/views/TeskView.h"

class MarkupWindow {
public:
    // Loads location (a Mac path under the platform root) for host; null, with error set, when the file gives no
    // view to show (it does not load, its root is a window or of a kind the toolkit does not have, or it has no
    // size).
    static std::unique_ptr<MarkupWindow> open(const std::string& location, const std::shared_ptr<MarkupFileHost>& host,
                                              std::string& error);
    ~MarkupWindow();

    void show() { peer_->show(); }
    const std::shared_ptr<TeskView>& view() const { return view_; }
    const std::shared_ptr<mac::Window>& window() const { return window_; }
    macgtk::GtkWindowPeer& peer() const { return *peer_; }

private:
    MarkupWindow(std::shared_ptr<TeskView> view, std::shared_ptr<mac::Window> window,
                 const std::shared_ptr<MarkupFileHost>& host);

    std::shared_ptr<TeskView> view_;
    std::shared_ptr<mac::Window> window_;
    std::unique_ptr<macgtk::GtkWindowPeer> peer_;
    std::weak_ptr<MarkupFileHost> host_;
};
