#pragma once
// The wizard's localized string file ("resource_strings.dyv" in an LCID folder of the bundle's
// resources), read once into a dictionary. It lives here, below the wizard, because the application
// services read it too. A file that cannot be read, does not parse or has more than
// kMaximumStringTableBytes (ResourceReaders.h; it is then not read) gives no object and one warning in
// the application log. Paths are Mac paths; URLs are file URLs of Mac paths.

#include "mac/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

// The string file: "LocalizableString" elements under a "LocalizableStrings" root, "RcFileId" (a number
// as text) -> "BaseText" sanitised as SanitizedWizardText (ResourceReaders.h) says.
class DyvFile {
public:
    static std::shared_ptr<DyvFile> initWithPath(const std::string& macPath);
    static std::shared_ptr<DyvFile> initWithURL(const std::string& fileURL);
    // The file's bytes; none when they are empty or do not parse as XML.
    static std::shared_ptr<DyvFile> initWithDyvData(const std::string& bytes);

    // The text stored under the id's decimal text; none when the file has no such string.
    std::optional<std::string> localizedStringForID(unsigned id) const;
    // The same text with every "&" (a control title's mnemonic mark) removed.
    std::optional<std::string> controlTitleStringForID(unsigned id) const;
    std::optional<std::string> localizedStringForName(const std::string& name) const;
    std::optional<std::string> controlTitleStringForName(const std::string& name) const;

    const mac::Value& strings() const { return strings_; }

    explicit DyvFile(mac::Value strings) : strings_(std::move(strings)) {}
    // The table made in place by `make` (moving a freshly read table here makes gcc see uninitialised storage).
    template <typename Make> DyvFile(std::in_place_t, Make make) : strings_(make()) {}

private:
    mac::Value strings_;
};
