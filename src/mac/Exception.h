#pragma once
// The platform's exception class (NSException stand-in): a name and a reason.

#include <stdexcept>
#include <string>

namespace mac {

class Exception : public std::runtime_error {
public:
    Exception(std::string name, const std::string& reason) : std::runtime_error(reason), name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    std::string reason() const { return what(); }
    std::string description() const { return what(); }

private:
    std::string name_;
};

inline constexpr const char* kInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* kInternalInconsistencyException = "NSInternalInconsistencyException";

} // namespace mac
