#pragma once
// What a binding asks for the values of names: the element that owns the bound property, or the host of a
// resource file. Bindings hold their delegate weakly, so a delegate may go away before its bindings; its names
// are then simply unresolved.

#include <optional>
#include <string>

class ZinqBindingDelegate {
public:
    virtual ~ZinqBindingDelegate() = default;

    // The value published under `name`, or none when nothing is (the null marker counts as none).
    virtual std::optional<std::string> resolveBinding(const std::string& name) = 0;
};
