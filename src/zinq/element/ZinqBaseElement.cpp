/*
 * Keeps the element tree consistent and runs the walks over it: lookup by Id, text, default button
 * and highlight. An element owns its children through children_ and knows its parent only weakly,
 * so insertChild, removeChild and setParent have to change both sides together, and they call one
 * another to do so. Whenever the parent or the defaults set changes, the cached property values
 * are dropped, because they may have come from the old one. Walks that can run other code on the
 * way go over a copy of the child list.
 */
#include "zinq/element/ZinqBaseElement.h"

#include "mac/MainLoop.h"
#include "mac/appkit/Event.h"
#include "mac/appkit/View.h"
#include "mac/appkit/Window.h"
#include "zinq/host/ZinqHost.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/properties/ZinqPropertyParser.h"
#include "zinq/resources/ZinqDefaults.h"
#include "zinq/resources/ZinqObjectCache.h"
#include "zinq/util/ZinqAssertion.h"

#include <algorithm>

ZinqBaseElement::ZinqBaseElement() : layoutCache_(ZinqObjectCache::objectCache()) {}

ZinqBaseElement::~ZinqBaseElement() {
    // Children that someone else still holds must not point at what is left of this element.
    const std::vector<Pointer> children = std::move(children_);
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> base = asBaseElement(child)) {
            base->parent_.reset();
            // The child may have cached values inherited from this element; the next read must
            // look them up without it.
            base->invalidateAllLoadedProperties();
        }
    }
}

std::shared_ptr<ZinqDefaults> ZinqBaseElement::elementDefaults() {
    return ZinqDefaults::defaults();
}

std::string ZinqBaseElement::elementName() const {
    ZINQ_ASSERTION_FAILURE("ZinqBaseElement", "elementName", "FALSE");
    return {};
}

std::shared_ptr<ZinqPropertyParser> ZinqBaseElement::propertyParser() const {
    return propertyParser_ ? propertyParser_ : ZinqPropertyParser::globalParser();
}

void ZinqBaseElement::setPropertyDefaults(std::shared_ptr<ZinqDefaults> defaults) {
    defaults_ = std::move(defaults);
    // Cached answers may come from the former set and would otherwise hide the new one.
    invalidateAllLoadedProperties();
}

// Tree.

ZinqElement::Pointer ZinqBaseElement::parent() const {
    const std::shared_ptr<ZinqElementParent> parent = parent_.lock();
    // The returned pointer shares ownership with the parent's own pointer but points at its
    // element part. A parent that is not a base element is cast instead, which gives null when it
    // is no element at all.
    if (ZinqBaseElement* base = parent ? parent->baseElement() : nullptr)
        return std::shared_ptr<ZinqElement>(parent, base);
    return std::dynamic_pointer_cast<ZinqElement>(parent);
}

void ZinqBaseElement::setParent(const std::shared_ptr<ZinqElementParent>& parent) {
    const std::shared_ptr<ZinqElementParent> current = parent_.lock();
    if (current && current != parent) {
        // The parent takes this element out of its list first and then sets its parent to none, which finds
        // this element gone from the list and stops there.
        current->removeChild(shared_from_this());
    }
    // Only the link to the parent changes here. Putting the element into the new parent's list is
    // left to insertChild, which does so before it calls this.
    parent_ = parent;
    invalidateAllLoadedProperties();
}

ZinqElement::Pointer ZinqBaseElement::root() {
    std::shared_ptr<ZinqBaseElement> current = self();
    while (const std::shared_ptr<ZinqElementParent> parent = current->parent_.lock()) {
        ZinqBaseElement* base = parent->baseElement();
        // A parent that is no base element ends the climb, so the root is the topmost element
        // below it. An element without a parent is its own root.
        if (!base)
            break;
        current = std::shared_ptr<ZinqBaseElement>(parent, base);
    }
    return current;
}

ZinqElement::Pointer ZinqBaseElement::childAtIndex(unsigned index) const {
    if (index >= children_.size())
        return nullptr;
    return children_[index];
}

// Climbs from this element instead of searching down from the other, so the cost is the depth and
// not the size of the tree. An element counts as part of its own subtree. If A holds B, inserting
// A into B is caught because the climb from B reaches A.
bool ZinqBaseElement::isInSubtreeOf(const ZinqBaseElement& element) const {
    for (const ZinqBaseElement* current = this; current; current = current->parentBaseElement()) {
        if (current == &element)
            return true;
    }
    return false;
}

int ZinqBaseElement::insertChild(const Pointer& child, int index) {
    const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
    if (!element) {
        ZINQ_ASSERTION_FAILURE("ZinqBaseElement", "insertChild:index:", "%@ cannot hold a foreign element.",
                               elementName());
        return kZinqElementFull;
    }
    // A tree that contains itself would never be freed, and every walk up or down it would loop.
    if (isInSubtreeOf(*element)) {
        ZINQ_ASSERTION_FAILURE("ZinqBaseElement", "insertChild:index:",
                               "An element cannot become a child of itself or of its own descendant.");
        return kZinqElementFull;
    }
    // A full element refuses every child, its own included, and changes nothing.
    if (children_.size() >= maxChildren())
        return kZinqElementFull;
    // Only an element whose parent is this one is in the list, so only its place is searched for (a child
    // added at the end of a long list costs no walk through it).
    const std::shared_ptr<ZinqElementParent> parent = element->parent_.lock();
    const auto current = parent.get() == static_cast<ZinqElementParent*>(this)
                             ? std::find(children_.begin(), children_.end(), child)
                             : children_.end();
    if (current != children_.end()) {
        // Already a child: only its place changes.
        children_.erase(current);
        // The index applies to the list without the child. Moving A to index 2 in [A, B, C] leaves
        // [B, C] and then gives [B, C, A]; index 3 is clamped to 2 and a negative one to 0. The
        // parent stays the same, so no cached value needs dropping.
        const auto position =
            std::clamp<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), 0, children_.size());
        children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(position), child);
        return kZinqChildAdded;
    }
    // A bad index is reported, but the child is still added, at the end.
    if (index < 0 || static_cast<std::size_t>(index) > children_.size()) {
        ZINQ_ASSERTION_FAILURE("ZinqBaseElement", "insertChild:index:", "Index %d is beyond the %d children.", index,
                               childCount());
        index = childCount();
    }
    children_.insert(children_.begin() + index, child);
    // Also takes the child out of a former parent, whose removeChild detaches its views and clears
    // the old link before the new one is stored.
    element->setParent(self());
    // An element flagged as holding bindings must have flagged ancestors, or a walk looking for
    // changed bindings could pass the new subtree by.
    if (element->bindingsBelow_)
        noteBindingsBelow();
    return kZinqChildAdded;
}

int ZinqBaseElement::addChild(const Pointer& child) {
    const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
    // The character element itself is not kept: its text is read once, now, and later changes to
    // it do not reach this element. The child limit plays no part on this path.
    if (element && element->isCharacterElement() && !wantsCharacterElementsAsChildren()) {
        addText(element->text());
        return kZinqChildAdded;
    }
    return insertChild(child, childCount());
}

void ZinqBaseElement::removeChild(const Pointer& child) {
    const auto found = std::find(children_.begin(), children_.end(), child);
    if (found == children_.end())
        return;
    // Whoever removed the child while handling an event may still use it until the event is over.
    mac::MainLoop::deferRelease(child);
    const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
    if (element)
        element->removeViewFromParent();
    // Must precede setParent(nullptr). The child still names this element as its parent then, so
    // setParent calls removeChild again, and only the missing entry ends that recursion.
    children_.erase(found);
    if (element)
        element->setParent(nullptr);
}

void ZinqBaseElement::removeAllChildren() {
    // A copy, because each removeChild erases from children_.
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children)
        removeChild(child);
}

// Lookup by Id.

ZinqElement::Pointer ZinqBaseElement::findElementWithId(std::string_view elementId) {
    // The walk starts at this element; the root is passed along only because its memo holds the
    // answers.
    return findElementWithId(elementId, INT_MAX, root());
}

ZinqElement::Pointer ZinqBaseElement::findElementWithId(std::string_view elementId, int maxDepth,
                                                        const Pointer& rootElement) {
    // Every step of one search uses the root's memo, or the element's own when no root is given.
    // Entries are weak, so the memo keeps no element alive. A failed search is not recorded and
    // walks again next time.
    ZinqElementIdMemo& memo = rootElement ? rootElement->findElementWithIdMemoize() : findElementWithIdMemoize_;
    if (const auto found = memo.find(elementId); found != memo.end()) {
        if (Pointer element = found->second.lock())
            return element;
        // The memoised element is gone; search again.
        memo.erase(found);
    }
    const std::optional<ZinqPropertyValue> ownId = propertyWithName(ZinqPropertyName::Id);
    if (ownId && ownId->isString() && ownId->string() == elementId) {
        memo.insert_or_assign(std::string(elementId), weak_from_this());
        return shared_from_this();
    }
    // The depth counts levels below this element: 0 tests only its own Id, 1 its children's too.
    if (maxDepth <= 0)
        return nullptr;
    // A snapshot: a property read below may run code that changes the list.
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (Pointer found = child->findElementWithId(elementId, maxDepth - 1, rootElement))
            return found;
    }
    return nullptr;
}

// Each Id is searched for from the element found for the one before it, and the first miss ends
// the whole lookup. An empty path finds nothing rather than this element.
ZinqElement::Pointer ZinqBaseElement::findElementWithIdPath(const std::vector<std::string>& idPath) {
    if (idPath.empty())
        return nullptr;
    Pointer current = shared_from_this();
    for (const std::string& elementId : idPath) {
        current = current->findElementWithId(elementId);
        if (!current)
            return nullptr;
    }
    return current;
}

bool ZinqBaseElement::hasId(std::string_view elementId) {
    return stringPropertyWithName(ZinqPropertyName::Id) == elementId;
}

std::string ZinqBaseElement::elementId() {
    return stringPropertyWithName(ZinqPropertyName::Id);
}

std::optional<std::string> ZinqBaseElement::parentId() {
    const std::shared_ptr<ZinqElementParent> parent = parent_.lock();
    if (!parent)
        return std::nullopt;
    // Global defaults are left out, so a parent without an Id of its own gives none.
    const std::optional<ZinqPropertyValue> value = parent->propertyWithName(ZinqPropertyName::Id, false);
    if (!value)
        return std::nullopt;
    return value->isString() ? value->string() : value->description();
}

// Text.

std::string ZinqBaseElement::text() {
    const std::optional<ZinqPropertyValue> value = propertyWithName(ZinqPropertyName::Text);
    // An empty or non-string Text value does not count, and the gathered character data is used
    // instead.
    if (value && value->isString() && !value->string().empty())
        return value->string();
    return text_.value_or(std::string());
}

// text_ stays unset until the first piece arrives, which lets gatheredText() tell "no text" from
// "empty text".
void ZinqBaseElement::addText(std::string_view text) {
    if (text_)
        text_->append(text);
    else
        text_.emplace(text);
}

// Replaces everything gathered so far; a non-empty Text property still wins in text().
void ZinqBaseElement::setText(std::string_view text) {
    text_.emplace(text);
}

// Default button and highlight.

ZinqElement::Pointer ZinqBaseElement::findDefaultButton() {
    // The element is asked before its children and the children in list order, so the first match
    // from the top is the answer.
    if (boolValueForProperty(ZinqPropertyName::IsDefaultButton))
        return shared_from_this();
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (Pointer found = child->findDefaultButton())
            return found;
    }
    return nullptr;
}

void ZinqBaseElement::clearDefaultButton() {
    // Stores an explicit "false" rather than removing a value: the explicit value is looked up
    // first, so it also overrides a default button set by markup or style.
    setValueForProperty(std::string("false"), ZinqPropertyName::IsDefaultButton);
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->clearDefaultButton();
    }
}

// Sends the window an Enter key press instead of calling a button directly, so the window's own
// key handling decides what happens. Without a view in a window it does nothing.
void ZinqBaseElement::forceDefaultButton() {
    const std::shared_ptr<mac::View> outermost = view();
    const std::shared_ptr<mac::Window> window = outermost ? outermost->window() : nullptr;
    if (!window)
        return;
    const std::string enter(1, mac::kEnterCharacter);
    window->keyDown(mac::Event::keyEventWithType(mac::Event::Type::KeyDown, mac::Point{}, 0, 0.0,
                                                 window->windowNumber(), enter, enter, false, 0));
}

// The children are done first, each refreshing its own view, so the subtree already has the new
// state when this element's updateView runs. That hook is called even when there is no view, so
// overrides must accept null.
void ZinqBaseElement::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->setHighlighted(highlighted);
    }
    const std::shared_ptr<mac::View> outermost = view();
    updateView(outermost);
    if (outermost)
        outermost->setNeedsDisplay(true);
}
