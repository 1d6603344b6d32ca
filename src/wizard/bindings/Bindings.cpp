/*
 * Stores named strings in a chain of tables and tells ZinqBindingChanges about changes, so that
 * expressions reading those names are evaluated again.
 */
#include "wizard/bindings/Bindings.h"

#include "mac/SystemLog.h"
#include "zinq/binding/ZinqBindingChanges.h"

namespace wizard {

// An empty string is a stored value and hides the parent's; passing no value erases the entry,
// after which the parent's value shows through again.
void Bindings::setValueForBinding(const std::optional<std::string>& value, const std::string& name) {
    ZinqBindingChanges::noteChanged(name);
    if (value)
        bindings_[name] = *value;
    else
        bindings_.erase(name);
}

void Bindings::setValuesForBindings(const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
        ZinqBindingChanges::noteChanged(name);
        bindings_[name] = value;
    }
}

void Bindings::setParent(std::shared_ptr<Bindings> parent) {
    // Any name may now answer otherwise.
    ZinqBindingChanges::noteAllChanged();
    parent_ = std::move(parent);
}

std::optional<std::string> Bindings::valueForBinding(const std::string& name) const {
    if (auto it = bindings_.find(name); it != bindings_.end())
        return it->second;
    std::optional<std::string> value;
    if (parent_)
        value = parent_->valueForBinding(name);
    // The parent has already logged by now: a miss through three tables gives three lines, the
    // outermost parent's first.
    if (!value)
        mac::SystemLog::log("No value for binding %@", name);
    return value;
}

} // namespace wizard
