#pragma once
// An element's loaded properties: the values its lookup chain found, absences included, each with the global
// default read for an absence kept beside it, and how many of the values are bindings. The element decides what
// is looked up and when it is forgotten; this holds the entries and keeps the count of bindings right.
//
// Reading a property is the commonest thing a layout does, and an element reads a few dozen names: the entries
// and their hashes lie in runs of their own, found through a small open-addressed index (a power of two at least
// twice the entries, probed in turn), which costs neither a hash table's division nor its scattered nodes. Entries
// move when others are added or dropped: a pointer to one holds until the next add, forget or clear.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zinq/properties/ZinqPropertyValue.h"

class ZinqBinding;

class ZinqLoadedProperties {
public:
    struct Entry {
        // None for a cached absence.
        std::optional<ZinqPropertyValue> value;
        // For an absence: the global default once read (the global set never changes once made), so a layout's
        // many reads of unset properties stay one look-up each.
        std::optional<ZinqPropertyValue> globalDefault;
    };

    // The hash find and add take: the name's length and its first and last eight bytes, mixed. Property names
    // are short and come from the markup's own vocabulary, and equal hashes only cost a comparison more.
    static std::size_t hashOf(std::string_view name) {
        std::uint64_t head = 0, tail = 0;
        if (name.size() >= 8) {
            std::memcpy(&head, name.data(), 8);
            std::memcpy(&tail, name.data() + name.size() - 8, 8);
        } else {
            for (const char c : name)
                head = head << 8 | static_cast<unsigned char>(c);
            tail = head;
        }
        std::uint64_t hash = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ name.size();
        hash ^= hash >> 29;
        return static_cast<std::size_t>(hash);
    }

    // The name's entry; none when it is not loaded. `hash` is hashOf(name).
    Entry* find(std::string_view name, std::size_t hash) {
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
    // A new entry for a name not loaded yet.
    Entry& add(std::string_view name, std::size_t hash, std::optional<ZinqPropertyValue> value);
    // Gives an entry of this set a newly looked-up value; the global default read for it goes.
    void replace(Entry& entry, std::optional<ZinqPropertyValue> value);
    // Drops the name's entry; true when there was one.
    bool forget(std::string_view name);
    void clear();

    std::size_t size() const { return entries_.size(); }
    // How many of the entries hold a binding.
    std::size_t bindingCount() const { return bindings_; }
    // The loaded names, in name order.
    std::vector<std::string> names() const;
    // The loaded bindings in name order; with changedNamesOnly only those that read a name changed since they
    // last looked (ZinqBinding::namesChangedSinceChecked).
    std::vector<std::pair<std::string, std::shared_ptr<ZinqBinding>>> bindings(bool changedNamesOnly) const;

private:
    static bool isBinding(const std::optional<ZinqPropertyValue>& value) { return value && value->isBinding(); }
    // Puts entry `index` into the index at the first free slot of its probe run.
    void place(std::size_t index);
    void reindex();

    std::vector<std::size_t> hashes_;
    std::vector<std::pair<std::string, Entry>> entries_;
    // One more than the entry each slot leads to; 0 for a free slot.
    std::vector<std::uint32_t> slots_;
    std::size_t bindings_ = 0;
};
