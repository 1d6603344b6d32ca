#pragma once
// The layout check of a screen on the display, as a person sees it: every text a visible view shows, measured by
// the display's own text measuring, fits that view's frame and leaves no empty line in it (a text measured at one
// width and laid out wider leaves a gap under it), and every visible view lies inside its window's content (a
// sheet's views inside the sheet, the sheet inside the window it is attached to). A push button's title, where its
// text view draws it, lies on the button's face between the face picture's two ends (the nine-grid's fixed
// corners, which hold the outline's curves); a check box's or radio button's label keeps a gap from its mark.
// Views inside a scrolled area are measured but not held to the window: scrolling shows them. The window itself
// (and its sheet) fits the visible frame of a 1024 x 768 screen, so its buttons are never pushed off the screen;
// the dialog frame caps its content area's width ("DialogContent" MaxWidth), which keeps the window narrower than
// an 800-point screen too.

#include <memory>
#include <string>
#include <vector>

namespace mac {
class Window;
}

// The room a window may take: the visible frame of a 1024 x 768 screen under a 22-point menu bar.
inline constexpr float kLayoutScreenWidth = 1024;
inline constexpr float kLayoutScreenHeight = 746;
// The least room between a check box's or radio button's mark (its frame) and the text of its label.
inline constexpr float kLayoutMarkLabelGap = 4;

// One line per fault: the view's kind, its text (when it shows one), its frame and what does not fit.
std::vector<std::string> checkWindowLayout(const std::shared_ptr<mac::Window>& window);
