#pragma once
// The one implementation of ZinqElement: the tree (children and their limit, parent, root), lookup by Id, text
// gathered from markup, the default-button rule, highlight, stored objects, and the property lookup chain with
// its cache and bindings. Element kinds derive from it and override the hooks (marked below).
//
// Property lookup, first answer wins: the explicit value (setValueForProperty), the element's own defaults set
// (its markup attributes over its style and class defaults), the parent's value for an inheriting property,
// then, when asked for, the global defaults over the type defaults. Looked-up values, absences included, are
// cached per element (ZinqLoadedProperties); a binding is cached as itself and evaluated on every read.
//
// Lifetimes: make elements with std::make_shared (bindings and children need shared_from_this). A removed
// child is kept alive until the end of the current main-loop iteration, so code that removed it while handling
// an event can still use it.

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/Geometry.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/element/ZinqGeometry.h"
#include "zinq/element/ZinqLoadedProperties.h"
#include "zinq/host/ZinqElementParent.h"
#include "zinq/properties/ZinqPropertyValue.h"

class ZinqDefaults;
class ZinqObjectCache;
class ZinqPropertyParser;
class ZinqResources;

// A view class: its name (for reports) and how to make an instance with a frame.
struct ZinqViewClass {
    std::string name;
    std::function<std::shared_ptr<mac::View>(mac::Rect frame)> make;
};

// A window class: its name and how to make a window with a content rect and style mask.
struct ZinqWindowClass {
    std::string name;
    std::function<std::shared_ptr<mac::Window>(mac::Rect contentRect, unsigned styleMask)> make;
};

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
    ZinqBaseElement* baseElement() final { return this; }
    const ZinqBaseElement* baseElement() const final { return this; }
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
    void setHost(const std::shared_ptr<ZinqHost>& host) {
        host_ = host;
        collapsed_.reset();
    }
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
    bool mayHoldLoadedBindings() const override;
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
    // Hook: a kind that takes its text only through children refuses it here.
    virtual void addText(std::string_view text);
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
    // The same for the element and its subtree, without a word to the ancestors.
    void forgetLoadedPropertiesInTree();
    // Cached bindings whose value changed since they were last read are forgotten and their change handling
    // runs (no update is scheduled: the caller is laying out already). True when one of the changed properties
    // may change a size (see propertyChangeKeepsLayout). With changedNamesOnly, only bindings that read a name
    // changed since they were last looked at are evaluated (ZinqBindingChanges); the others keep their value.
    bool validateLoadedBindings(bool changedNamesOnly = false);
    // The same for the element and, unless it is collapsed, its subtree.
    bool validateLoadedBindingsInTree(bool changedNamesOnly = false);
    // What a walk that began at the change count `generation` learnt of the names read below (see namesBelow_): the
    // element's own bindings', and with children its walked children's; knewNames: known when the walk began.
    void learnNamesBelow(std::uint64_t generation, bool withChildren, bool knewNames);
    // Whether the walks know every name read below and none of them has changed since: every binding below holds.
    bool namesBelowHold() const;
    // Whether what the walks learnt covers every name the binding reads.
    bool namesBelowCover(ZinqBinding& binding) const;
    // Marks the element and its ancestors as holding a loaded binding below, and has each of them forget what the
    // last walk learnt of the names read below it (see namesBelow_).
    void noteBindingsBelow();
    // Elements the walks of validateLoadedBindingsInTree have looked into (their own bindings, their children) since
    // the process started; a subtree passed by unopened does not count. Main thread; for tests and benchmarks.
    static std::uint64_t bindingWalkVisits();
    // Outside a full layout, the change handling of the tree's bindings changed since they were last read; true
    // when a full layout must follow, false when the elements redrew what changed by themselves. Only the bindings
    // that read a name whose value changed are evaluated: a host calls it after changes of binding values alone
    // (a change of anything else that a binding's value depends on asks for a full layout).
    bool updateChangedBindings();
    // Whether a change of the property leaves every element's size and place as they are (the element redraws
    // itself: a progress bar's progress).
    static bool propertyChangeKeepsLayout(std::string_view name);
    // Stores the value and runs its change handling without asking the host for an update: for an element whose
    // parent lays it out again by itself (relayoutChildrenInPlace).
    void setValueForPropertyInPlace(const std::string& value, std::string_view name);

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

    // Layout (see ZinqBaseElementLayout.cpp). A full layout validates bindings with the layout cache on, makes
    // the missing views, measures the tree from the leaves up, arranges it from the root down and rebuilds the
    // key-view loop. Rects: the element rect is where the parent put the element (parent's layout coordinates);
    // the border rect is that less the outer padding, relative to the element rect's origin; the content rect is
    // the border rect less the inner padding and the layout rect that less the layout padding, both relative to
    // the border rect. No full layout starts in a tree while one runs there.
    mac::Rect borderRect() const override { return borderRect_; }
    mac::Rect elementRect() const { return elementRect_; }
    mac::Rect contentRect() const { return contentRect_; }
    mac::Rect layoutRect() const { return layoutRect_; }
    mac::Size elementSize() const { return elementRect_.size; }
    void updateLayoutAll() override;
    void updateTopLevelLayout() override;
    // Measures and arranges the children again within the element's present layout rect and moves their views;
    // the element's own size and place stay (nothing while a full layout runs in the tree).
    void relayoutChildrenInPlace();
    // Within a full layout, before the element arranges its children: measures them again for its layout rect, after
    // it wrote their properties in place on learning its own size.
    void measureChildrenAgainInPass();
    // After a bound content change (a text's), outside a layout: whether the element, measured again as its parent
    // measured it last, keeps its size; then its view shows the new content and no layout is needed.
    bool contentChangeKeepsSize();
    // True while a full layout runs in this element's tree.
    bool isLayingOut() const;
    void setLayoutCacheEnabled(bool enabled);
    std::shared_ptr<ZinqObjectCache> layoutCache() const { return layoutCache_; }
    // The cache's object for the key; empty while the cache is off.
    std::any cachedLayoutObject(const std::string& key) const;
    void setCachedLayoutObject(std::any object, const std::string& key);

    ZinqInsets outerPadding();
    ZinqInsets innerPadding();
    // Hook: room for what the kind draws beside its children (bullets); none in the base.
    virtual ZinqInsets layoutPadding() { return {}; }
    mac::Size minContentSize();
    mac::Size maxContentSize();
    mac::Rect borderRectFromElementSize(mac::Size size);
    mac::Rect contentRectFromBorderSize(mac::Size size);
    mac::Rect layoutRectFromBorderSize(mac::Size size);
    mac::Rect elementRectFromBorderSize(mac::Size size);

    // Measuring pass of this element within the maximum size, and the arranging pass below it.
    void updateElementSizeWithMax(mac::Size maxSize);
    void updateChildLayout();
    // Hooks of measuring: the size the kind wants for its border rect (none in the base), the children in the
    // order they are measured, and the bookkeeping of the room left while they are measured.
    virtual mac::Size desiredContentSizeWithMax(mac::Size) { return {}; }
    virtual std::vector<Pointer> childEnumeratorForMeasurement() const { return childEnumerator(); }
    virtual void beginUpdatingChildSizesWithMax(mac::Size size) { availableLayoutSize_ = size; }
    virtual mac::Size maxLayoutSizeForNextChild() { return availableLayoutSize_; }
    virtual void lastChildHasElementSize(mac::Size size);
    virtual mac::Size subtractChildSizeFromLayoutSize(mac::Size, mac::Size layoutSize) { return layoutSize; }
    virtual void doneUpdatingChildSizes() { availableLayoutSize_ = {}; }
    // Hook of arranging: places the children inside the layout rect; nothing in the base.
    virtual void arrangeChildrenInRect(mac::Rect) {}

    // Records the measured border size; the element rect then lies at the origin.
    void setBorderSize(mac::Size size);
    // The parent places the element; the inner rects follow the given size.
    void setElementFrame(mac::Rect rect);
    void setElementOrigin(mac::Point origin);
    // Places a child; with allowRTL in a right-to-left element the rect is mirrored within the border width.
    void placeChildWithFrame(const Pointer& child, mac::Rect rect, bool allowRTL);
    void placeChildWithOrigin(const Pointer& child, mac::Point origin, bool allowRTL);
    // Alignment values: 0 near, 1 centre, 2 far (anything else near); read on the arranging element.
    mac::Rect alignChildRectInLayoutRect(mac::Rect childRect, mac::Rect layoutRect);
    static mac::Rect applyHorizontalAlignment(int alignment, mac::Rect childRect, mac::Rect parentRect);
    static mac::Rect applyVerticalAlignment(int alignment, mac::Rect childRect, mac::Rect parentRect);
    // Moves parent by minus child's origin, then puts child's origin at (0, 0).
    static void invertRectRelationship(mac::Rect& parent, mac::Rect& child);
    // (x, y) -> (content width - x, y); kept in the layout cache during a layout.
    mac::AffineTransform rtlLayoutTransform();

    // Views and windows (see ZinqBaseElementViews.cpp). An element has a border view (a JovView over its
    // border rect, held by the parent's content view) and a content view of its kind's view class filling it;
    // a window element has a window whose content view is its content view, and no border view; a virtual
    // element (no view class) has no views and its children's views go into its nearest ancestor's.
    std::shared_ptr<mac::Window> window() override;
    std::shared_ptr<mac::View> view() override;
    std::shared_ptr<mac::View> borderView() const { return borderView_; }
    std::shared_ptr<mac::View> contentView() const { return contentView_; }
    // Hook: the kind's content view class; none makes a virtual element. The base answers JovView.
    virtual std::optional<ZinqViewClass> viewClass() const;
    bool isVirtualElement() const { return !viewClass().has_value(); }
    // Hook: the kind configures a newly made content view.
    virtual void initializeView(const std::shared_ptr<mac::View>&) {}
    // The platform window class (window elements); and the style mask from CanClose, CanResize, CanMinimize.
    virtual std::optional<ZinqWindowClass> windowClass() const;
    unsigned windowStyleMask();
    // Makes the missing views below the element (collapsed subtrees get none) and applies the border state.
    void ensureViewHierarchyInSuperview(const std::shared_ptr<mac::View>& superview);
    void ensureViewObjectsInSuperview(const std::shared_ptr<mac::View>& superview);
    // Installs views made elsewhere; the content view should lie inside the border view, which may be none.
    void setViews(std::shared_ptr<mac::View> borderView, std::shared_ptr<mac::View> contentView);
    void setWindow(std::shared_ptr<mac::Window> window) { window_ = std::move(window); }
    std::shared_ptr<mac::View> outermostView() const;
    std::shared_ptr<mac::View> outerContentView() const { return contentView_; }
    // Hook: the view that holds the children's views.
    virtual std::shared_ptr<mac::View> innerContentView() const { return contentView_; }
    void removeViewFromParent();
    // Colours, corners, visibility and tool tip of the border view.
    virtual void updateBorderView();
    // Gives the views their frames from the rects. After a full layout every view is drawn again (its content may
    // have changed in place); after an in-place relayout only the views that moved or changed size are.
    enum class Redraw { AllViews, MovedViews };
    void updateViewFrames(Redraw redraw = Redraw::AllViews);
    void hideChildViews();
    // Hides or shows the border view by the element's visibility and that of the virtual elements above it up
    // to the nearest one with views; a virtual element passes the question to its children.
    void updateVisibility();
    bool isHiddenByVirtualAncestor() const;
    // Hook: kinds push their property values into the view and call the base, which gives an owed initial
    // focus.
    virtual void updateView(const std::shared_ptr<mac::View>& view);
    virtual bool isWindow() const { return false; }
    // The window of the outermost view recalculates its key-view loop.
    void createKeyViewLoop();
    void viewWillBeInstalled() override;
    void viewHasBeenRemoved() override;
    void releaseCachedObjectsInTree() override;
    void startAnimatingAll() override;
    void stopAnimatingAll();
    // Hook: animated kinds start and stop their frame timers. An animated kind stops its timers in its own
    // destructor too; the base cannot reach them once the kind's part is gone.
    virtual void setAnimationRunning(bool) {}

    // Text attributes and fonts (see ZinqBaseElementText.cpp): the font from FontName, FontSize (pixels at 96
    // dots per inch), FontWeight and Italic; the colour by state; underline; paragraph style. Built once per
    // element in a full layout (layout cache), on every call otherwise.
    mac::TextAttributes textAttributes();
    // Hook: a rich text joins its children's runs.
    virtual mac::AttributedString attributedText();
    mac::Font font();
    // Underlining only on a system whose version has three parts, the second above 4.
    static bool allowUnderlineStyle();
    // The weight words: table A (what FontWeight accepts) and the larger table B; 0 for an unknown word.
    static int fontWeightForName(std::string_view word);
    static int extendedFontWeightForName(std::string_view word);
    // The font stepped by the font manager to the weight (0 leaves it alone).
    static mac::Font fontSteppedToWeight(const mac::Font& font, int weight);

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
        ZinqBaseElement* base = element ? element->baseElement() : nullptr;
        return base ? std::shared_ptr<ZinqBaseElement>(element, base) : nullptr;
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
    // Marks a layout running in the tree for its lifetime; at its end the layout cache goes off.
    struct LayoutPass;
    // The full layout's steps; the guard keeps a second one from starting inside it.
    void runFullLayout();
    void updateViewFramesInTree(Redraw redraw = Redraw::AllViews);
    // Each child not collapsed measured within what the room leaves it, between the measuring hooks.
    void measureChildrenWithMax(mac::Size room);
    ZinqBaseElement* parentBaseElement() const;
    struct Paddings {
        ZinqInsets outer;
        ZinqInsets inner;
        ZinqInsets layout;
    };
    // The three paddings, kept for the length of a full layout.
    Paddings paddings();

    using PropertyMap = std::map<std::string, ZinqPropertyValue, std::less<>>;
    // The name's loaded entry, looked up and stored first when it is not loaded.
    ZinqLoadedProperties::Entry& loadedEntry(std::string_view name);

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
    // The cache of looked-up values; a full layout looks for changed bindings only where it holds some.
    ZinqLoadedProperties loadedProperties_;
    // Collapsed as last read (a walk asks each element on its way), forgotten with the loaded value it was read from.
    // A plain value keeps; a bound one (`binding`) keeps while none of the names the binding reads has changed after
    // the change count taken before the read.
    struct KeptCollapsed {
        std::shared_ptr<ZinqBinding> binding;
        std::uint64_t readAt = 0;
        bool collapsed = false;
    };
    std::optional<KeptCollapsed> collapsed_;
    // Whether the element or one below it may hold a loaded binding. Only a walk over the whole subtree that finds
    // none clears it; a binding loaded anywhere below, or a child added, sets it again on the way up (see
    // noteBindingsBelow), so a set flag's ancestors are set too and a cleared one's subtree holds no binding.
    bool bindingsBelow_ = true;
    // What the last walk of validateLoadedBindingsInTree learnt of the subtree (known): the change counts of the names
    // its loaded bindings read (a collapsed element's own only: its children are not walked), and the change count
    // taken before that walk, when every one of those bindings held its value. While none of the names has changed
    // since, a walk after changes of binding values passes the subtree by. Forgotten on the way up from a binding
    // loaded or a child added below (noteBindingsBelow), and from a collapsed state read anew.
    std::vector<const std::atomic<std::uint64_t>*> namesBelow_;
    std::uint64_t namesBelowCheckedAt_ = 0;
    bool namesBelowKnown_ = false;
    std::weak_ptr<ZinqElementParent> parent_;
    std::vector<Pointer> children_;
    std::shared_ptr<mac::Window> window_;
    ZinqRadioGroups radioGroups_;
    ZinqElementIdMemo findElementWithIdMemoize_;
    std::shared_ptr<mac::View> borderView_;
    std::shared_ptr<mac::View> contentView_;
    bool highlighted_ = false;
    std::shared_ptr<void> storedObject_;
    std::optional<Paddings> passPaddings_;
    bool layingOut_ = false;
    // The room the parent offered when it last measured the element (none before its first layout).
    std::optional<mac::Size> lastOfferedSize_;
    // This element's layout cache was switched on (setLayoutCacheEnabled), and those of the subtree it walked then.
    bool cacheSwitchedOn_ = false;
};
