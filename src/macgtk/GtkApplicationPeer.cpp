#include "macgtk/GtkApplicationPeer.h"

namespace macgtk {

namespace {

// The item a GTK menu item shows; kept alive by the peer's menu.
constexpr const char* kMenuItemKey = "rs-menu-item";

void performMenuItem(GtkMenuItem* widget, gpointer) {
    if (auto* item = static_cast<mac::MenuItem*>(g_object_get_data(G_OBJECT(widget), kMenuItemKey)))
        item->perform();
}

GtkWidget* menuShellFor(const mac::Menu& menu);

GtkWidget* menuItemWidget(mac::MenuItem& item) {
    if (item.isSeparatorItem())
        return gtk_separator_menu_item_new();
    const auto& submenu = item.submenu();
    // A submenu's own title is what the bar shows when the item has none.
    const std::string& title = item.title().empty() && submenu ? submenu->title() : item.title();
    GtkWidget* widget = gtk_menu_item_new_with_label(title.c_str());
    if (submenu) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), menuShellFor(*submenu));
    } else {
        g_object_set_data(G_OBJECT(widget), kMenuItemKey, &item);
        g_signal_connect(widget, "activate", G_CALLBACK(performMenuItem), nullptr);
    }
    return widget;
}

GtkWidget* menuShellFor(const mac::Menu& menu) {
    GtkWidget* shell = gtk_menu_new();
    for (const auto& item : menu.items())
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), menuItemWidget(*item));
    return shell;
}

void setDirectionDeep(GtkWidget* widget, GtkTextDirection direction) {
    gtk_widget_set_direction(widget, direction);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                setDirectionDeep(child, static_cast<GtkTextDirection>(GPOINTER_TO_INT(data)));
            },
            GINT_TO_POINTER(direction));
}

} // namespace

GtkApplicationPeer::GtkApplicationPeer() {
    menuWindow_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(menuWindow_), 480, -1);
    menuBar_ = gtk_menu_bar_new();
    gtk_container_add(GTK_CONTAINER(menuWindow_), menuBar_);
    // Closing the menu's window leaves the menu available; the application ends through its own quit.
    g_signal_connect(menuWindow_, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
}

GtkApplicationPeer::~GtkApplicationPeer() {
    if (mac::Application::shared().peer() == this)
        mac::Application::shared().setPeer(nullptr);
    if (buildSource_)
        g_source_remove(buildSource_);
    for (GtkWidget* widget : hiddenWindows_)
        g_object_unref(widget);
    gtk_widget_destroy(menuWindow_);
}

void GtkApplicationPeer::mainMenuChanged(const std::shared_ptr<mac::Menu>& menu) {
    menu_ = menu;
    // A launch changes the menu several times in a row (set, then its titles localized, then a menu added): the
    // bar is built once, when the loop is next idle or when it is asked for.
    if (!buildSource_)
        buildSource_ = g_idle_add(buildWhenIdle, this);
}

gboolean GtkApplicationPeer::buildWhenIdle(gpointer self) {
    auto* peer = static_cast<GtkApplicationPeer*>(self);
    peer->buildSource_ = 0;
    peer->rebuildMenuBar();
    return G_SOURCE_REMOVE;
}

void GtkApplicationPeer::buildMenuBar() {
    if (!buildSource_)
        return;
    g_source_remove(buildSource_);
    buildSource_ = 0;
    rebuildMenuBar();
}

void GtkApplicationPeer::rebuildMenuBar() {
    // The bar's items point at the menu's: the menu shown is kept until the next is.
    shownMenu_ = menu_;
    if (!shownMenu_)
        return;
    const std::shared_ptr<mac::Menu>& menu = shownMenu_;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menuBar_));
    for (GList* child = children; child; child = child->next)
        gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    for (const auto& item : menu->items())
        gtk_menu_shell_append(GTK_MENU_SHELL(menuBar_), menuItemWidget(*item));
    gtk_widget_show_all(menuWindow_);
}

void GtkApplicationPeer::setHidden(bool hidden) {
    // The bar's window is among the windows hidden and shown again.
    buildMenuBar();
    if (hidden) {
        hiddenWindows_.clear();
        GList* windows = gtk_window_list_toplevels();
        for (GList* window = windows; window; window = window->next) {
            auto* widget = GTK_WIDGET(window->data);
            if (gtk_widget_get_visible(widget)) {
                g_object_ref(widget);
                hiddenWindows_.push_back(widget);
                gtk_widget_hide(widget);
            }
        }
        g_list_free(windows);
        return;
    }
    for (GtkWidget* widget : hiddenWindows_) {
        gtk_widget_show(widget);
        g_object_unref(widget);
    }
    hiddenWindows_.clear();
}

void GtkApplicationPeer::showAboutPanel(const std::string& applicationName) {
    gtk_show_about_dialog(nullptr, "program-name", applicationName.c_str(), nullptr);
}

void GtkApplicationPeer::terminated(int status) {
    terminationStatus_ = status;
    buildMenuBar();
    gtk_widget_hide(menuWindow_);
}

int GtkApplicationPeer::runModalAlert(const mac::AlertContent& alert) {
    const std::string& primary = alert.title.empty() ? alert.accessoryText : alert.title;
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", primary.c_str());
    if (!alert.title.empty() && !alert.message.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", alert.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), alert.windowTitle.c_str());
    const std::vector<std::string> buttons = alert.buttons.empty() ? std::vector<std::string>{"OK"} : alert.buttons;
    for (std::size_t index = 0; index < buttons.size(); ++index)
        gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[index].c_str(),
                              mac::kAlertFirstButton + static_cast<int>(index));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), mac::kAlertFirstButton);
    setDirectionDeep(dialog, alert.rightToLeft ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
    alertDialog_ = dialog;
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    alertDialog_ = nullptr;
    gtk_widget_destroy(dialog);
    // Closed without a button (the window's close box, Escape): the last button, the one that backs out.
    if (response < mac::kAlertFirstButton || response >= mac::kAlertFirstButton + static_cast<int>(buttons.size()))
        return mac::kAlertFirstButton + static_cast<int>(buttons.size()) - 1;
    return response;
}

} // namespace macgtk
