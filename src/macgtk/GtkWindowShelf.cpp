/*
 * Keeps the peers in order of presentation, the latest at the vector's end, so frontPeer searches
 * backwards for a visible window. Each present also makes sure an idle sweep is pending, which
 * drops the peers of windows no longer visible.
 */
#include "macgtk/GtkWindowShelf.h"

#include <algorithm>

#include "mac/appkit/Window.h"
#include "macgtk/GtkWindowPeer.h"

namespace macgtk {

GtkWindowShelf::~GtkWindowShelf() {
    // The pending idle call holds a bare pointer to this shelf, so it must go first.
    if (releaseSource_)
        g_source_remove(releaseSource_);
    peers_.clear();
}

void GtkWindowShelf::present(const std::shared_ptr<mac::Window>& window) {
    if (!window)
        return;
    auto found = std::find_if(peers_.begin(), peers_.end(),
                              [&](const auto& peer) { return peer->window().get() == window.get(); });
    if (found == peers_.end()) {
        peers_.push_back(std::make_unique<GtkWindowPeer>(window));
        found = std::prev(peers_.end());
    } else {
        // Presented again: it goes to the front of the list too.
        std::rotate(found, std::next(found), peers_.end());
        found = std::prev(peers_.end());
    }
    (*found)->show();
    if (!releaseSource_)
        releaseSource_ = g_idle_add(&GtkWindowShelf::releaseLater, this);
}

gboolean GtkWindowShelf::releaseLater(gpointer self) {
    auto* shelf = static_cast<GtkWindowShelf*>(self);
    // Returning G_SOURCE_REMOVE ends this source. A stale id would keep present from scheduling
    // another sweep and make the destructor remove a source already gone.
    shelf->releaseSource_ = 0;
    shelf->releaseOrderedOut();
    return G_SOURCE_REMOVE;
}

void GtkWindowShelf::releaseOrderedOut() {
    std::erase_if(peers_, [](const auto& peer) { return !peer->window()->isVisible(); });
}

GtkWindowPeer* GtkWindowShelf::peerFor(const mac::Window* window) const {
    for (const auto& peer : peers_)
        if (peer->window().get() == window)
            return peer.get();
    return nullptr;
}

GtkWindowPeer* GtkWindowShelf::frontPeer() const {
    for (auto it = peers_.rbegin(); it != peers_.rend(); ++it)
        if ((*it)->window()->isVisible())
            return it->get();
    return nullptr;
}

} // namespace macgtk
