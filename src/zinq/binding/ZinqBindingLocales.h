#pragma once
// The toolkit's own table from Windows language identifiers (LCIDs) to locale names, used by the formatting
// functions of bindings. It is deliberately separate from the application's LCID table.

#include <optional>
#include <string_view>

class ZinqBindingLocales {
public:
    // "de_DE" for 1031; none for an LCID the table does not hold.
    static std::optional<std::string_view> localeForLCID(int lcid);
};
