// Sheets: a window attached to the top of another, which ignores input until the sheet ends.

#include "mac/appkit/Window.h"

namespace mac {

bool Window::beginSheet(const std::shared_ptr<Window>& sheet, std::function<void(Window& sheet)> didEnd) {
    if (!sheet || sheet.get() == this || sheet_ || sheet->sheet_ || sheet->sheetParent_.lock())
        return false;
    sheet_ = sheet;
    sheetDidEnd_ = std::move(didEnd);
    sheet->sheetParent_ = weak_from_this();
    const Size size = sheet->frame().size;
    sheet->setFrame(Rect{{frame_.minX() + (frame_.size.width - size.width) / 2, frame_.maxY() - size.height}, size});
    key_ = false;
    sheet->makeKeyAndOrderFront();
    if (sheetObserver_)
        sheetObserver_(sheet, true);
    return true;
}

void Window::endSheet(Window& sheet) {
    if (sheet_.get() != &sheet)
        return;
    // Held here until the end: when the sheet's own event ends it, Window::sendEvent holds it until then.
    const std::shared_ptr<Window> ended = std::move(sheet_);
    sheet_.reset();
    std::function<void(Window&)> didEnd = std::move(sheetDidEnd_);
    sheetDidEnd_ = nullptr;
    ended->sheetParent_.reset();
    ended->orderOut();
    ended->key_ = false;
    key_ = visible_;
    if (sheetObserver_)
        sheetObserver_(ended, false);
    if (didEnd)
        didEnd(*ended);
}

} // namespace mac
