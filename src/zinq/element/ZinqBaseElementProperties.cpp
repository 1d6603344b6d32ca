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

ZinqPropertyValue ZinqBaseElement::parsedValue(std::string_view text, std::string_view name) const {
    return propertyParser()->parseValue(text, name);
}

// Lookup.

std::vector<std::string> ZinqBaseElement::loadedPropertiesEnumerator() const {
    std::vector<std::string> names;
    names.reserve(loadedProperties_.size());
    for (const auto& entry : loadedProperties_)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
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

ZinqBaseElement::LoadedProperty* ZinqBaseElement::LoadedPropertyMap::find(std::string_view name, std::size_t hash) {
    if (slots_.empty())
        return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t i = slots_[slot] - 1;
        if (hashes_[i] == hash && entries_[i].first == name)
            return &entries_[i].second;
    }
    return nullptr;
}

void ZinqBaseElement::LoadedPropertyMap::place(std::size_t index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hashes_[index] & mask;
    while (slots_[slot] != 0)
        slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(index + 1);
}

void ZinqBaseElement::LoadedPropertyMap::reindex() {
    std::size_t size = 16;
    while (size < entries_.size() * 2)
        size *= 2;
    slots_.assign(size, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        place(i);
}

ZinqBaseElement::LoadedProperty& ZinqBaseElement::LoadedPropertyMap::add(std::string_view name, std::size_t hash,
                                                                         LoadedProperty property) {
    hashes_.push_back(hash);
    entries_.emplace_back(std::string(name), std::move(property));
    if (entries_.size() * 2 > slots_.size())
        reindex();
    else
        place(entries_.size() - 1);
    return entries_.back().second;
}

std::optional<ZinqBaseElement::LoadedProperty> ZinqBaseElement::LoadedPropertyMap::take(std::string_view name) {
    const std::size_t hash = hashOf(name);
    for (std::size_t i = 0; i < hashes_.size(); ++i) {
        if (hashes_[i] != hash || entries_[i].first != name)
            continue;
        std::optional<LoadedProperty> taken = std::move(entries_[i].second);
        // The last entry fills the gap: the order of the entries means nothing. Dropping is rare beside reading,
        // so the index is made again rather than mended.
        if (i + 1 != entries_.size()) {
            hashes_[i] = hashes_.back();
            entries_[i] = std::move(entries_.back());
        }
        hashes_.pop_back();
        entries_.pop_back();
        reindex();
        return taken;
    }
    return std::nullopt;
}

void ZinqBaseElement::LoadedPropertyMap::clear() {
    hashes_.clear();
    entries_.clear();
    slots_.clear();
}

ZinqBaseElement::LoadedProperty& ZinqBaseElement::loadedEntry(std::string_view name) {
    const std::size_t hash = LoadedPropertyMap::hashOf(name);
    if (LoadedProperty* found = loadedProperties_.find(name, hash))
        return *found;
    std::optional<ZinqPropertyValue> value = loadPropertyWithName(name);
    if (value && value->isBinding()) {
        ++loadedBindings_;
        noteBindingsBelow();
    }
    // Looked for again: loading may have asked other elements, and through them this one, for the same name.
    if (LoadedProperty* found = loadedProperties_.find(name, hash)) {
        if (name == ZinqPropertyName::Collapsed)
            collapsed_.reset();
        if (found->value && found->value->isBinding())
            --loadedBindings_;
        *found = LoadedProperty{std::move(value), std::nullopt};
        return *found;
    }
    return loadedProperties_.add(name, hash, LoadedProperty{std::move(value), std::nullopt});
}

std::optional<ZinqPropertyValue> ZinqBaseElement::loadedPropertyWithName(std::string_view name) {
    return loadedEntry(name).value;
}

std::optional<ZinqPropertyValue> ZinqBaseElement::valueForProperty(std::string_view name, bool useGlobalDefault) {
    // A copy: evaluating a binding below may drop the entry.
    std::optional<ZinqPropertyValue> value;
    LoadedProperty& entry = loadedEntry(name);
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
    if (name == ZinqPropertyName::Collapsed)
        collapsed_.reset();
    if (const std::optional<LoadedProperty> taken = loadedProperties_.take(name)) {
        if (taken->value && taken->value->isBinding())
            --loadedBindings_;
    }
    if (!ZinqPropertyParser::propertyInherits(name))
        return;
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->invalidateLoadedProperty(name);
    }
}

void ZinqBaseElement::invalidateAllLoadedProperties() {
    loadedProperties_.clear();
    collapsed_.reset();
    loadedBindings_ = 0;
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->invalidateAllLoadedProperties();
    }
}

bool ZinqBaseElement::validateLoadedBindings(bool changedNamesOnly) {
    // Change handling may read and cache properties again, so the walk goes over the bindings found first
    // (most elements have none, and every full layout comes here).
    if (loadedBindings_ == 0)
        return false;
    std::vector<std::pair<std::string, std::shared_ptr<ZinqBinding>>> bindings;
    for (const auto& [name, entry] : loadedProperties_) {
        if (!entry.value || !entry.value->isBinding())
            continue;
        std::shared_ptr<ZinqBinding> binding = entry.value->binding();
        if (binding && (!changedNamesOnly || binding->namesChangedSinceChecked()))
            bindings.emplace_back(name, std::move(binding));
    }
    // In name order, whatever the table's.
    std::sort(bindings.begin(), bindings.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    bool sizeMayChange = false;
    for (const auto& [name, binding] : bindings) {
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
    bool sizeMayChange = validateLoadedBindings(changedNamesOnly);
    // Most of the elements that hold bindings are leaves: nothing below them to walk or to keep a mark for.
    if (children_.empty()) {
        bindingsBelow_ = loadedBindings_ > 0;
        return sizeMayChange;
    }
    // A collapsed subtree is not walked, so it keeps its mark.
    if (isCollapsed())
        return sizeMayChange;
    // The children that may hold one, from those the element has now (the change handling may have added some,
    // which come marked). Held while they are walked: the walk may take them out of the tree.
    std::vector<Pointer> marked;
    for (const Pointer& child : children_) {
        if (!child || child->mayHoldLoadedBindings())
            marked.push_back(child);
    }
    for (const Pointer& child : marked) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            sizeMayChange = element->validateLoadedBindingsInTree(changedNamesOnly) || sizeMayChange;
    }
    bool below = loadedBindings_ > 0;
    for (const Pointer& child : children_)
        below = below || !child || child->mayHoldLoadedBindings();
    bindingsBelow_ = below;
    return sizeMayChange;
}

bool ZinqBaseElement::mayHoldLoadedBindings() const {
    return bindingsBelow_;
}

void ZinqBaseElement::noteBindingsBelow() {
    for (ZinqBaseElement* element = this; element && !element->bindingsBelow_; element = element->parentBaseElement())
        element->bindingsBelow_ = true;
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
    const LoadedProperty& entry = loadedEntry(ZinqPropertyName::Collapsed);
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
