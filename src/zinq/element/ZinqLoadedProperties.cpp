/*
 * Stores entries, their hashes and an open-addressed index over them in three vectors. Position i
 * means the same entry in the first two, and a slot holds i + 1, so a change to one has to be
 * carried through to the others. Adding either places one entry or rebuilds the index, while
 * dropping an entry always rebuilds it. A running count of bindings is adjusted on each change,
 * which lets a listing of bindings return at once when there are none.
 */
#include "zinq/element/ZinqLoadedProperties.h"

#include "zinq/binding/ZinqBinding.h"

#include <algorithm>

// Ends only because a free slot exists: the callers keep the index at most half full. The mask
// works as a remainder since the size is a power of two.
void ZinqLoadedProperties::place(std::size_t index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hashes_[index] & mask;
    while (slots_[slot] != 0)
        slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(index + 1);
}

void ZinqLoadedProperties::reindex() {
    std::size_t size = 16;
    while (size < entries_.size() * 2)
        size *= 2;
    slots_.assign(size, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        place(i);
}

// Doesn't look for an existing entry, so a name added twice would get two. The ninth entry makes
// 18 > 16 and the index grows to 32 slots; the first finds no slots at all and gets 16.
ZinqLoadedProperties::Entry& ZinqLoadedProperties::add(std::string_view name, std::size_t hash,
                                                       std::optional<ZinqPropertyValue> value) {
    // Has to be asked before the value is moved into the entry.
    if (isBinding(value))
        ++bindings_;
    hashes_.push_back(hash);
    entries_.emplace_back(std::string(name), Entry{std::move(value), std::nullopt});
    if (entries_.size() * 2 > slots_.size())
        reindex();
    else
        place(entries_.size() - 1);
    return entries_.back().second;
}

// The name and position stay as they are, so the index needs no change.
void ZinqLoadedProperties::replace(Entry& entry, std::optional<ZinqPropertyValue> value) {
    if (isBinding(entry.value))
        --bindings_;
    if (isBinding(value))
        ++bindings_;
    entry = Entry{std::move(value), std::nullopt};
}

bool ZinqLoadedProperties::forget(std::string_view name) {
    const std::size_t hash = hashOf(name);
    for (std::size_t i = 0; i < hashes_.size(); ++i) {
        if (hashes_[i] != hash || entries_[i].first != name)
            continue;
        if (isBinding(entries_[i].second.value))
            --bindings_;
        // The last entry fills the gap: the order of the entries means nothing. Dropping is rare beside reading,
        // so the index is made again rather than mended.
        if (i + 1 != entries_.size()) {
            // The hash moves along with its entry to keep both runs in step. The check above
            // spares the last entry a move onto itself.
            hashes_[i] = hashes_.back();
            entries_[i] = std::move(entries_.back());
        }
        hashes_.pop_back();
        entries_.pop_back();
        // Merely zeroing the slot would cut probe runs passing through it, and find would miss the
        // names behind.
        reindex();
        return true;
    }
    return false;
}

void ZinqLoadedProperties::clear() {
    hashes_.clear();
    entries_.clear();
    slots_.clear();
    bindings_ = 0;
}

std::vector<std::string> ZinqLoadedProperties::names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& entry : entries_)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::pair<std::string, std::shared_ptr<ZinqBinding>>>
ZinqLoadedProperties::bindings(bool changedNamesOnly) const {
    std::vector<std::pair<std::string, std::shared_ptr<ZinqBinding>>> found;
    if (bindings_ == 0)
        return found;
    for (const auto& [name, entry] : entries_) {
        if (!isBinding(entry.value))
            continue;
        std::shared_ptr<ZinqBinding> binding = entry.value->binding();
        if (binding && (!changedNamesOnly || binding->namesChangedSinceChecked()))
            found.emplace_back(name, std::move(binding));
    }
    // Entries lie in no useful order once a drop has moved the last one into a gap.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return found;
}
