#pragma once
// A localized string file ("resource_strings.dyv" in an LCID folder of the bundle's resources): the
// string table of ReadLocalizedStringTable, looked up by the number's decimal text.

#include "mac/Value.h"

#include <memory>
#include <optional>
#include <string>

class DyvFile {
public:
    // The file object; none when nothing can be read at the Mac path.
    static std::shared_ptr<DyvFile> initWithPath(const std::string& macPath);

    // The string stored under the id's decimal text; none when the file has no such string.
    std::optional<std::string> localizedStringForID(unsigned id) const;

    // The table read from the file at the Mac path (initWithPath checks that it can be read). The
    // table is made in place: moving a freshly read value here made gcc see uninitialised storage.
    explicit DyvFile(const std::string& macPath);

private:
    mac::Value table_;
};
