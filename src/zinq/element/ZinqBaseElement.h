#pragma once
// The one implementation of ZinqElement: the tree (children and their limit, parent, root), lookup by Id, text
// gathered from markup, the default-button rule, highlight, stored objects, and the property lookup chain with
// its cache and bindings. Element kinds derive from it and override the hooks (marked below).
//
// Property lookup, first answer wins: the explicit value (setValueForProperty), the element's own defaults set
// (its markup attributes over its style and class defaults), the parent's value for an inheriting property,
// then, when asked for, the global defaults over the type defaults. Looked-up values, absences included, are
// cached per element; a binding is cached as itself and evaluated on every read.
//
// Lifetimes: make elements with std::make_shared (bindings and children need shared_from_this). A removed
// child is kept alive until the end of the current main-loop iteration, so code that removed it while handling
// an event can still use it.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mac/appkit/Geometry.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/host/ZinqElementParent.h"
#include "zinq/properties/ZinqPropertyValue.h"

class ZinqDefaults;
class ZinqObjectCache;
class ZinqPropertyParser;
class ZinqResources;

class ZinqBaseElement : public ZinqElement, public ZinqElementParent {
public:
    ZinqBaseElement();
    ~ZinqBaseElement() override;
    ZinqBaseElement(const ZinqBaseElement&) = delete;
    ZinqBaseElement& operator=(const ZinqBaseElement&) = delete;

    // Hook: the class defaults of an element kind (each kind answers its own set over its base kind's).
    static std::shared_ptr<ZinqDefaults> elementDefaults();

    // Hook: every registered kind answers its markup name; the base reports that it was asked.
    std::string elementName() const override;
    // Hook: how many children the kind takes (0 in the base).
    virtual unsigned maxChildren() const { return 0; }
    // Hook: the markup name of the kind that receives this kind's Text attribute as a child; none in the base.
    virtual std::optional<std::string> embeddedTextEquivalent() const { return std::nullopt; }
    // Hook: space, line break and marks are character elements; their text joins their parent's text.
    virtual bool isCharacterElement() const { return false; }
    virtual bool wantsCharacterElementsAsChildren() const { return false; }
    // Hook: the parser calls it once the defaults set is in place.
    virtual void finishCreateElement() {}
    // Hook: drops objects that can be made again (images).
    virtual void releaseCachedObjects() {}
    // Hook: change handling; true when the change needs no new layout. Kinds call the base for names they do
    // not handle.
    virtual bool handlePropertyChanged(std::string_view name);

    // Accessors. The host is held weakly; the others are owned.
    std::shared_ptr<ZinqHost> host() const override { return host_.lock(); }
    void setHost(const std::shared_ptr<ZinqHost>& host) { host_ = host; }
    std::shared_ptr<ZinqResources> resources() const { return resources_; }
    void setResources(std::shared_ptr<ZinqResources> resources) { resources_ = std::move(resources); }
    // The parser that converts this element's texts; the shared global parser when none was set.
    std::shared_ptr<ZinqPropertyParser> propertyParser() const;
    void setPropertyParser(std::shared_ptr<ZinqPropertyParser> parser) { propertyParser_ = std::move(parser); }
    std::shared_ptr<ZinqDefaults> propertyDefaults() const { return defaults_; }
    void setPropertyDefaults(std::shared_ptr<ZinqDefaults> defaults);

    // Tree.
    Pointer parent() const override;
    std::shared_ptr<ZinqElementParent> parentElement() const { return parent_.lock(); }
    // Detaches from the current parent first; inherited values are looked up again under the new one.
    void setParent(const std::shared_ptr<ZinqElementParent>& parent);
    Pointer root() override;
    std::vector<Pointer> children() const override { return children_; }
    std::vector<Pointer> childEnumerator() const override { return children_; }
    Pointer childAtIndex(unsigned index) const override;
    int childCount() const override { return static_cast<int>(children_.size()); }
    int insertChild(const Pointer& child, int index) override;
    int addChild(const Pointer& child) override;
    void removeChild(const Pointer& child) override;
    void removeAllChildren() override;

    // Lookup by Id.
    void clearCachedElementIds() override { findElementWithIdMemoize_.clear(); }
    Pointer findElementWithId(std::string_view elementId) override;
    Pointer findElementWithId(std::string_view elementId, int maxDepth, const Pointer& rootElement) override;
    Pointer findElementWithIdPath(const std::vector<std::string>& idPath) override;
    ZinqElementIdMemo& findElementWithIdMemoize() override { return findElementWithIdMemoize_; }
    bool hasId(std::string_view elementId) override;
    std::string elementId() override;
    std::optional<std::string> parentId() override;

    // Text.
    std::string text() override;
    void addText(std::string_view text);
    void setText(std::string_view text);
    // The gathered character data alone; none until some arrives.
    const std::optional<std::string>& gatheredText() const { return text_; }

    // Default button and highlight.
    Pointer findDefaultButton() override;
    void forceDefaultButton() override;
    void clearDefaultButton();
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // Properties (see the file comment).
    std::vector<std::string> loadedPropertiesEnumerator() const override;
    std::optional<ZinqPropertyValue> valueForProperty(std::string_view name, bool useGlobalDefault) override;
    std::optional<ZinqPropertyValue> valueForProperty(std::string_view name) override;
    std::optional<ZinqPropertyValue> propertyWithName(std::string_view name, bool useGlobalDefault) override;
    std::optional<ZinqPropertyValue> propertyWithName(std::string_view name) override;
    int intValueForProperty(std::string_view name) override;
    std::string stringValueForProperty(std::string_view name) override;
    float floatValueForProperty(std::string_view name) override;
    bool boolValueForProperty(std::string_view name) override;
    // The word of an enumerated property's value ("Left" for HorizontalAlignment 0); empty when there is none.
    std::string stringValueForEnumProperty(std::string_view name);
    std::string stringForEnumProperty(std::string_view name) { return stringValueForEnumProperty(name); }
    void setValueForProperty(const std::optional<std::string>& value, std::string_view name) override;
    void setValueForProperty(const std::optional<std::string>& value, std::string_view name,
                             bool treatingLeadingTildeAsBindingIndicator);
    void takeProperty(std::string_view name, const Pointer& fromElement) override;
    // The explicit value of the name, binding or not; none when there is none.
    std::optional<ZinqPropertyValue> explicitValueForProperty(std::string_view name) const;

    // The cached lookup (without global defaults, bindings not evaluated) and the uncached chain behind it.
    std::optional<ZinqPropertyValue> loadedPropertyWithName(std::string_view name);
    std::optional<ZinqPropertyValue> loadPropertyWithName(std::string_view name);
    // Forgets a cached value; an inheriting property is forgotten in the whole subtree.
    void invalidateLoadedProperty(std::string_view name);
    void invalidateAllLoadedProperties();
    // Cached bindings whose value changed since they were last read are forgotten and their change handling
    // runs (no update is scheduled: the caller is laying out already).
    void validateLoadedBindings();
    // The same for the element and, unless it is collapsed, its subtree.
    void validateLoadedBindingsInTree();

    // Bindings.
    void setValueForBinding(const std::optional<std::string>& value, const std::string& name) override;
    std::optional<std::string> valueForBinding(const std::string& name) override;
    std::optional<std::string> resolveBinding(const std::string& name) override;
    bool parentChainIncludesValue(const ZinqPropertyValue& value, std::string_view forProperty) override;

    // State predicates.
    bool isVisible();
    bool isTrueVisible();
    bool isCollapsed();
    bool isDisabled();
    bool isTrueDisabled();
    bool isTabStop();
    bool isLeftToRight();
    bool isRightToLeft();
    int paddingBetweenChildren();
    bool fillHorizontal();
    bool fillVertical();

    // Layout. The full layout validates bindings with the layout cache on; the measuring and arranging passes
    // and the views build on it.
    mac::Rect borderRect() const override { return borderRect_; }
    mac::Rect elementRect() const { return elementRect_; }
    mac::Rect contentRect() const { return contentRect_; }
    mac::Rect layoutRect() const { return layoutRect_; }
    void updateLayoutAll() override;
    void updateTopLevelLayout() override;
    void setLayoutCacheEnabled(bool enabled);
    std::shared_ptr<ZinqObjectCache> layoutCache() const { return layoutCache_; }

    // Views and windows.
    std::shared_ptr<mac::Window> window() override;
    std::shared_ptr<mac::View> view() override;
    std::shared_ptr<mac::View> borderView() const { return borderView_; }
    std::shared_ptr<mac::View> contentView() const { return contentView_; }
    // Installs the element's views (the view creation of a layout pass); the content view should lie inside
    // the border view, which may be none (a window element's content view).
    void setViews(std::shared_ptr<mac::View> borderView, std::shared_ptr<mac::View> contentView);
    void setWindow(std::shared_ptr<mac::Window> window) { window_ = std::move(window); }
    std::shared_ptr<mac::View> outermostView() const;
    // Hook: the view that holds the children's views.
    virtual std::shared_ptr<mac::View> innerContentView() const { return contentView_; }
    void removeViewFromParent();
    // Visibility and tool tip of the border view.
    virtual void updateBorderView();
    // Hook: kinds push their property values into the view and call the base, which gives an owed initial
    // focus.
    virtual void updateView(const std::shared_ptr<mac::View>& view);
    virtual bool isWindow() const { return false; }
    void viewWillBeInstalled() override;
    void viewHasBeenRemoved() override;
    void releaseCachedObjectsInTree() override;
    void startAnimatingAll() override;
    void stopAnimatingAll();
    // Hook: animated kinds start and stop their frame timers. An animated kind stops its timers in its own
    // destructor too; the base cannot reach them once the kind's part is gone.
    virtual void setAnimationRunning(bool) {}

    // Focus.
    bool isFocusable() override { return false; }
    // Hook: the view that takes the keyboard focus for a focusable kind.
    virtual std::shared_ptr<mac::View> focusProxy() { return nullptr; }
    bool isFocused() override;
    bool setFocus() override;
    Pointer focusedChild() override;
    bool becomeFirstResponder() override { return isFocusable(); }
    bool resignFirstResponder() override { return true; }
    bool findInitialFocus();
    void collectTabStopViews(std::vector<std::shared_ptr<mac::View>>& views);

    ZinqRadioGroups& radioGroups() override { return radioGroups_; }
    void setStoredObject(std::shared_ptr<void> object) override { storedObject_ = std::move(object); }
    std::shared_ptr<void> storedObject() const override { return storedObject_; }

protected:
    std::shared_ptr<ZinqBaseElement> self() { return std::static_pointer_cast<ZinqBaseElement>(shared_from_this()); }
    static std::shared_ptr<ZinqBaseElement> asBaseElement(const Pointer& element) {
        return std::dynamic_pointer_cast<ZinqBaseElement>(element);
    }
    // The property's value for a markup text, as this element converts it.
    ZinqPropertyValue parsedValue(std::string_view text, std::string_view name) const;

    mac::Rect elementRect_;
    mac::Rect borderRect_;
    mac::Rect contentRect_;
    mac::Rect layoutRect_;
    mac::Size availableLayoutSize_;
    bool deferredInitialFocus_ = false;

private:
    using PropertyMap = std::map<std::string, ZinqPropertyValue, std::less<>>;
    // A cached absence is an entry holding none.
    using LoadedPropertyMap = std::map<std::string, std::optional<ZinqPropertyValue>, std::less<>>;

    bool isInSubtreeOf(const ZinqBaseElement& element) const;
    void storeExplicitValue(std::string_view name, ZinqPropertyValue value);

    std::weak_ptr<ZinqHost> host_;
    std::shared_ptr<ZinqResources> resources_;
    std::shared_ptr<ZinqPropertyParser> propertyParser_;
    std::shared_ptr<ZinqDefaults> defaults_;
    PropertyMap properties_;
    std::map<std::string, std::string, std::less<>> bindingValues_;
    std::optional<std::string> text_;
    std::shared_ptr<ZinqObjectCache> layoutCache_;
    LoadedPropertyMap loadedProperties_;
    std::weak_ptr<ZinqElementParent> parent_;
    std::vector<Pointer> children_;
    std::shared_ptr<mac::Window> window_;
    ZinqRadioGroups radioGroups_;
    ZinqElementIdMemo findElementWithIdMemoize_;
    std::shared_ptr<mac::View> borderView_;
    std::shared_ptr<mac::View> contentView_;
    bool highlighted_ = false;
    std::shared_ptr<void> storedObject_;
};
