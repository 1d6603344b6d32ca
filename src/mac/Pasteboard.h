#pragma once
// NSPasteboard's general pasteboard, kept in the process: a declaration of types with an owner, then
// the data of each declared type. Nothing is journalled: what the user copies may be a password.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mac {

inline constexpr const char* kPasteboardTypeString = "public.utf8-plain-text";

class Pasteboard {
public:
    static Pasteboard& general();

    // declareTypes:owner: empties the pasteboard and names the types it will hold; answers the new
    // change count.
    long declareTypes(const std::vector<std::string>& types, const std::string& owner);
    // setString:forType: false when the type was not declared.
    bool setString(const std::string& text, const std::string& type);
    std::optional<std::string> stringForType(const std::string& type);
    std::string owner();
    long changeCount();

private:
    std::mutex lock_;
    long changeCount_ = 0;
    std::string owner_;
    std::vector<std::pair<std::string, std::optional<std::string>>> items_;
};

} // namespace mac
