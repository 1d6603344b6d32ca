#pragma once
// The public face of one UI element. Application code, hosts and element kinds reach an element only through
// this interface; ZinqBaseElement is the one class that implements it, and every element kind derives from
// that.
//
// Elements are shared_ptr-owned: a parent owns its children, a host owns its root, and everything pointing
// back (child to parent, element to host, binding to element, the Id memo) is weak, so dropping the root frees
// the whole tree.

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mac/appkit/Geometry.h"
#include "zinq/properties/ZinqPropertyValue.h"

namespace mac {
class View;
class Window;
} // namespace mac

class ZinqBaseElement;
class ZinqHost;
class ZinqElement;

// Posted synchronously to the default notification centre, with the element laid out (a `const ZinqElement*`) as
// the object, when a full layout has moved the views to their new places.
inline constexpr const char* kZinqLayoutDidUpdateNotification = "ZinqLayoutDidUpdateNotification";

// Result codes of insertChild and addChild.
inline constexpr int kZinqChildAdded = 0;
inline constexpr int kZinqElementFull = 6;

// Id -> element, kept on a tree's root. Weak: a memoised element that was removed from the tree is answered
// while it still lives, but the memo never keeps it alive.
using ZinqElementIdMemo = std::map<std::string, std::weak_ptr<ZinqElement>, std::less<>>;
// Group name -> the radio buttons of that group, kept on a tree's root; the sets own their members.
using ZinqRadioGroups = std::map<std::string, std::set<std::shared_ptr<ZinqElement>>, std::less<>>;

class ZinqElement : public std::enable_shared_from_this<ZinqElement> {
public:
    using Pointer = std::shared_ptr<ZinqElement>;

    virtual ~ZinqElement() = default;

    // The markup name of the element's kind ("Text", "HyperLink").
    virtual std::string elementName() const = 0;
    // The element as the toolkit's base element, or null for an element of another kind: the same answer as a
    // dynamic cast, which the tree's walks would otherwise make for every child at every pass.
    virtual ZinqBaseElement* baseElement() { return nullptr; }
    virtual const ZinqBaseElement* baseElement() const { return nullptr; }
    virtual std::shared_ptr<ZinqHost> host() const = 0;

    // Tree.
    virtual Pointer parent() const = 0;
    virtual Pointer root() = 0;
    // Snapshots in document order; changing the tree afterwards does not change them.
    virtual std::vector<Pointer> children() const = 0;
    virtual std::vector<Pointer> childEnumerator() const = 0;
    virtual Pointer childAtIndex(unsigned index) const = 0;
    virtual int childCount() const = 0;
    // For the walk over changed bindings: whether the element, or one below it, may hold a loaded binding. An
    // element that keeps no such mark may hold anything.
    virtual bool mayHoldLoadedBindings() const { return true; }
    // kZinqChildAdded, or kZinqElementFull (nothing changes) when the element holds maxChildren children.
    virtual int insertChild(const Pointer& child, int index) = 0;
    virtual int addChild(const Pointer& child) = 0;
    virtual void removeChild(const Pointer& child) = 0;
    virtual void removeAllChildren() = 0;

    // Lookup by Id. The first match in document order wins and is remembered on the root until
    // clearCachedElementIds; a miss is not remembered.
    virtual void clearCachedElementIds() = 0;
    virtual Pointer findElementWithId(std::string_view elementId) = 0;
    virtual Pointer findElementWithId(std::string_view elementId, int maxDepth, const Pointer& rootElement) = 0;
    // Each Id looked up from the element found for the previous one; none for an empty path or a miss.
    virtual Pointer findElementWithIdPath(const std::vector<std::string>& idPath) = 0;
    virtual ZinqElementIdMemo& findElementWithIdMemoize() = 0;
    virtual bool hasId(std::string_view elementId) = 0;
    virtual std::string elementId() = 0;
    // The parent's own Id (global defaults not counted); none at the top or when the parent sets none.
    virtual std::optional<std::string> parentId() = 0;

    // The Text property, or the character data gathered from the markup when Text is empty.
    virtual std::string text() = 0;

    // Default button.
    virtual Pointer findDefaultButton() = 0;
    virtual void forceDefaultButton() = 0;

    // Properties. A value read with useGlobalDefault false is none when only the global and type defaults would
    // answer. Bindings are evaluated and converted for the property on every read.
    virtual std::vector<std::string> loadedPropertiesEnumerator() const = 0;
    virtual std::optional<ZinqPropertyValue> valueForProperty(std::string_view name, bool useGlobalDefault) = 0;
    virtual std::optional<ZinqPropertyValue> valueForProperty(std::string_view name) = 0;
    virtual int intValueForProperty(std::string_view name) = 0;
    virtual std::string stringValueForProperty(std::string_view name) = 0;
    virtual float floatValueForProperty(std::string_view name) = 0;
    virtual bool boolValueForProperty(std::string_view name) = 0;
    // setValue:forProperty:. Markup text converted by the property's type; a leading "~" makes a binding; none
    // removes the explicit value.
    virtual void setValueForProperty(const std::optional<std::string>& value, std::string_view name) = 0;
    virtual void takeProperty(std::string_view name, const Pointer& fromElement) = 0;

    // The same reads and writes under their other names.
    virtual std::optional<ZinqPropertyValue> propertyWithName(std::string_view name, bool useGlobalDefault) = 0;
    virtual std::optional<ZinqPropertyValue> propertyWithName(std::string_view name) = 0;
    int intPropertyWithName(std::string_view name) { return intValueForProperty(name); }
    std::string stringPropertyWithName(std::string_view name) { return stringValueForProperty(name); }
    float floatPropertyWithName(std::string_view name) { return floatValueForProperty(name); }
    bool boolPropertyWithName(std::string_view name) { return boolValueForProperty(name); }
    void setProperty(const std::optional<std::string>& value, std::string_view forName) {
        setValueForProperty(value, forName);
    }

    // The element's own binding values (setValue:forBinding:); none removes one.
    virtual void setValueForBinding(const std::optional<std::string>& value, const std::string& name) = 0;
    virtual std::optional<std::string> valueForBinding(const std::string& name) = 0;

    // Layout, views and focus.
    virtual mac::Rect borderRect() const = 0;
    virtual void updateLayoutAll() = 0;
    virtual std::shared_ptr<mac::Window> window() = 0;
    virtual std::shared_ptr<mac::View> view() = 0;
    virtual void viewWillBeInstalled() = 0;
    virtual void viewHasBeenRemoved() = 0;
    virtual void releaseCachedObjectsInTree() = 0;
    virtual void startAnimatingAll() = 0;
    virtual bool isFocusable() = 0;
    virtual bool isFocused() = 0;
    virtual bool setFocus() = 0;
    virtual Pointer focusedChild() = 0;
    virtual bool becomeFirstResponder() = 0;
    virtual bool resignFirstResponder() = 0;

    virtual ZinqRadioGroups& radioGroups() = 0;
    // An application object kept with the element; a new one replaces (and releases) the old one.
    virtual void setStoredObject(std::shared_ptr<void> object) = 0;
    virtual std::shared_ptr<void> storedObject() const = 0;
};
