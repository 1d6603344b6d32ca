/*
 * Shows one element of a live tree in a window docked beside the observed window, and lets its
 * properties be edited. The element is picked by moving the pointer while inspecting or by
 * clicking an ancestor or child row; both ways end in setInspectedElement, which outlines the
 * element's view and has updateElement refill data_. The tables read their rows from data_ through
 * their sources, so data_ must be refilled before updateViews measures and redraws them. Callbacks
 * for windows, layouts and the mouse hold the inspector by plain pointer, and the destructor takes
 * them back.
 */
#include "zinq/inspector/ZinqInspector.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "mac/appkit/AttributedTextView.h"
#include "mac/appkit/Box.h"
#include "mac/appkit/Button.h"
#include "mac/appkit/ScrollView.h"
#include "mac/appkit/TableView.h"
#include "mac/appkit/View.h"
#include "mac/appkit/Window.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/util/ZinqAssertion.h"

namespace {

// The format must consume exactly two doubles. Text beyond 127 characters is cut off by snprintf
// instead of overrunning the buffer.
std::string inspectorFormat(const char* format, double a, double b) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string inspectorFrameText(mac::Rect frame) {
    return inspectorFormat("%0.2f, %0.2f", frame.origin.x, frame.origin.y) + "  [" +
           inspectorFormat("%0.2f, %0.2f", frame.size.width, frame.size.height) + "]";
}

// Whether a point of the window's content lies inside the view's bounds.
bool inspectorViewContains(const mac::View& view, mac::Point windowPoint) {
    const mac::Point inside = view.convertPointFromWindow(windowPoint);
    const mac::Rect bounds = view.bounds();
    // The lower edges count as inside and the upper ones do not, so two views that share an edge
    // never both claim a point on it: with bounds from 0 to 100, x = 0 is inside and x = 100 is
    // outside.
    return inside.x >= bounds.minX() && inside.x < bounds.maxX() && inside.y >= bounds.minY() &&
           inside.y < bounds.maxY();
}

// The number in front keeps the keys of data_ distinct when several ancestors or children have the
// same element name, and it makes compareNatural order the rows by level.
std::string inspectorLevelName(std::size_t level, const std::string& elementName) {
    return std::to_string(level) + " - " + elementName;
}

// One section's table data, asked of the inspector.
class InspectorTableSource : public mac::TableViewDataSource {
public:
    InspectorTableSource(ZinqInspector& inspector, ZinqInspector::Section section)
        : inspector_(inspector), section_(section) {}
    std::size_t numberOfRowsInTableView(mac::TableView&) override { return inspector_.numberOfRows(section_); }
    std::string objectValue(mac::TableView&, const std::string& column, std::size_t row) override {
        // Column titles arrive as text; one other than "Name" is answered with the value, so this
        // string must match the title given to addColumn in the constructor.
        return inspector_.objectValue(
            section_, column == "Name" ? ZinqInspector::Column::Name : ZinqInspector::Column::Value, row);
    }
    // The edit changes only the stored data and the element; the relayout that follows makes the
    // tables show it.
    void setObjectValue(mac::TableView&, const std::string&, std::size_t row, const std::string& text) override {
        inspector_.setObjectValue(section_, row, text);
        inspector_.updateViews();
    }
    void selectionDidChange(mac::TableView&, std::size_t row) override {
        // Only these two sections list elements that can be moved to. Selecting a coordinate or
        // property row leaves the inspected element alone.
        if (section_ == ZinqInspector::Section::Identifiers || section_ == ZinqInspector::Section::Children)
            inspector_.selectRow(section_, row);
    }

private:
    ZinqInspector& inspector_; // the inspector owns its sources
    ZinqInspector::Section section_;
};

constexpr float kInspectorHeaderHeight = 15.0f;
constexpr float kInspectorButtonHeight = 25.0f;
// Width of the Name column; updateViews gives the Value column whatever remains.
constexpr float kInspectorNameWidth = 85.0f;
constexpr float kInspectorShowAllWidth = 100.0f;

mac::Font inspectorFont(double size) {
    return mac::Font::fontWithName("Helvetica", size).value_or(mac::Font::systemFontOfSize(size));
}

// The registered roots (main thread only).
std::vector<std::weak_ptr<ZinqElement>>& inspectorRoots() {
    // Built on the first call, so roots may be registered from other static initialisers without
    // depending on their order. The weak pointers keep no tree alive.
    static std::vector<std::weak_ptr<ZinqElement>> roots;
    return roots;
}

} // namespace

// The window is attached before the root is set, so the inspector is already docked when the first
// data is laid out. The inspector lives only as long as the returned pointer is held.
std::shared_ptr<ZinqInspector> ZinqInspector::inspectorWithZinq(const std::shared_ptr<ZinqElement>& root,
                                                                const std::shared_ptr<mac::Window>& mainWindow) {
    auto inspector = std::make_shared<ZinqInspector>();
    inspector->attachTo(mainWindow);
    inspector->setZinq(root);
    return inspector;
}

ZinqInspector::ZinqInspector()
    : window_(mac::Window::create(mac::Rect{{100, 100}, {300, 600}}, mac::kTitledWindowMask | mac::kResizableWindowMask,
                                  mac::BackingStoreType::Buffered, false)) {
    window_->setTitle("Observing element");
    scrollView_ = std::make_shared<mac::ScrollView>(mac::Rect{{}, window_->frame().size});
    scrollView_->setHasVerticalScroller(true);
    scrollView_->setLineScroll(15);
    documentView_ = std::make_shared<mac::View>(mac::Rect{{}, window_->frame().size});
    scrollView_->setDocumentView(documentView_);
    // The titles stand in the order of the Section values, because the index i is cast to a
    // Section below and Section values index headers_ and tables_. A new section needs an entry
    // here and a larger count in both the loop below and those in updateViews.
    const char* titles[] = {"Identifiers", "Children", "Coordinates", "Properties"};
    for (int i = 0; i < 4; ++i) {
        headers_[i] = std::make_shared<mac::AttributedTextView>();
        headers_[i]->setBackgroundColor(mac::Color::colorWithCalibratedRed(72 / 255.0, 138 / 255.0, 199 / 255.0));
        mac::TextAttributes attributes;
        attributes.font = inspectorFont(12);
        attributes.foregroundColor = mac::Color::whiteColor();
        headers_[i]->setAttributedString(mac::AttributedString(titles[i], attributes));
        tables_[i] = std::make_shared<mac::TableView>();
        tables_[i]->addColumn({"Name", kInspectorNameWidth, false});
        // The last field is true for the Properties table alone, matching setObjectValue, which
        // refuses text for the other sections.
        tables_[i]->addColumn({"Value", 100.0f, i == static_cast<int>(Section::Properties)});
        auto source = std::make_shared<InspectorTableSource>(*this, static_cast<Section>(i));
        tables_[i]->setDataSource(source);
        // Keeps each source alive as long as the inspector, whatever hold the table has on it.
        tableSources_.push_back(source);
        documentView_->addSubview(headers_[i]);
        documentView_->addSubview(tables_[i]);
    }
    // The owner of the buttons is the inspector, so their actions may reach it by a plain pointer.
    showAllButton_ = std::make_shared<mac::Button>(mac::Rect{{}, {kInspectorShowAllWidth, 20}});
    showAllButton_->setButtonType(mac::ButtonType::Switch);
    showAllButton_->setTitle("Display All");
    showAllButton_->setFont(inspectorFont(10));
    // The switch changes which names rowNames returns for Properties, so the row count and the
    // whole layout must be worked out again.
    showAllButton_->setAction([this](mac::Control&) { updateElement(); });
    headers_[static_cast<int>(Section::Properties)]->addSubview(showAllButton_);
    inspectButton_ = std::make_shared<mac::Button>(mac::Rect{{}, {300, kInspectorButtonHeight}});
    inspectButton_->setButtonType(mac::ButtonType::PushOnPushOff);
    inspectButton_->setTitle("Inspect");
    inspectButton_->setAction([this](mac::Control&) { toggleInspecting(); });
    documentView_->addSubview(inspectButton_);
    window_->setContentView(scrollView_);
    window_->makeKeyAndOrderFront();
    // Both buttons, all headers and all tables must exist by now, since updateViews sets the frame
    // of each one.
    updateViews();
    window_->setAcceptsMouseMovedEvents(true);
    // The inspector's window is the key window while it inspects: the pointer's moves over every window reach it,
    // in its own coordinates.
    mouseMonitor_ =
        mac::Window::addLocalMonitor(mac::kMouseMovedMask, [this](mac::Window& window, const mac::Event& event) {
            if (!inspecting_)
                return;
            // Window coordinates are turned into screen coordinates and then into the inspector's
            // own. With the observed window at screen x 100 and the inspector at 600, a move at x
            // 50 arrives as 50 + 100 - 600 = -450; mouseMoved reverses this.
            const mac::Rect own = window_->frame();
            mouseMoved(mac::Point{event.location.x + window.frame().minX() - own.minX(),
                                  event.location.y + window.frame().minY() - own.minY()});
        });
}

// The monitor and the observers call into this object by plain pointer, so they must be removed
// before its members go away.
ZinqInspector::~ZinqInspector() {
    mac::Window::removeLocalMonitor(mouseMonitor_);
    for (const mac::ObserverToken token : observers_)
        mac::NotificationCenter::defaultCenter().removeObserver(token);
    // The box outlines for this inspector only.
    if (fakeBorder_)
        fakeBorder_->removeFromSuperview();
}

void ZinqInspector::addZinq(const std::shared_ptr<ZinqElement>& root) {
    if (!root)
        return;
    // A root is registered once, however often it is added, so zinqEnumerator returns no
    // duplicates.
    for (const std::weak_ptr<ZinqElement>& known : inspectorRoots()) {
        if (known.lock() == root)
            return;
    }
    inspectorRoots().push_back(root);
}

void ZinqInspector::removeZinq(const std::shared_ptr<ZinqElement>& root) {
    auto& roots = inspectorRoots();
    // Also sweeps out entries whose tree is gone; with a null root, that is all it does.
    roots.erase(std::remove_if(roots.begin(), roots.end(),
                               [&root](const std::weak_ptr<ZinqElement>& known) {
                                   const std::shared_ptr<ZinqElement> held = known.lock();
                                   return !held || held == root;
                               }),
                roots.end());
}

std::vector<std::shared_ptr<ZinqElement>> ZinqInspector::zinqEnumerator() {
    std::vector<std::shared_ptr<ZinqElement>> live;
    // Expired entries are skipped but stay in the list until the next removeZinq. The returned
    // pointers keep the roots alive while the caller walks them.
    for (const std::weak_ptr<ZinqElement>& known : inspectorRoots()) {
        if (std::shared_ptr<ZinqElement> root = known.lock())
            live.push_back(std::move(root));
    }
    return live;
}

void ZinqInspector::setZinq(const std::shared_ptr<ZinqElement>& root) {
    root_ = root;
    attachedRoot_.reset();
    // Clears what belongs to the former tree. When nothing was inspected this returns early, so
    // updateElement is called separately to refresh the window in that case too.
    setInspectedElement(nullptr);
    updateElement();
}

void ZinqInspector::attachTo(const std::shared_ptr<mac::Window>& mainWindow) {
    mainWindow_ = mainWindow;
    // The raw pointers serve only to compare identities with the window named in a notification;
    // the callbacks never dereference them.
    const mac::Window* mainRaw = mainWindow.get();
    const mac::Window* ownRaw = window_.get();
    std::weak_ptr<ZinqInspector> weakSelf = weak_from_this();
    auto& center = mac::NotificationCenter::defaultCenter();
    const auto windowOf = [](const mac::Notification& notification) {
        // The pointer form of any_cast gives null for an object of another type instead of
        // throwing.
        const auto* const* window = std::any_cast<const mac::Window*>(&notification.object);
        return window ? *window : nullptr;
    };
    // Either window moved or resized: the inspector docks again (the observer runs on the main thread only).
    for (const char* name : {mac::kWindowDidMoveNotification, mac::kWindowDidResizeNotification}) {
        observers_.push_back(center.addObserver(
            name,
            [this, mainRaw, ownRaw, windowOf](const mac::Notification& notification) {
                const mac::Window* window = windowOf(notification);
                if (window == mainRaw || window == ownRaw)
                    updatePosition();
            },
            this));
    }
    // Any full layout may have moved the inspected element's view.
    observers_.push_back(center.addObserver(
        kZinqLayoutDidUpdateNotification, [this](const mac::Notification&) { layoutDidUpdate(); }, this));
    // The inspector has nothing to dock to once the observed window closes, so it closes as well.
    // The closing of other windows is ignored.
    observers_.push_back(center.addObserver(
        mac::kWindowWillCloseNotification,
        [this, mainRaw, windowOf](const mac::Notification& notification) {
            if (windowOf(notification) == mainRaw)
                window_->close();
        },
        this));
    updatePosition();
}

void ZinqInspector::toggleInspecting() {
    inspecting_ = !inspecting_;
    window_->setTitle(inspecting_ ? "Inspecting Under Cursor" : "Observing element");
    window_->makeKeyAndOrderFront();
    // Set explicitly so that the button agrees with inspecting_ even when the switch did not come
    // from a click on it.
    inspectButton_->setState(inspecting_ ? mac::kOnState : mac::kOffState);
}

bool ZinqInspector::displaysAll() const {
    return showAllButton_->state() == mac::kOnState;
}

void ZinqInspector::setDisplaysAll(bool displayAll) {
    showAllButton_->setState(displayAll ? mac::kOnState : mac::kOffState);
    updateElement();
}

void ZinqInspector::setInspectedElement(const std::shared_ptr<ZinqElement>& element) {
    // Pointer moves within one element arrive here again and again; stopping early spares
    // rebuilding all four tables for each. A caller that needs a refresh for the same element must
    // call updateElement itself.
    if (element == element_)
        return;
    element_ = element;
    setBorderAroundElement(element);
    updateElement();
}

void ZinqInspector::setBorderAroundElement(const std::shared_ptr<ZinqElement>& element) {
    // Each step passes null on, so a null element, one of another type, one without a view and a
    // view outside a window all end with the outline hidden.
    const auto base = std::dynamic_pointer_cast<ZinqBaseElement>(element);
    const std::shared_ptr<mac::View> view = base ? base->outermostView() : nullptr;
    const std::shared_ptr<mac::Window> window = view ? view->window() : nullptr;
    const std::shared_ptr<mac::View> content = window ? window->contentView() : nullptr;
    if (!content) {
        // Nothing to outline (no element, or one without a view in a window).
        if (fakeBorder_)
            fakeBorder_->setHidden(true);
        return;
    }
    const mac::Size size = view->frame().size;
    const mac::Point origin = view->frameInWindow().origin;
    // The outline leaves 3 points to the left and below, 4 to the right and 14 above: a view of
    // 100 by 30 at 10, 20 gets a box of 107 by 47 at 7, 17.
    const mac::Rect frame{{origin.x - 3, origin.y - 3}, {size.width + 7, size.height + 17}};
    // The box is a subview of one window's content, so an element in another window, such as a
    // sheet, needs a new box there; the old one is removed first so that it doesn't stay behind.
    if (!fakeBorder_ || fakeBorder_->window() != window) {
        if (fakeBorder_)
            fakeBorder_->removeFromSuperview();
        fakeBorder_ = std::make_shared<mac::Box>(frame);
        content->addSubview(fakeBorder_);
    }
    fakeBorder_->setHidden(false);
    fakeBorder_->setTitle(element->elementName());
    fakeBorder_->setFrame(frame);
}

void ZinqInspector::layoutDidUpdate() {
    if (!element_)
        return;
    // Counted before the refill to notice a view that appeared or vanished: the section has two
    // rows with a view and none without. A changed count shifts the sections below and needs a
    // full layout; otherwise new numbers in the same rows only need a redraw.
    const std::size_t rowsBefore = numberOfRows(Section::Coordinates);
    updateCoordinates();
    setBorderAroundElement(element_);
    if (numberOfRows(Section::Coordinates) != rowsBefore)
        updateViews();
    else
        tables_[static_cast<int>(Section::Coordinates)]->setNeedsDisplay(true);
}

const std::vector<std::string>& ZinqInspector::allProperties() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
// Each entry of the included table expands to one append of its name, leaving out CaretPosition.
// Entries marked ZINQ_TYPED_ONLY expand to nothing and so are not listed. The list is built once,
// on the first call.
#define ZINQ_PROPERTY(name, type)                                                                                      \
    if (std::string_view(#name) != ZinqPropertyName::CaretPosition)                                                    \
        all.emplace_back(#name);
#define ZINQ_TYPED_ONLY(name, type)
#include "zinq/properties/ZinqPropertyTable.inc"
#undef ZINQ_TYPED_ONLY
#undef ZINQ_PROPERTY
        std::sort(all.begin(), all.end());
        return all;
    }();
    return names;
}

// Orders text without regard to case and with digit runs taken as numbers, returning -1, 0 or 1.
// "2 - Row" comes before "10 - Row", because the run "2" is shorter than "10". Digits are compared
// as text, so a long run can't overflow.
int ZinqInspector::compareNatural(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (std::isdigit(ca) && std::isdigit(cb)) {
            // Runs of digits compare by value: without leading zeros, the longer is larger.
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            std::string_view na(a.data() + i, ei - i), nb(b.data() + j, ej - j);
            // One digit is always kept, so "000" becomes "0" and still compares as a number.
            while (na.size() > 1 && na.front() == '0')
                na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0')
                nb.remove_prefix(1);
            if (na.size() != nb.size())
                return na.size() < nb.size() ? -1 : 1;
            // Runs of equal length without leading zeros order the same as text and as numbers.
            if (const int order = na.compare(nb))
                return order < 0 ? -1 : 1;
            // Equal values may differ in length, as "007" and "7" do, so each index jumps to the
            // end of its own run.
            i = ei;
            j = ej;
            continue;
        }
        const int la = std::tolower(ca), lb = std::tolower(cb);
        if (la != lb)
            return la < lb ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up and all before was equal, so the one with characters left is the larger.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

std::string ZinqInspector::headerText(Section section) const {
    switch (section) {
    case Section::Identifiers:
        return identifiersHeader_;
    case Section::Children:
        return "Children";
    case Section::Coordinates:
        return "Coordinates";
    case Section::Properties:
        return "Properties";
    }
    return {};
}

std::vector<std::string> ZinqInspector::rowNames(Section section) const {
    std::vector<std::string> names;
    // With Display All on, the names come from the full property list, whether or not the element
    // has loaded them; objectValue then gives an empty text for those missing from data_.
    if (section == Section::Properties && displaysAll()) {
        names = allProperties();
    } else if (const auto found = data_.find(section); found != data_.end()) {
        for (const auto& [name, value] : found->second)
            names.push_back(name);
    }
    // This order defines what a row number means. Drawing, editing and selection all depend on it,
    // so they must get their names here. The stable sort leaves names that compare equal, such as
    // those differing only in case, in their incoming order.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return compareNatural(a, b) < 0; });
    return names;
}

std::size_t ZinqInspector::numberOfRows(Section section) const {
    return rowNames(section).size();
}

std::string ZinqInspector::objectValue(Section section, Column column, std::size_t row) const {
    const std::vector<std::string> names = rowNames(section);
    // A row beyond the end, for instance one asked for after the data shrank, gives an empty text.
    if (row >= names.size())
        return {};
    if (column == Column::Name)
        return names[row];
    const auto found = data_.find(section);
    if (found == data_.end())
        return {};
    const auto value = found->second.find(names[row]);
    return value == found->second.end() ? std::string() : value->second;
}

void ZinqInspector::setObjectValue(Section section, std::size_t row, const std::string& text) {
    if (section != Section::Properties) {
        ZINQ_ASSERTION_FAILURE("ZinqInspector",
                               "tableView:setObjectValue:forTableColumn:row:", "Can only edit properties!");
        return;
    }
    if (!element_) {
        ZINQ_ASSERTION_FAILURE("ZinqInspector",
                               "tableView:setObjectValue:forTableColumn:row:", "Editing a nil element");
        return;
    }
    const std::vector<std::string> names = rowNames(section);
    if (row >= names.size())
        return;
    // The row is resolved to a name before the element is changed, since the change may cause a
    // layout or other updates.
    element_->setValueForProperty(text, names[row]);
    // Stores the text as typed, so the table shows it without reading the element again. The next
    // updateLoadedProperties replaces it with the element's own description of the value.
    data_[section][names[row]] = text;
}

void ZinqInspector::selectRow(Section section, std::size_t row) {
    if (!element_)
        return;
    std::shared_ptr<ZinqElement> next;
    if (section == Section::Identifiers) {
        next = element_;
        // Row 0 is the direct parent, row 1 the grandparent, hence row + 1 steps. If the tree ends
        // sooner, next becomes null and the inspected element stays as it was.
        for (std::size_t step = 0; next && step <= row; ++step)
            next = next->parent();
    } else if (section == Section::Children) {
        const std::vector<std::shared_ptr<ZinqElement>> children = element_->children();
        // Rows are numbered from 1 in child order and sorted by that number, so the row index is
        // also the child's index.
        if (row < children.size())
            next = children[row];
    }
    if (next)
        setInspectedElement(next);
    updateElement();
}

// Refills the three parts of data_ first and lays out last, because the table heights depend on
// the new row counts.
void ZinqInspector::updateElement() {
    updateIdentifiers();
    updateCoordinates();
    updateLoadedProperties();
    updateViews();
}

void ZinqInspector::updateViews() {
    if (!scrollView_)
        return;
    // How far down the document the window shows, kept across the new layout as a flipped document keeps it.
    const std::shared_ptr<mac::ClipView> clip = scrollView_->contentView();
    // Must be read before any frame changes below. In an unflipped document the top is the largest
    // y, so the distance is measured down from there.
    const float shownFromTop = documentView_->frame().size.height - clip->documentVisibleRect().maxY();
    scrollView_->setFrame(mac::Rect{{}, window_->frame().size});
    scrollView_->tile();
    const float width = scrollView_->contentSize().width;
    // Top to bottom below the room of the Inspect button, then turned over into the unflipped document.
    float height = kInspectorButtonHeight;
    for (int i = 0; i < 4; ++i) {
        tables_[i]->columns()[1].width = std::max(0.0f, width - kInspectorNameWidth);
        tables_[i]->sizeToFit();
        // First pass: fit each table to its rows and add up the total height, which the second
        // pass needs because it places everything from the top edge down.
        height += kInspectorHeaderHeight + tables_[i]->frame().size.height;
    }
    // A document shorter than the window would sit at the bottom of the unflipped clip view: the sections start
    // at the window's top edge whatever their height.
    height = std::max(height, scrollView_->contentSize().height);
    documentView_->setFrameSize(mac::Size{width, height});
    inspectButton_->setFrame(mac::Rect{{0, height - kInspectorButtonHeight}, {width, kInspectorButtonHeight}});
    float top = kInspectorButtonHeight;
    for (int i = 0; i < 4; ++i) {
        // With a height of 600, the first header lies at y 600 - 25 - 15 = 560, and a first table
        // 20 high below it at 600 - 40 - 20 = 540.
        headers_[i]->setFrame(mac::Rect{{0, height - top - kInspectorHeaderHeight}, {width, kInspectorHeaderHeight}});
        top += kInspectorHeaderHeight;
        const float tableHeight = tables_[i]->frame().size.height;
        tables_[i]->setFrame(mac::Rect{{0, height - top - tableHeight}, {width, tableHeight}});
        tables_[i]->setNeedsDisplay(true);
        top += tableHeight;
    }
    // At the right end of the Properties header.
    const mac::Size header = headers_[static_cast<int>(Section::Properties)]->frame().size;
    showAllButton_->setFrame(
        mac::Rect{{header.width - kInspectorShowAllWidth, 0}, {kInspectorShowAllWidth, header.height}});
    mac::TextAttributes attributes;
    attributes.font = inspectorFont(12);
    attributes.foregroundColor = mac::Color::whiteColor();
    const int identifiers = static_cast<int>(Section::Identifiers);
    headers_[identifiers]->setAttributedString(mac::AttributedString(
        identifiersHeader_.empty() ? std::string("Identifiers") : identifiersHeader_, attributes));
    headers_[identifiers]->setBackgroundColor(
        element_ ? mac::Color::blackColor() : mac::Color::colorWithCalibratedRed(72 / 255.0, 138 / 255.0, 199 / 255.0));
    // Restores the distance from the top: if 50 points were scrolled past and the document is now
    // 1000 high in a clip of 600, the new origin is 1000 - 600 - 50 = 350.
    clip->scrollToPoint(mac::Point{0, height - clip->frame().size.height - shownFromTop});
    // Tab walks the buttons and headers from the top.
    window_->recalculateKeyViewLoop();
    window_->noteChange();
}

void ZinqInspector::updateIdentifiers() {
    auto& identifiers = data_[Section::Identifiers];
    auto& children = data_[Section::Children];
    // Cleared before the check, so that without an inspected element the sections and the header
    // end up empty.
    identifiers.clear();
    children.clear();
    identifiersHeader_.clear();
    if (!element_)
        return;
    identifiersHeader_ = "(";
    identifiersHeader_.append(element_->elementName()).append(") ").append(element_->elementId());
    std::size_t level = 1;
    // Level 1 is the direct parent and the numbers grow towards the root, the order selectRow
    // counts in.
    for (std::shared_ptr<ZinqElement> ancestor = element_->parent(); ancestor; ancestor = ancestor->parent())
        identifiers[inspectorLevelName(level++, ancestor->elementName())] = ancestor->elementId();
    std::size_t number = 1;
    for (const std::shared_ptr<ZinqElement>& child : element_->children())
        children[inspectorLevelName(number++, child->elementName())] = child->elementId();
}

void ZinqInspector::updateCoordinates() {
    auto& coordinates = data_[Section::Coordinates];
    coordinates.clear();
    // The views as the last layout left them: asking for a view could start a layout of its own.
    const auto base = std::dynamic_pointer_cast<ZinqBaseElement>(element_);
    const std::shared_ptr<mac::View> view = base ? base->outermostView() : nullptr;
    if (!view)
        return;
    coordinates["Content Local"] = inspectorFrameText(view->frame());
    const mac::Rect inWindow = view->frameInWindow();
    coordinates["Content Window"] = inspectorFormat("%0.2f, %0.2f", inWindow.origin.x, inWindow.origin.y);
}

void ZinqInspector::updateLoadedProperties() {
    auto& properties = data_[Section::Properties];
    properties.clear();
    if (!element_)
        return;
    for (const std::string& name : element_->loadedPropertiesEnumerator()) {
        const std::optional<ZinqPropertyValue> value = element_->valueForProperty(name);
        // A loaded name without a value keeps its row, with an empty text.
        properties[name] = value ? value->description() : std::string();
    }
}

void ZinqInspector::updatePosition() {
    if (!mainWindow_)
        return;
    const mac::Rect main = mainWindow_->frame();
    const mac::Rect docked{{main.maxX(), main.minY()}, {window_->frame().size.width, main.size.height}};
    // Setting the frame can send a move or resize notification for the inspector's own window,
    // which leads back here. By then the frame matches and the cycle ends. A user's drag of the
    // inspector is undone in the same way, though its width is kept.
    if (!(docked == window_->frame())) {
        window_->setFrame(docked);
        updateViews();
    }
    window_->orderFront();
}

// Turns the search to the tree shown in a sheet of the observed window, and back to the main tree
// once the sheet is gone. If no registered root has its view in the sheet, the choice stays as it
// was. mainWindow_ must be set; mouseMoved checks that first.
void ZinqInspector::chooseAttachedRoot() {
    const std::shared_ptr<mac::Window> sheet = mainWindow_->attachedSheet();
    if (sheet && attachedRoot() == root_) {
        for (const std::shared_ptr<ZinqElement>& root : zinqEnumerator()) {
            const auto base = std::dynamic_pointer_cast<ZinqBaseElement>(root);
            const std::shared_ptr<mac::View> view = base ? base->outermostView() : nullptr;
            if (view && view->window() == sheet) {
                attachedRoot_ = root;
                return;
            }
        }
    } else if (!sheet && attachedRoot() != root_) {
        attachedRoot_.reset();
    }
}

void ZinqInspector::mouseMoved(mac::Point locationInInspectorWindow) {
    if (!inspecting_ || !root_ || !mainWindow_)
        return;
    // Into the attached root's window: the difference of the two windows' screen origins.
    const auto pointFor = [&](const std::shared_ptr<ZinqElement>& root) {
        const auto base = std::dynamic_pointer_cast<ZinqBaseElement>(root);
        const std::shared_ptr<mac::View> view = base ? base->outermostView() : nullptr;
        std::shared_ptr<mac::Window> window = view ? view->window() : nullptr;
        if (!window)
            window = mainWindow_;
        // Reverses the shift made by the mouse monitor: an x of -450 with the inspector at 600 and
        // the target window at 100 gives 50 again.
        return mac::Point{locationInInspectorWindow.x + window_->frame().minX() - window->frame().minX(),
                          locationInInspectorWindow.y + window_->frame().minY() - window->frame().minY()};
    };
    if (element_) {
        const auto base = std::dynamic_pointer_cast<ZinqBaseElement>(element_);
        const std::shared_ptr<mac::View> view = base ? base->outermostView() : nullptr;
        if (view && inspectorViewContains(*view, pointFor(attachedRoot()))) {
            // While the pointer stays inside the current element's view, the search starts at its
            // parent, which finds children and siblings without walking the whole tree.
            const std::shared_ptr<ZinqElement> start = element_->parent() ? element_->parent() : element_;
            setInspectedElement(findTopMostElementIn(start, pointFor(attachedRoot())));
            return;
        }
    }
    chooseAttachedRoot();
    const std::shared_ptr<ZinqElement> root = attachedRoot();
    // The point is worked out for the root just chosen, since a sheet has a different origin from
    // the main window. If nothing is hit, null clears the inspection.
    setInspectedElement(findTopMostElementIn(root, pointFor(root)));
}

// Returns the deepest visible element under the point, or null. A hidden or collapsed element, or
// a view that doesn't contain the point, rules out its whole subtree.
std::shared_ptr<ZinqElement> ZinqInspector::findTopMostElementIn(const std::shared_ptr<ZinqElement>& element,
                                                                 mac::Point windowPoint) {
    const auto base = std::dynamic_pointer_cast<ZinqBaseElement>(element);
    if (!base || !base->isVisible() || base->isCollapsed())
        return nullptr;
    const std::shared_ptr<mac::View> view = base->outermostView();
    if (view && !inspectorViewContains(*view, windowPoint))
        return nullptr;
    const std::vector<std::shared_ptr<ZinqElement>> children = element->children();
    // Goes from the last child to the first, because later siblings are drawn over earlier ones
    // and the topmost should win.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (std::shared_ptr<ZinqElement> found = findTopMostElementIn(*it, windowPoint))
            return found;
    }
    // An element without a view lets its children be searched but can't be the result itself, as
    // there would be nothing to outline.
    return view ? element : nullptr;
}
