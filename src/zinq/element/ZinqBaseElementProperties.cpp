// The property lookup chain, its cache, typed reads, explicit values with bindings, change handling and the
// element's own binding values.

#include "zinq/element/ZinqBaseElement.h"

#include "mac/appkit/View.h"
#include "zinq/binding/ZinqBinding.h"
#include "zinq/binding/ZinqBindingChanges.h"
#include "zinq/host/ZinqHost.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/properties/ZinqPropertyParser.h"
#include "zinq/resources/ZinqDefaults.h"
#include "zinq/util/ZinqAssertion.h"

#include <algorithm>
#include <utility>

namespace {

// Elements the binding walks looked into (ZinqBaseElement::bindingWalkVisits).
std::uint64_t gBindingWalkVisits = 0;

} // namespace

ZinqPropertyValue ZinqBaseElement::parsedValue(std::string_view text, std::string_view name) const {
    return propertyParser()->parseValue(text, name);
}

// Lookup.

std::vector<std::string> ZinqBaseElement::loadedPropertiesEnumerator() const {
    return loadedProperties_.names();
}

std::optional<ZinqPropertyValue> ZinqBaseElement::loadPropertyWithName(std::string_view name) {
    if (const auto found = properties_.find(name); found != properties_.end())
        return found->second;
    if (defaults_) {
        if (std::optional<ZinqPropertyValue> value = defaults_->objectForKey(name))
            return value;
    }
    if (ZinqPropertyParser::propertyInherits(name)) {
        if (const std::shared_ptr<ZinqElementParent> parent = parent_.lock())
            return parent->propertyWithName(name, false);
    }
    return std::nullopt;
}

ZinqLoadedProperties::Entry& ZinqBaseElement::loadedEntry(std::string_view name) {
    const std::size_t hash = ZinqLoadedProperties::hashOf(name);
    if (ZinqLoadedProperties::Entry* found = loadedProperties_.find(name, hash))
        return *found;
    std::optional<ZinqPropertyValue> value = loadPropertyWithName(name);
    // A binding loaded again (its value changed and was forgotten) reads names the walks know of already: what they
    // learnt still holds.
    if (value && value->isBinding() && !namesBelowCover(*value->binding()))
        noteBindingsBelow();
    // Looked for again: loading may have asked other elements, and through them this one, for the same name.
    if (ZinqLoadedProperties::Entry* found = loadedProperties_.find(name, hash)) {
        if (name == ZinqPropertyName::Collapsed)
            collapsed_.reset();
        loadedProperties_.replace(*found, std::move(value));
        return *found;
    }
    return loadedProperties_.add(name, hash, std::move(value));
}

std::optional<ZinqPropertyValue> ZinqBaseElement::loadedPropertyWithName(std::string_view name) {
    return loadedEntry(name).value;
}

std::optional<ZinqPropertyValue> ZinqBaseElement::valueForProperty(std::string_view name, bool useGlobalDefault) {
    // A copy: evaluating a binding below may drop the entry.
    std::optional<ZinqPropertyValue> value;
    ZinqLoadedProperties::Entry& entry = loadedEntry(name);
    if (entry.value) {
        value = entry.value;
    } else if (useGlobalDefault) {
        if (!entry.globalDefault)
            entry.globalDefault = ZinqDefaults::globalDefaults()->objectForKey(name);
        if (!entry.globalDefault) {
            ZINQ_ASSERTION_FAILURE("ZinqBaseElement",
                                   "valueForProperty:useGlobalDefault:", "Global defaults returned a nil value.");
            return std::nullopt;
        }
        value = entry.globalDefault;
    }
    if (value && value->isBinding()) {
        // The cache keeps the binding itself, so every read sees the expression's current value.
        const std::shared_ptr<ZinqBinding> binding = value->binding();
        const std::optional<std::string> text = binding ? binding->evaluate() : std::nullopt;
        if (!text)
            return std::nullopt;
        return parsedValue(*text, name);
    }
    return value;
}

std::optional<ZinqPropertyValue> ZinqBaseElement::valueForProperty(std::string_view name) {
    return valueForProperty(name, true);
}

std::optional<ZinqPropertyValue> ZinqBaseElement::propertyWithName(std::string_view name, bool useGlobalDefault) {
    return valueForProperty(name, useGlobalDefault);
}

std::optional<ZinqPropertyValue> ZinqBaseElement::propertyWithName(std::string_view name) {
    return valueForProperty(name, true);
}

// Typed reads: a value of the wrong kind is reported and read by its own conversion.

int ZinqBaseElement::intValueForProperty(std::string_view name) {
    const std::optional<ZinqPropertyValue> value = valueForProperty(name);
    if (!value || !value->isNumber())
        ZINQ_ASSERTION_FAILURE("ZinqBaseElement", "intValueForProperty:", "%@ is not a number property.",
                               std::string(name));
    return value ? static_cast<int>(value->intValue()) : 0;
}

float ZinqBaseElement::floatValueForProperty(std::string_view name) {
    const std::optional<ZinqPropertyValue> value = valueForProperty(name);
    if (!value || !value->isNumber())
        ZINQ_ASSERTION_FAILURE("ZinqBaseElement", "floatValueForProperty:", "%@ is not a number property.",
                               std::string(name));
    return value ? static_cast<float>(value->floatValue()) : 0.0f;
}

bool ZinqBaseElement::boolValueForProperty(std::string_view name) {
    const std::optional<ZinqPropertyValue> value = valueForProperty(name);
    if (!value || !value->isNumber())
        ZINQ_ASSERTION_FAILURE("ZinqBaseElement", "boolValueForProperty:", "%@ is not a number property.",
                               std::string(name));
    return value ? value->boolValue() : false;
}

std::string ZinqBaseElement::stringValueForProperty(std::string_view name) {
    const std::optional<ZinqPropertyValue> value = valueForProperty(name);
    if (!value || !value->isString()) {
        ZINQ_ASSERTION_FAILURE("ZinqBaseElement", "stringValueForProperty:", "%@ is not a string property.",
                               std::string(name));
        // Callers go on with text, so a value of another kind is answered as it describes itself.
        return value ? value->description() : std::string();
    }
    return value->string();
}

std::string ZinqBaseElement::stringValueForEnumProperty(std::string_view name) {
    return ZinqPropertyParser::stringValueForEnumeratedProperty(intPropertyWithName(name), name).value_or("");
}

// Explicit values.

void ZinqBaseElement::setValueForProperty(const std::optional<std::string>& value, std::string_view name) {
    setValueForProperty(value, name, true);
}

void ZinqBaseElement::setValueForProperty(const std::optional<std::string>& value, std::string_view name,
                                          bool treatingLeadingTildeAsBindingIndicator) {
    if (!value) {
        if (const auto found = properties_.find(name); found != properties_.end())
            properties_.erase(found);
    } else if (treatingLeadingTildeAsBindingIndicator && value->starts_with('~')) {
        // The binding holds this element weakly: the element owns the binding through its values.
        std::weak_ptr<ZinqBindingDelegate> delegate;
        if (const std::shared_ptr<ZinqElement> owner = weak_from_this().lock())
            delegate = std::static_pointer_cast<ZinqBaseElement>(owner);
        storeExplicitValue(name, ZinqPropertyValue(ZinqBinding::bindingWithAttribute(*value, delegate)));
    } else {
        storeExplicitValue(name, parsedValue(*value, name));
    }
    invalidateLoadedProperty(name);
    if (!handlePropertyChanged(name)) {
        if (const std::shared_ptr<ZinqHost> host = host_.lock())
            host->scheduleUpdate();
    }
}

void ZinqBaseElement::storeExplicitValue(std::string_view name, ZinqPropertyValue value) {
    if (const auto found = properties_.find(name); found != properties_.end())
        found->second = std::move(value);
    else
        properties_.emplace(std::string(name), std::move(value));
}

std::optional<ZinqPropertyValue> ZinqBaseElement::explicitValueForProperty(std::string_view name) const {
    if (const auto found = properties_.find(name); found != properties_.end())
        return found->second;
    return std::nullopt;
}

void ZinqBaseElement::takeProperty(std::string_view name, const Pointer& fromElement) {
    if (!fromElement)
        return;
    std::optional<ZinqPropertyValue> value = fromElement->propertyWithName(name);
    if (!value)
        return;
    storeExplicitValue(name, std::move(*value));
    // A value read before the copy would otherwise hide it.
    invalidateLoadedProperty(name);
}

// Cache.

void ZinqBaseElement::invalidateLoadedProperty(std::string_view name) {
    if (name == ZinqPropertyName::Collapsed) {
        collapsed_.reset();
        // Shown again, the children's bindings are walked again: what was learnt without them no longer covers it.
        noteBindingsBelow();
    }
    loadedProperties_.forget(name);
    if (!ZinqPropertyParser::propertyInherits(name))
        return;
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->invalidateLoadedProperty(name);
    }
}

void ZinqBaseElement::invalidateAllLoadedProperties() {
    forgetLoadedPropertiesInTree();
    // What the walks learnt of the names read here and above no longer holds: a collapsed state may read otherwise.
    noteBindingsBelow();
}

void ZinqBaseElement::forgetLoadedPropertiesInTree() {
    loadedProperties_.clear();
    collapsed_.reset();
    namesBelowKnown_ = false;
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->forgetLoadedPropertiesInTree();
    }
}

bool ZinqBaseElement::validateLoadedBindings(bool changedNamesOnly) {
    // Change handling may read and cache properties again, so the walk goes over the bindings found first
    // (most elements have none, and every full layout comes here).
    if (loadedProperties_.bindingCount() == 0)
        return false;
    bool sizeMayChange = false;
    for (const auto& [name, binding] : loadedProperties_.bindings(changedNamesOnly)) {
        // Taken before the names are read: a change made meanwhile is newer than the look.
        const std::uint64_t generation = ZinqBindingChanges::generation();
        if (!binding->evaluationHasChanged()) {
            binding->noteCheckedAt(generation);
            continue;
        }
        invalidateLoadedProperty(name);
        handlePropertyChanged(name);
        // A new text that leaves its element's size as it was needs no layout either.
        sizeMayChange = sizeMayChange || (!propertyChangeKeepsLayout(name) &&
                                          !(name == ZinqPropertyName::Text && contentChangeKeepsSize()));
    }
    return sizeMayChange;
}

bool ZinqBaseElement::validateLoadedBindingsInTree(bool changedNamesOnly) {
    // Most of a window holds no binding: a progress tick walks only the branches that do.
    if (!bindingsBelow_)
        return false;
    // After changes of binding values alone, a subtree none of whose bindings reads a changed name is passed by:
    // a tick that changes nothing the window shows looks into no element.
    if (changedNamesOnly && namesBelowHold())
        return false;
    ++gBindingWalkVisits;
    // Taken before any binding is looked at: a change made during the walk is newer than what it learns.
    const std::uint64_t generation = ZinqBindingChanges::generation();
    const bool knewNames = namesBelowKnown_;
    bool sizeMayChange = validateLoadedBindings(changedNamesOnly);
    // Most of the elements that hold bindings are leaves: nothing below them to walk or to keep a mark for.
    if (children_.empty()) {
        bindingsBelow_ = loadedProperties_.bindingCount() > 0;
        learnNamesBelow(generation, false, knewNames);
        return sizeMayChange;
    }
    // A collapsed subtree is not walked, so it keeps its mark.
    if (isCollapsed()) {
        learnNamesBelow(generation, false, knewNames);
        return sizeMayChange;
    }
    // The children that may hold one, from those the element has now (the change handling may have added some,
    // which come marked). Held while they are walked: the walk may take them out of the tree.
    std::vector<Pointer> marked;
    for (const Pointer& child : children_) {
        if (!child || (child->mayHoldLoadedBindings() &&
                       !(changedNamesOnly && child->baseElement() && child->baseElement()->namesBelowHold())))
            marked.push_back(child);
    }
    for (const Pointer& child : marked) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            sizeMayChange = element->validateLoadedBindingsInTree(changedNamesOnly) || sizeMayChange;
    }
    bool below = loadedProperties_.bindingCount() > 0;
    for (const Pointer& child : children_)
        below = below || !child || child->mayHoldLoadedBindings();
    bindingsBelow_ = below;
    learnNamesBelow(generation, true, knewNames);
    return sizeMayChange;
}

void ZinqBaseElement::learnNamesBelow(std::uint64_t generation, bool withChildren, bool knewNames) {
    // Known before the walk and not forgotten during it (nothing loaded or added below, every child still knows its
    // own): the same names, now known to hold as of this walk.
    bool childrenKnow = true;
    if (withChildren) {
        for (const Pointer& child : children_) {
            if (child && !child->mayHoldLoadedBindings())
                continue;
            const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
            childrenKnow = childrenKnow && element && element->namesBelowKnown_;
        }
    }
    if (knewNames && namesBelowKnown_ && childrenKnow) {
        namesBelowCheckedAt_ = generation;
        return;
    }
    std::vector<const std::atomic<std::uint64_t>*> names;
    bool known = childrenKnow;
    for (const auto& [name, binding] : loadedProperties_.bindings(false)) {
        known = known && binding->followsItsNames();
        names.insert(names.end(), binding->identifierChanges().begin(), binding->identifierChanges().end());
    }
    if (withChildren && known) {
        for (const Pointer& child : children_) {
            if (child && !child->mayHoldLoadedBindings())
                continue;
            const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
            names.insert(names.end(), element->namesBelow_.begin(), element->namesBelow_.end());
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    namesBelow_ = std::move(names);
    namesBelowCheckedAt_ = generation;
    namesBelowKnown_ = known;
}

bool ZinqBaseElement::namesBelowHold() const {
    return namesBelowKnown_ && !ZinqBindingChanges::changedSince(namesBelow_, namesBelowCheckedAt_);
}

bool ZinqBaseElement::namesBelowCover(ZinqBinding& binding) const {
    if (!namesBelowKnown_)
        return false;
    binding.ensureExpressionParsed();
    if (!binding.parsedExpression())
        return false;
    for (const std::atomic<std::uint64_t>* name : binding.identifierChanges()) {
        if (!std::binary_search(namesBelow_.begin(), namesBelow_.end(), name))
            return false;
    }
    return true;
}

bool ZinqBaseElement::mayHoldLoadedBindings() const {
    return bindingsBelow_;
}

void ZinqBaseElement::noteBindingsBelow() {
    // Up to the root: an ancestor that knew its subtree's names no longer does.
    for (ZinqBaseElement* element = this; element; element = element->parentBaseElement()) {
        element->bindingsBelow_ = true;
        element->namesBelowKnown_ = false;
    }
}

std::uint64_t ZinqBaseElement::bindingWalkVisits() {
    return gBindingWalkVisits;
}

bool ZinqBaseElement::updateChangedBindings() {
    if (isLayingOut())
        return true;
    return validateLoadedBindingsInTree(true);
}

bool ZinqBaseElement::propertyChangeKeepsLayout(std::string_view name) {
    // Kept short on purpose: anything not listed lays the window out again.
    return name == ZinqPropertyName::Progress;
}

void ZinqBaseElement::setValueForPropertyInPlace(const std::string& value, std::string_view name) {
    storeExplicitValue(name, parsedValue(value, name));
    invalidateLoadedProperty(name);
    handlePropertyChanged(name);
}

// Change handling.

bool ZinqBaseElement::handlePropertyChanged(std::string_view name) {
    if (name == ZinqPropertyName::Visible) {
        updateVisibility();
        startAnimatingAll();
        return true;
    }
    if (name == ZinqPropertyName::Collapsed) {
        startAnimatingAll();
        return false;
    }
    if (name == ZinqPropertyName::IsDefaultButton) {
        if (boolValueForProperty(ZinqPropertyName::IsDefaultButton)) {
            // Clearing the tree clears this element too, and reading its value meanwhile caches that false;
            // the true stored back must replace the cached value, or the new default button reads false.
            if (const std::shared_ptr<ZinqBaseElement> root = asBaseElement(this->root()))
                root->clearDefaultButton();
            storeExplicitValue(name, parsedValue("true", name));
            invalidateLoadedProperty(name);
        }
        return false;
    }
    if (name == ZinqPropertyName::ToolTipText) {
        updateBorderView();
        return false;
    }
    return false;
}

// Bindings.

void ZinqBaseElement::setValueForBinding(const std::optional<std::string>& value, const std::string& name) {
    ZinqBindingChanges::noteChanged(name);
    if (!value) {
        bindingValues_.erase(name);
        return;
    }
    bindingValues_.insert_or_assign(name, *value);
}

std::optional<std::string> ZinqBaseElement::valueForBinding(const std::string& name) {
    if (const auto found = bindingValues_.find(name); found != bindingValues_.end())
        return found->second;
    if (const std::shared_ptr<ZinqElementParent> parent = parent_.lock())
        return parent->valueForBinding(name);
    return std::nullopt;
}

std::optional<std::string> ZinqBaseElement::resolveBinding(const std::string& name) {
    if (const auto found = bindingValues_.find(name); found != bindingValues_.end())
        return found->second;
    if (const std::shared_ptr<ZinqElementParent> parent = parent_.lock())
        return parent->resolveBinding(name);
    if (const std::shared_ptr<ZinqHost> host = host_.lock())
        return host->resolveBinding(name);
    return std::nullopt;
}

bool ZinqBaseElement::parentChainIncludesValue(const ZinqPropertyValue& value, std::string_view forProperty) {
    const std::optional<ZinqPropertyValue> own = propertyWithName(forProperty, false);
    if (own && *own == value)
        return true;
    if (const std::shared_ptr<ZinqElementParent> parent = parent_.lock())
        return parent->parentChainIncludesValue(value, forProperty);
    return false;
}

// State predicates.

bool ZinqBaseElement::isCollapsed() {
    if (collapsed_ && !(collapsed_->binding && collapsed_->binding->namesChangedSince(collapsed_->readAt)))
        return collapsed_->collapsed;
    const std::uint64_t readAt = ZinqBindingChanges::generation();
    const ZinqLoadedProperties::Entry& entry = loadedEntry(ZinqPropertyName::Collapsed);
    const bool bound = entry.value && entry.value->isBinding();
    std::shared_ptr<ZinqBinding> binding = bound ? entry.value->binding() : nullptr;
    const bool collapsed = boolPropertyWithName(ZinqPropertyName::Collapsed);
    // A binding that does not parse names nothing to watch: it is read every time.
    if (bound && !(binding && binding->parsedExpression()))
        collapsed_.reset();
    else
        collapsed_ = KeptCollapsed{std::move(binding), readAt, collapsed};
    return collapsed;
}

bool ZinqBaseElement::isDisabled() {
    return boolPropertyWithName(ZinqPropertyName::Disabled);
}

bool ZinqBaseElement::isTabStop() {
    return boolPropertyWithName(ZinqPropertyName::IsTabStop);
}

bool ZinqBaseElement::fillHorizontal() {
    return boolPropertyWithName(ZinqPropertyName::FillHorizontal);
}

bool ZinqBaseElement::fillVertical() {
    return boolPropertyWithName(ZinqPropertyName::FillVertical);
}

int ZinqBaseElement::paddingBetweenChildren() {
    return intPropertyWithName(ZinqPropertyName::PaddingBetweenChildren);
}

bool ZinqBaseElement::isVisible() {
    return boolPropertyWithName(ZinqPropertyName::Visible) && !isCollapsed();
}

bool ZinqBaseElement::isTrueVisible() {
    return !parentChainIncludesValue(parsedValue("true", ZinqPropertyName::Collapsed), ZinqPropertyName::Collapsed) &&
           !parentChainIncludesValue(parsedValue("false", ZinqPropertyName::Visible), ZinqPropertyName::Visible);
}

bool ZinqBaseElement::isTrueDisabled() {
    return parentChainIncludesValue(parsedValue("true", ZinqPropertyName::Disabled), ZinqPropertyName::Disabled);
}

bool ZinqBaseElement::isLeftToRight() {
    return intPropertyWithName(ZinqPropertyName::LayoutDirection) == 0;
}

bool ZinqBaseElement::isRightToLeft() {
    return intPropertyWithName(ZinqPropertyName::LayoutDirection) == 1;
}
