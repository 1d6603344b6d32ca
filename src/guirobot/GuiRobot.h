#pragma once
// The GUI robot: finds the elements of a markup window by their Id and acts on them only as a user can, through
// XTest input on the private display (clicks at the middle of an element's view, keys, typed text). It reads the
// element tree to know where things are and whether they are shown, never to act. Waits turn GLib's loop until a
// condition holds, with a generous real-time deadline (events come from other processes on a loaded machine).
// Screenshots of the window (native widgets included) go to gui-screenshots/ in the build tree. Its look at the
// tree and its keys count as the test's own CPU (macgtk::test::checkingCpuSeconds).
//
// A program that uses it starts its Xvfb (XvfbDisplay::ensure) before anything is shown.

#include <gtk/gtk.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZinqElement;

namespace testsupport {

class GuiRobot {
public:
    // The root of the element tree on screen now, and the canvas that draws its window; both are asked afresh
    // at each step, so a window replaced by a language change or a new page is followed.
    using RootSource = std::function<std::shared_ptr<ZinqElement>()>;
    using CanvasSource = std::function<GtkWidget*()>;

    GuiRobot(RootSource root, CanvasSource canvas);

    // The element with that Id that is shown, else the first in the tree with it; none when there is none.
    std::shared_ptr<ZinqElement> find(const std::string& elementId) const;
    // Every element with that Id, in tree order.
    std::vector<std::shared_ptr<ZinqElement>> all(const std::string& elementId) const;
    // True when the element's view is in the window, visible (itself and every superview) and has an area.
    bool isShown(const std::string& elementId) const;
    // The element's view frame in canvas coordinates (rows grow downwards); none when it is not shown.
    std::optional<GdkRectangle> frameOnCanvas(const std::string& elementId) const;
    // The same for an element found otherwise (one without an Id).
    std::optional<GdkRectangle> frameOf(const std::shared_ptr<ZinqElement>& element) const;

    // Waits until the element is shown, then clicks the middle of it (twice for a double click). False with
    // the reason in lastProblem() when it never shows.
    bool click(const std::string& elementId);
    bool doubleClick(const std::string& elementId);
    // Clicks the element (a text field) and types the text (printable ASCII).
    bool typeInto(const std::string& elementId, const std::string& text);
    // Moves the keyboard focus to the element by Tab (Shift-Tab when backwards), as a user without a mouse
    // does, until the window's first responder is the element's view (or a view inside it, a text field's
    // editor); false with the reason in lastProblem() when a whole round of the key view loop never reaches it.
    bool focusByTab(const std::string& elementId, bool backwards = false, int maxPresses = 40);
    // True when the window's first responder is the element's view or inside it.
    bool hasFocus(const std::string& elementId) const;
    // Keys to whatever has the keyboard focus.
    void key(unsigned long keysym, bool shift = false);
    void type(const std::string& text);

    bool waitForShown(const std::string& elementId, int deadlineMs = 60000);
    bool waitFor(const std::function<bool()>& condition, int deadlineMs = 60000);

    // The window's pixels as the screen shows them, saved as a PNG in gui-screenshots/NAME; the path, or none.
    std::optional<std::filesystem::path> screenshot(const std::string& name) const;
    // The same pixels as the bytes of a PNG file, kept in memory; none when the window is not there.
    std::optional<std::string> screenshotPng() const;
    // One pixel of the canvas as the screen shows it (red, green, blue); none when it cannot be read.
    std::optional<std::array<int, 3>> pixel(int x, int y) const;
    const std::string& lastProblem() const { return problem_; }

private:
    bool clickTimes(const std::string& elementId, int times);

    RootSource root_;
    CanvasSource canvas_;
    std::string problem_;
};

} // namespace testsupport
