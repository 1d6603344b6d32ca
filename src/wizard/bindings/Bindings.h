#pragma once
// A table of named values that binding expressions read (a property value beginning with "~" names
// them; the host answers resolveBinding from these tables). Tables form a chain through their parent:
// a page's table over the wizard's global table over the application's table, so a page can override a
// wizard-wide value for itself. Lookup walks up the chain; writing never does. Applications derive to
// preset their values. Values are strings (switches "true" and "false").

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace wizard {

class Bindings {
public:
    Bindings() = default;
    virtual ~Bindings() = default;

    // A new, empty table with no parent (applications give their own classes' factory).
    static std::shared_ptr<Bindings> bindings() { return std::make_shared<Bindings>(); }

    // Stores the value under the name in this table; none removes the name from this table only.
    void setValueForBinding(const std::optional<std::string>& value, const std::string& name);
    // Every entry, replacing equal names.
    void setValuesForBindings(const std::map<std::string, std::string>& values);
    // Every name the chain answers may change: bindings that read any of them look again (ZinqBindingChanges), as
    // they do after each value written here.
    void setParent(std::shared_ptr<Bindings> parent);
    const std::shared_ptr<Bindings>& parent() const { return parent_; }

    // This table's value, else the parent's; none when the chain has none. Every table on the way
    // writes "No value for binding <name>" to the system console on a miss.
    std::optional<std::string> valueForBinding(const std::string& name) const;

    // A new table of the same class with the same entries and the same parent; later changes of
    // either table are not seen by the other.
    virtual std::shared_ptr<Bindings> copy() const { return std::shared_ptr<Bindings>(new Bindings(*this)); }

    const std::map<std::string, std::string>& entries() const { return bindings_; }

protected:
    Bindings(const Bindings&) = default;

private:
    std::map<std::string, std::string> bindings_;
    std::shared_ptr<Bindings> parent_;
};

} // namespace wizard
