#pragma once
// Which published names have changed, and when: a process-wide count that moves on with every change of a
// name's value in a table bindings read from (the wizard's binding tables, an element's own binding values).
// A binding remembers the count as it was when it last looked at its names' values; a later change of one of
// those names tells it its value may be new, and no change tells it its value is what it was, without
// evaluating it again (the walk after a progress tick looks at the few bindings that read the bar's values).
//
// A change the tables cannot name (a table put under another parent, another language) is noted as a change
// of every name. Safe from any thread.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace ZinqBindingChanges {

using Counter = std::atomic<std::uint64_t>;

// The count now: every change made before this call is at or below it.
std::uint64_t generation();
void noteChanged(const std::string& name);
void noteAllChanged();
// The count at the name's last change (0 before any), for a reader that asks often: it lives as long as the process.
const Counter* counterFor(const std::string& name);
// Whether any of the names (or every name) changed after the count was `since`.
bool changedSince(const std::vector<const Counter*>& names, std::uint64_t since);

} // namespace ZinqBindingChanges
