#include "wizardreview/LayoutCheck.h"

#include <cmath>
#include <sstream>

#include "mac/appkit/Backend.h"
#include "mac/appkit/ButtonCell.h"
#include "mac/appkit/ScrollView.h"
#include "mac/appkit/View.h"
#include "mac/appkit/Window.h"
#include "zinq/elements/ZinqButton.h"
#include "zinq/elements/ZinqImage.h"
#include "zinq/elements/ZinqText.h"
#include "zinq/views/JovButtonViews.h"
#include "zinq/views/JovTextView.h"
#include "zinq/views/ZinqAnimatedImage.h"

namespace {

// Half a point: frames are placed in whole points, measured texts are not.
constexpr float kSlack = 0.5f;

std::string describe(const mac::Rect& rect) {
    std::ostringstream out;
    out << "(" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << " x " << rect.size.height << ")";
    return out.str();
}

std::string quoted(const std::string& text) {
    std::string shown = text.size() > 60 ? text.substr(0, 57) + "..." : text;
    for (char& c : shown)
        if (c == '\n')
            c = ' ';
    return "\"" + shown + "\"";
}

bool fits(const mac::Size& needed, const mac::Size& frame) {
    return needed.width <= frame.width + kSlack && needed.height <= frame.height + kSlack;
}

bool inside(const mac::Rect& inner, const mac::Rect& outer) {
    return inner.origin.x >= outer.origin.x - kSlack && inner.origin.y >= outer.origin.y - kSlack &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + kSlack &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + kSlack;
}

std::string sizeText(const mac::Size& size) {
    std::ostringstream out;
    out << size.width << " x " << size.height;
    return out.str();
}

// Where a text view draws its text, in window coordinates: the lines as the view places them in its bounds
// (alignment included), as wide as the widest line, before the view's bounds clip them.
mac::Rect drawnTextRect(JovTextView& text) {
    const JovTextView::Placement placement = text.placeText();
    const float width = text.layout().usedRect().size.width;
    const mac::Rect frame = text.frameInWindow();
    return mac::Rect::make(frame.origin.x + placement.topLeft.x,
                           frame.origin.y + text.bounds().size.height - placement.topLeft.y - placement.height, width,
                           placement.height);
}

// A push button's title as drawn against its face: the face is a nine-grid picture whose two ends (the rounded
// corners and the outline's curve) keep their size however wide the button is, so the title must lie between the
// ends, and within the face's height.
void checkButtonTitle(ZinqButton& button, std::vector<std::string>& faults) {
    const std::shared_ptr<ZinqAnimatedImage> face = button.shownFace();
    const std::shared_ptr<ZinqImage> background = button.backgroundElement();
    const std::shared_ptr<ZinqText> title = button.titleElement();
    if (button.contentChild() || !face || !background || !title)
        return;
    const auto faceView = background->contentView();
    const auto text = std::dynamic_pointer_cast<JovTextView>(title->contentView());
    if (!faceView || faceView->isHiddenOrHasHiddenAncestor() || !text || text->isHiddenOrHasHiddenAncestor() ||
        text->attributedString().string().empty())
        return;
    const mac::Rect faceRect = faceView->frameInWindow();
    const float picture = std::floor(face->frameSize().width);
    // The nine-grid keeps floor(w / 2) columns on the left and the rest but the middle one on the right; a face
    // narrower than its picture is drawn whole, scaled, and its ends shrink with it.
    float left = std::floor(picture / 2), right = std::max(0.0f, picture - 1 - left);
    if (faceRect.size.width < picture) {
        const float scale = picture > 0 ? faceRect.size.width / picture : 0;
        left *= scale;
        right *= scale;
    }
    const mac::Rect room = mac::Rect::make(faceRect.origin.x + left, faceRect.origin.y,
                                           std::max(0.0f, faceRect.size.width - left - right), faceRect.size.height);
    const mac::Rect drawn = drawnTextRect(*text);
    if (!inside(drawn, room))
        faults.push_back("button " + quoted(text->attributedString().string()) + ": its title, drawn " +
                         describe(drawn) + ", leaves its face's room between the face's ends " + describe(room));
}

// The first text view shown in the tree below the view (the view itself included).
std::shared_ptr<JovTextView> shownTextViewIn(const std::shared_ptr<mac::View>& view) {
    if (!view || view->isHidden())
        return nullptr;
    if (auto text = std::dynamic_pointer_cast<JovTextView>(view))
        return text->attributedString().string().empty() ? nullptr : text;
    for (const std::shared_ptr<mac::View>& child : view->subviews())
        if (auto text = shownTextViewIn(child))
            return text;
    return nullptr;
}

// A check box's or radio button's label laid beside its mark (the matrix): the label's text keeps a gap from the
// mark's frame on the side it lies, so the two never touch.
void checkMarkLabel(const std::shared_ptr<mac::Matrix>& mark, std::vector<std::string>& faults) {
    const std::shared_ptr<mac::View> control = mark->superview();
    if (!control)
        return;
    std::shared_ptr<JovTextView> label;
    for (const std::shared_ptr<mac::View>& child : control->subviews())
        if (child != mark && (label = shownTextViewIn(child)))
            break;
    if (!label)
        return;
    const mac::Rect markRect = mark->frameInWindow();
    const mac::Rect drawn = drawnTextRect(*label);
    const bool labelAfter = drawn.minX() + drawn.size.width / 2 >= markRect.minX() + markRect.size.width / 2;
    const float gap = labelAfter ? drawn.minX() - markRect.maxX() : markRect.minX() - drawn.maxX();
    if (gap + kSlack < kLayoutMarkLabelGap)
        faults.push_back("the label " + quoted(label->attributedString().string()) + " lies " +
                         std::to_string(static_cast<int>(std::lround(gap))) + " from its mark " + describe(markRect) +
                         ", less than " + std::to_string(static_cast<int>(kLayoutMarkLabelGap)));
}

void checkView(const std::shared_ptr<mac::View>& view, const mac::Rect& content, bool scrolled,
               std::vector<std::string>& faults) {
    if (!view || view->isHidden())
        return;
    const mac::Rect frame = view->frameInWindow();
    const bool empty = view->frame().size.width <= 0 || view->frame().size.height <= 0;
    if (const auto control = std::dynamic_pointer_cast<JovControlView>(view)) {
        if (const auto button = std::dynamic_pointer_cast<ZinqButton>(control->eventTarget()))
            checkButtonTitle(*button, faults);
    }
    if (const auto text = std::dynamic_pointer_cast<JovTextView>(view)) {
        const std::string shown = text->attributedString().string();
        if (!shown.empty()) {
            const mac::Size needed = text->textSizeForWidth(view->bounds().size.width);
            if (!fits(needed, view->bounds().size))
                faults.push_back("text " + quoted(shown) + " needs " + sizeText(needed) + " in its frame " +
                                 describe(frame));
            const std::size_t lines = text->layout().numberOfLines();
            if (lines > 0 && needed.height + needed.height / static_cast<float>(lines) <= view->bounds().size.height)
                faults.push_back("text " + quoted(shown) + " takes " + std::to_string(lines) + " lines, " +
                                 sizeText(needed) + ", and leaves empty lines in its frame " + describe(frame));
        }
    } else if (const auto matrix = std::dynamic_pointer_cast<mac::Matrix>(view)) {
        checkMarkLabel(matrix, faults);
        if (mac::ButtonCell* cell = matrix->cellAtRow(0, 0); cell && !cell->attributedTitle().string().empty()) {
            // The mark and the title on one line, as the cell draws them.
            const mac::Size title = mac::Backend::current().sizeOfText(cell->attributedTitle(), 0);
            const mac::Size mark = cell->image() ? cell->image()->size()
                                                 : mac::Size{mac::ButtonCell::kMarkSize, mac::ButtonCell::kMarkSize};
            const mac::Size needed{mark.width + mac::ButtonCell::kImageTitleSpacing + title.width,
                                   std::max(mark.height, title.height)};
            if (!fits(needed, view->bounds().size))
                faults.push_back("button " + quoted(cell->attributedTitle().string()) + " needs " + sizeText(needed) +
                                 " in its frame " + describe(frame));
        }
    }
    if (!scrolled && !empty && !inside(frame, content))
        faults.push_back(std::string("a view ") + describe(frame) + " leaves the window's content " +
                         describe(content));
    const bool clips = scrolled || std::dynamic_pointer_cast<mac::ClipView>(view) != nullptr;
    for (const std::shared_ptr<mac::View>& child : view->subviews())
        checkView(child, content, clips, faults);
}

} // namespace

std::vector<std::string> checkWindowLayout(const std::shared_ptr<mac::Window>& window) {
    std::vector<std::string> faults;
    if (!window || !window->contentView())
        return faults;
    const std::shared_ptr<mac::View> contentView = window->contentView();
    if (window->frame().size.width > kLayoutScreenWidth + kSlack ||
        window->frame().size.height > kLayoutScreenHeight + kSlack)
        faults.push_back("the window " + sizeText(window->frame().size) +
                         " is larger than the screen's visible frame " +
                         sizeText({kLayoutScreenWidth, kLayoutScreenHeight}));
    checkView(contentView, contentView->frameInWindow(), false, faults);
    if (const std::shared_ptr<mac::Window> sheet = window->attachedSheet()) {
        for (std::string& fault : checkWindowLayout(sheet))
            faults.push_back("sheet: " + fault);
        if (sheet->frame().size.width > window->frame().size.width + kSlack ||
            sheet->frame().size.height > window->frame().size.height + kSlack)
            faults.push_back("sheet: " + describe(sheet->frame()) + " is larger than its window " +
                             describe(window->frame()));
    }
    return faults;
}
