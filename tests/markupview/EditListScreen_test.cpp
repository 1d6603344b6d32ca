// Edit fields and a list box under Xvfb (tests/data/zinq/EditListPage.zinq), driven by XTest: a digits-only edit
// keeps only the digits typed; a password edit unmasked while typing keeps its text, caret and focus; a paste
// past MaxCharacters leaves the old text; the list box works by keys alone and by double click. Screenshots are
// kept. The list box is reached by Tab and Shift-Tab like the edits.

#include "markupview/MarkupScreenFixture.h"

#include "guirobot/XTestInput.h"
#include "mac/appkit/Box.h"
#include "mac/appkit/Button.h"
#include "mac/appkit/TableView.h"
#include "zinq/elements/ZinqEdit.h"
#include "zinq/elements/ZinqListBox.h"
#include "zinq/inspector/ZinqInspector.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/views/ZinqListBoxView.h"

namespace {

using markupscreen::iterateUntil;

// Counts the list box's reports.
class EditListCountingHost : public MarkupFileHost {
public:
    using MarkupFileHost::MarkupFileHost;
    void controlHit(const std::shared_ptr<ZinqElement>&) override { ++hits; }
    void controlDoubleClicked(const std::shared_ptr<ZinqElement>&) override { ++doubleClicks; }
    int hits = 0;
    int doubleClicks = 0;
};

class EditListScreenTest : public markupscreen::MarkupScreenTest {
protected:
    void SetUp() override { SetUpPage("EditListPage.zinq"); }

    bool openCounting() {
        std::string error;
        host_ = std::make_shared<EditListCountingHost>(MarkupScratchRoot::kPageFolder);
        page_ = MarkupWindow::open(root_->location(), host_, error);
        EXPECT_TRUE(page_) << error;
        if (!page_)
            return false;
        page_->show();
        return iterateUntil([&] { return page_->peer().frames() > 0; });
    }
    std::shared_ptr<ZinqEdit> edit(const std::string& id) const {
        return std::dynamic_pointer_cast<ZinqEdit>(element(id));
    }
    std::string editText(const std::string& id) const {
        return edit(id)->stringValueForProperty(ZinqPropertyName::Text);
    }
    // Clicks into an edit's field and waits until it has the focus.
    bool clickInto(const std::shared_ptr<ZinqEdit>& target) {
        const GdkRectangle area = onCanvas(*target->currentField());
        macgtk::test::clickAt(canvas(), area.x + area.width / 2, area.y + area.height / 2);
        return iterateUntil([&] { return page_->window()->firstResponder() == target->currentField(); });
    }

    // A screenshot once the window has drawn what the model now holds (the canvas draws after the events).
    void editListShot(const char* name) {
        const auto drawnBefore = page_->peer().frames();
        gtk_widget_queue_draw(page_->peer().gtkWindow());
        EXPECT_TRUE(iterateUntil([&] { return page_->peer().frames() > drawnBefore; }));
        screenshot(name);
    }

    std::shared_ptr<EditListCountingHost> host_;
};

TEST_F(EditListScreenTest, EditsFilterTypingPastingAndUnmask) {
    ASSERT_TRUE(openCounting());
    GtkWidget* toplevel = page_->peer().gtkWindow();

    // Only the digit of "a1b" is kept.
    const auto digits = edit("digits");
    ASSERT_TRUE(digits && clickInto(digits));
    macgtk::test::typeText(toplevel, "a1b2");
    EXPECT_TRUE(iterateUntil([&] { return editText("digits") == "12"; })) << editText("digits");
    EXPECT_EQ(digits->currentField()->stringValue(), "12");

    // The password is unmasked after three characters; typing goes on in the plain field.
    const auto password = edit("password");
    ASSERT_TRUE(password && clickInto(password));
    EXPECT_TRUE(password->currentField()->isSecure());
    macgtk::test::typeText(toplevel, "abc");
    ASSERT_TRUE(iterateUntil([&] { return editText("password") == "abc"; })) << editText("password");
    editListShot("edit-password-masked.png");
    password->setValueForProperty(std::string("false"), ZinqPropertyName::MaskCharacters);
    const std::shared_ptr<mac::TextField> plain = password->currentField();
    EXPECT_FALSE(plain->isSecure());
    EXPECT_EQ(plain->stringValue(), "abc");
    EXPECT_EQ(plain->selectedRange(), (mac::TextRange{3, 0}));
    EXPECT_EQ(page_->window()->firstResponder(), plain);
    macgtk::test::typeText(toplevel, "d");
    EXPECT_TRUE(iterateUntil([&] { return editText("password") == "abcd"; })) << editText("password");
    EXPECT_EQ(page_->window()->firstResponder(), plain);
    editListShot("edit-password-unmasked.png");

    // Ten characters pasted into a field of at most eight: the old text stays; the "h" typed next proves the
    // paste was handled before it.
    const auto limited = edit("limited");
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, "0123456789", -1);
    ASSERT_TRUE(limited && clickInto(limited));
    macgtk::test::controlKey(toplevel, true);
    macgtk::test::typeKey(toplevel, XK_v);
    macgtk::test::controlKey(toplevel, false);
    macgtk::test::typeKey(toplevel, XK_End);
    macgtk::test::typeText(toplevel, "h");
    EXPECT_TRUE(iterateUntil([&] { return editText("limited") == "abcdefgh"; })) << editText("limited");
    editListShot("edit-paste-refused.png");
    EXPECT_TRUE(assertions.failures.empty());
}

TEST_F(EditListScreenTest, TheListBoxWorksByKeysAndByDoubleClick) {
    ASSERT_TRUE(openCounting());
    GtkWidget* toplevel = page_->peer().gtkWindow();
    const auto list = std::dynamic_pointer_cast<ZinqListBox>(element("list"));
    ASSERT_TRUE(list && list->listBoxView());
    const auto selected = [&] { return list->intValueForProperty(ZinqPropertyName::SelectedIndex); };
    const auto focused = [&] { return page_->window()->firstResponder(); };

    // Keys alone. Tab from the window reaches the first edit; the list is the last stop of the loop, so Tab from
    // the third edit and Shift-Tab from the first both reach it, and Tab from it goes round to the first edit.
    const auto digits = edit("digits");
    ASSERT_TRUE(digits);
    for (int presses = 0; focused() != digits->currentField(); ++presses) {
        ASSERT_LT(presses, 5);
        const auto before = focused();
        macgtk::test::typeKey(toplevel, XK_Tab);
        ASSERT_TRUE(iterateUntil([&] { return focused() != before; }));
    }
    macgtk::test::typeKey(toplevel, XK_Tab, true);
    ASSERT_TRUE(iterateUntil([&] { return focused() == list->listBoxView(); }));
    macgtk::test::typeKey(toplevel, XK_Tab);
    ASSERT_TRUE(iterateUntil([&] { return focused() == digits->currentField(); }));
    for (const char* id : {"password", "limited"}) {
        macgtk::test::typeKey(toplevel, XK_Tab);
        ASSERT_TRUE(iterateUntil([&] { return focused() == edit(id)->currentField(); })) << id;
    }
    macgtk::test::typeKey(toplevel, XK_Tab);
    ASSERT_TRUE(iterateUntil([&] { return focused() == list->listBoxView(); }));
    EXPECT_EQ(selected(), -1);

    // With no selection the up arrow selects the last row; the arrows walk the rows, each press a control hit
    // even where the selection stays (the last row going down, the first going up), scrolling rows into view.
    host_->hits = 0;
    macgtk::test::typeKey(toplevel, XK_Up);
    EXPECT_TRUE(iterateUntil([&] { return selected() == 4 && host_->hits == 1; })) << selected();
    const mac::Rect lastRow = list->listBoxView()->itemFrame(4);
    const mac::Rect shown = list->scrollView()->contentView()->documentVisibleRect();
    EXPECT_GE(lastRow.minY(), shown.minY());
    editListShot("list-box-keys-last-row.png");
    macgtk::test::typeKey(toplevel, XK_Down);
    EXPECT_TRUE(iterateUntil([&] { return host_->hits == 2; }));
    EXPECT_EQ(selected(), 4);
    for (const int expected : {3, 2, 1, 0, 0}) {
        macgtk::test::typeKey(toplevel, XK_Up);
        EXPECT_TRUE(iterateUntil([&] { return selected() == expected; })) << selected();
    }
    EXPECT_TRUE(iterateUntil([&] { return host_->hits == 7; })) << host_->hits;
    const mac::Rect firstRow = list->listBoxView()->itemFrame(0);
    EXPECT_LE(firstRow.maxY(), list->scrollView()->contentView()->documentVisibleRect().maxY());
    // Other keys do nothing to the list: Space and Return leave the selection, report nothing and keep the focus.
    macgtk::test::typeKey(toplevel, XK_space);
    macgtk::test::typeKey(toplevel, XK_Return);
    macgtk::test::typeKey(toplevel, XK_Down);
    EXPECT_TRUE(iterateUntil([&] { return selected() == 1; })) << selected();
    EXPECT_EQ(host_->hits, 8);
    EXPECT_EQ(focused(), list->listBoxView());
    EXPECT_EQ(host_->doubleClicks, 0);

    // A double click on the top row shown selects it and reports the double click.
    const GdkRectangle area = onCanvas(*list->scrollView());
    const mac::Rect top = list->scrollView()->contentView()->frameInWindow();
    const int y = gtk_widget_get_allocated_height(canvas()) - static_cast<int>(top.maxY()) + 10;
    host_->doubleClicks = 0;
    macgtk::test::clickAt(canvas(), area.x + 30, y);
    macgtk::test::clickAt(canvas(), area.x + 30, y);
    EXPECT_TRUE(iterateUntil([&] { return host_->doubleClicks == 1; })) << host_->doubleClicks;
    EXPECT_EQ(selected(), list->listBoxView()->itemUnderPoint(list->listBoxView()->convertPointFromWindow(
                              mac::Point{top.minX() + 30, top.maxY() - 10})));
    editListShot("list-box-double-click.png");
    EXPECT_TRUE(assertions.failures.empty());
}

// The inspector's window on the screen: docked at the page window's right edge, following it when the window
// system moves it (there is no window manager to drag it: the X server moves it and the peer hears of it) or the
// program resizes it; in inspecting mode (its Inspect button clicked) the pointer over the page picks the element,
// a Children row clicked picks a child, the Display All check box clicked lists every property, the wheel scrolls
// to one, a value is typed into its cell, and the page follows the edit: the field widens, the box around it and
// the Coordinates rows go with it.
TEST_F(EditListScreenTest, TheInspectorDocksFollowsAndEdits) {
    ASSERT_TRUE(openCounting());
    const auto inspector = ZinqInspector::inspectorWithZinq(page_->view()->rootElement(), page_->window());
    macgtk::GtkWindowPeer inspectorPeer(inspector->window());
    inspectorPeer.show();
    ASSERT_TRUE(iterateUntil([&] { return inspectorPeer.frames() > 0; }));
    GtkWindow* mainWindow = GTK_WINDOW(page_->peer().gtkWindow());
    GtkWindow* inspectorWindow = GTK_WINDOW(inspectorPeer.gtkWindow());
    GtkWidget* inspectorCanvas = inspectorPeer.canvas();
    // Docked: the inspector's top-left corner at the page window's top-right corner, as tall as it, where the X
    // server has the windows (GTK answers with a move it asked for before the server has made it), and both
    // canvases laid out at that height.
    const auto docked = [&] {
        int mx = 0, my = 0, mw = 0, mh = 0, ix = 0, iy = 0, iw = 0, ih = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(mainWindow)), &mx, &my);
        gtk_window_get_size(mainWindow, &mw, &mh);
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(inspectorWindow)), &ix, &iy);
        gtk_window_get_size(inspectorWindow, &iw, &ih);
        return ix == mx + mw && iy == my && ih == mh && gtk_widget_get_allocated_height(canvas()) == mh &&
               gtk_widget_get_allocated_height(inspectorCanvas) == ih;
    };
    EXPECT_TRUE(iterateUntil(docked));

    // Resized (the page window is not resizable by the user; the program makes it taller, room for the
    // inspector's rows, its top edge going up): the inspector takes the new height.
    const mac::Rect frame = page_->window()->frame();
    page_->window()->setFrame(mac::Rect{frame.origin, {frame.size.width + 40, frame.size.height + 200}});
    EXPECT_TRUE(iterateUntil([&] {
        int w = 0, h = 0;
        gtk_window_get_size(mainWindow, &w, &h);
        return h == static_cast<int>(frame.size.height) + 200 && docked();
    }));
    // Moved on the screen, back down below the screen's top edge.
    gtk_window_move(mainWindow, 40, 30);
    EXPECT_TRUE(iterateUntil([&] {
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(mainWindow)), &x, &y);
        return x == 40 && y == 30 && docked();
    }));

    // A point of the inspector's canvas over a rect of a view (the view's own coordinates).
    const auto inspectorPoint = [&](const mac::View& view, mac::Rect rect) {
        const mac::Rect inWindow = view.frameInWindow();
        return std::pair<int, int>{static_cast<int>(inWindow.minX() + rect.minX() + rect.size.width / 2),
                                   gtk_widget_get_allocated_height(inspectorCanvas) -
                                       static_cast<int>(inWindow.minY() + rect.minY() + rect.size.height / 2)};
    };
    const auto clickInInspector = [&](const mac::View& view) {
        const auto [x, y] = inspectorPoint(view, view.bounds());
        macgtk::test::clickAt(inspectorCanvas, x, y);
    };

    // The Inspect button turns the inspecting mode on; the pointer over the page's padding inspects the page, and
    // the box goes round it. Tab and Space in the inspector's window turn the mode off (the pointer, moved there,
    // would inspect what lies under it).
    clickInInspector(*inspector->inspectButton());
    EXPECT_TRUE(iterateUntil([&] { return inspector->isInspecting(); }));
    EXPECT_EQ(inspector->window()->title(), "Inspecting Under Cursor");
    const auto pageElement = element("page");
    const GdkRectangle pageArea = onCanvas(*pageElement->outermostView());
    macgtk::test::movePointer(canvas(), pageArea.x + 2, pageArea.y + 2);
    EXPECT_TRUE(iterateUntil([&] { return inspector->inspectedElement() == pageElement; }));
    ASSERT_TRUE(inspector->fakeBorder());
    EXPECT_FALSE(inspector->fakeBorder()->isHidden());
    EXPECT_EQ(inspector->fakeBorder()->window(), page_->window());
    EXPECT_EQ(inspector->fakeBorder()->title(), "VerticalPanel");
    editListShot("inspector-box-around-page.png");
    GtkWidget* inspectorToplevel = inspectorPeer.gtkWindow();
    macgtk::test::typeKey(inspectorToplevel, XK_Tab);
    ASSERT_TRUE(iterateUntil([&] { return inspector->window()->firstResponder() == inspector->inspectButton(); }));
    macgtk::test::typeKey(inspectorToplevel, XK_space);
    EXPECT_TRUE(iterateUntil([&] { return !inspector->isInspecting(); }));
    EXPECT_EQ(inspector->window()->title(), "Observing element");

    // The page's first child clicked in the Children table: the digits edit is inspected.
    const auto digits = edit("digits");
    const auto children = inspector->table(ZinqInspector::Section::Children);
    EXPECT_EQ(inspector->objectValue(ZinqInspector::Section::Children, ZinqInspector::Column::Value, 0), "digits");
    {
        const auto [x, y] = inspectorPoint(*children, children->frameOfCell(0, 0));
        macgtk::test::clickAt(inspectorCanvas, x, y);
    }
    EXPECT_TRUE(iterateUntil([&] { return inspector->inspectedElement() == digits; }));
    EXPECT_EQ(inspector->headerText(ZinqInspector::Section::Identifiers), "(Edit) digits");
    EXPECT_EQ(inspector->fakeBorder()->title(), "Edit");
    const std::size_t loaded = inspector->numberOfRows(ZinqInspector::Section::Properties);

    // Display All clicked: every property is listed.
    clickInInspector(*inspector->showAllButton());
    EXPECT_TRUE(iterateUntil([&] { return inspector->displaysAll(); }));
    const std::vector<std::string> rows = inspector->rowNames(ZinqInspector::Section::Properties);
    EXPECT_EQ(rows.size(), ZinqInspector::allProperties().size());
    EXPECT_GT(rows.size(), loaded);
    const auto found = std::find(rows.begin(), rows.end(), "MinWidth");
    ASSERT_NE(found, rows.end());
    // The wheel scrolls the MinWidth row into view; its value cell double-clicked, "300" typed over the value and
    // Return.
    const std::size_t row = static_cast<std::size_t>(found - rows.begin());
    const auto table = inspector->table(ZinqInspector::Section::Properties);
    const mac::Rect cell = table->frameOfCell(1, row);
    const auto cellShown = [&] {
        const mac::Rect shown = table->visibleRect();
        return cell.minY() >= shown.minY() && cell.maxY() <= shown.maxY();
    };
    const int wheelX = gtk_widget_get_allocated_width(inspectorCanvas) / 2;
    const int wheelY = gtk_widget_get_allocated_height(inspectorCanvas) / 2;
    for (int turns = 0; !cellShown(); ++turns) {
        ASSERT_LT(turns, 300);
        const mac::Rect before = table->visibleRect();
        macgtk::test::wheelAt(inspectorCanvas, wheelX, wheelY, false, 1);
        ASSERT_TRUE(iterateUntil([&] { return !(table->visibleRect() == before); }));
    }
    const auto [cellX, cellY] = inspectorPoint(*table, cell);
    macgtk::test::clickAt(inspectorCanvas, cellX, cellY);
    macgtk::test::clickAt(inspectorCanvas, cellX, cellY);
    ASSERT_TRUE(
        iterateUntil([&] { return table->editor() && inspector->window()->firstResponder() == table->editor(); }));
    EXPECT_EQ(table->editor()->stringValue(), "220");
    ASSERT_TRUE(iterateUntil([&] { return table->editor()->selectedRange() == (mac::TextRange{0, 3}); }));
    macgtk::test::typeText(inspectorToplevel, "300");
    ASSERT_TRUE(iterateUntil([&] { return table->editor()->stringValue() == "300"; }))
        << table->editor()->stringValue();
    macgtk::test::typeKey(inspectorToplevel, XK_Return);
    EXPECT_TRUE(iterateUntil([&] { return digits->currentField()->frame().size.width >= 300; }))
        << digits->currentField()->frame().size.width;
    // The edited row stays where it was shown.
    EXPECT_TRUE(cellShown());
    EXPECT_EQ(inspector->objectValue(ZinqInspector::Section::Properties, ZinqInspector::Column::Value, row), "300");
    // The Coordinates rows and the box followed the layout that widened the field.
    const auto coordinates = inspector->rowNames(ZinqInspector::Section::Coordinates);
    const auto local = std::find(coordinates.begin(), coordinates.end(), "Content Local");
    ASSERT_NE(local, coordinates.end());
    const mac::Rect widened = digits->outermostView()->frame();
    EXPECT_NE(inspector
                  ->objectValue(ZinqInspector::Section::Coordinates, ZinqInspector::Column::Value,
                                static_cast<std::size_t>(local - coordinates.begin()))
                  .find("[" + std::to_string(static_cast<int>(widened.size.width)) + ".00"),
              std::string::npos);
    EXPECT_EQ(inspector->fakeBorder()->frame().size.width, widened.size.width + 7);

    // The whole screen, both windows side by side.
    gtk_widget_queue_draw(page_->peer().gtkWindow());
    const auto drawnBefore = page_->peer().frames();
    EXPECT_TRUE(iterateUntil([&] { return page_->peer().frames() > drawnBefore; }));
    GdkWindow* screen = gdk_get_default_root_window();
    int ix = 0, iy = 0, iw = 0, ih = 0;
    gtk_window_get_position(inspectorWindow, &ix, &iy);
    gtk_window_get_size(inspectorWindow, &iw, &ih);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(screen, 0, 0, std::min(ix + iw, gdk_window_get_width(screen)),
                                                 std::min(iy + ih, gdk_window_get_height(screen)));
    ASSERT_NE(shot, nullptr);
    const std::filesystem::path folder = std::filesystem::path(RS_BINARY_DIR) / "gui-screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(gdk_pixbuf_save(shot, (folder / "inspector-docked.png").c_str(), "png", nullptr, nullptr));
    g_object_unref(shot);
    EXPECT_TRUE(assertions.failures.empty());
}

} // namespace
