#pragma once
// Helpers for the tests of windows the application shows on its own: its alerts run in a nested loop, so a
// test answers them from inside that loop, and its windows are photographed once painted.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <string>

#include "guirobot/XvfbDisplay.h"
#include "macgtk/GtkApplicationPeer.h"

namespace macgtk::test {

inline bool isShownWithSize(GtkWidget* widget) {
    return widget && gtk_widget_get_mapped(widget) && gtk_widget_get_allocated_width(widget) > 1;
}

// The texts of every label beneath a widget, one a line.
inline void collectLabelTexts(GtkWidget* widget, std::string& texts) {
    if (GTK_IS_LABEL(widget))
        texts += std::string(gtk_label_get_text(GTK_LABEL(widget))) + "\n";
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) { collectLabelTexts(child, *static_cast<std::string*>(data)); },
            &texts);
}

// Keeps a picture of the widget's window in gui-screenshots/<name>.png once it has been painted.
inline void keepWindowScreenshot(GtkWidget* widget, const std::string& name) {
    bool painted = false;
    const gulong handler = g_signal_connect_after(widget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) {
                                                      *static_cast<bool*>(data) = true;
                                                      return FALSE;
                                                  }),
                                                  &painted);
    gtk_widget_queue_draw(widget);
    EXPECT_TRUE(iterateUntil([&] { return painted; })) << "never painted";
    g_signal_handler_disconnect(widget, handler);
    iterateUntil([] { return !g_main_context_pending(nullptr); });
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
    ASSERT_NE(shot, nullptr);
    const std::filesystem::path folder = std::filesystem::path(RS_BINARY_DIR) / "gui-screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(gdk_pixbuf_save(shot, (folder / (name + ".png")).c_str(), "png", nullptr, nullptr));
    g_object_unref(shot);
}

// Watches for the peer's next alert: once its first button is on screen, onScreen gets the dialog (a user's
// clicks go there). A dialog that never shows its buttons is closed after a minute so the test ends.
inline void answerNextAlert(GtkApplicationPeer& peer, std::function<void(GtkWidget*)> onScreen) {
    struct Watch {
        GtkApplicationPeer* peer;
        std::function<void(GtkWidget*)> onScreen;
        gint64 deadline;
    };
    auto* watch = new Watch{&peer, std::move(onScreen), g_get_monotonic_time() + 60 * G_USEC_PER_SEC};
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        [](gpointer data) -> gboolean {
            auto& watched = *static_cast<Watch*>(data);
            const bool waiting = g_get_monotonic_time() < watched.deadline;
            GtkWidget* dialog = watched.peer->alertDialog();
            if (!dialog)
                return waiting ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
            GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), mac::kAlertFirstButton);
            if (!isShownWithSize(button)) {
                if (waiting)
                    return G_SOURCE_CONTINUE;
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
                return G_SOURCE_REMOVE;
            }
            watched.onScreen(dialog);
            return G_SOURCE_REMOVE;
        },
        watch, [](gpointer data) { delete static_cast<Watch*>(data); });
}

} // namespace macgtk::test
