#pragma once
// Finds the wizard's resources in the application bundle for the current language (an LCID): first in
// the language's folder (<resources>/lcid/<lcid>), then in the English folder (lcid/1033), then among
// the bundle's unlocalized resources. A resource name is a plain file name: one holding "/" or "..",
// which could reach outside those folders, is refused and logged.
//
// The application's loader derives from this one: it answers the string hooks from its string file and
// reloads its files in lcidChanged. A localized text is used as a format only through
// formattedStringForID, which never reads an argument the text's conversions do not fit.
//
// A bundle does not change while the program runs: what a look-up finds, a path or none, is remembered (per
// bundle and language) until the language is set again, since each look-up checks every folder of the path on
// disk.

#include "mac/Format.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace wizard {

class ResourceLoader {
public:
    // The preferred installed language (TeskLCID userLcid, 1033 when none fits).
    ResourceLoader();
    virtual ~ResourceLoader() = default;

    int lcid() const { return lcid_; }
    // Stores the LCID, then calls lcidChanged.
    void setLcid(int lcid);
    // A subclass reloads its files here; the base does nothing.
    virtual void lcidChanged() {}
    // The locale identifier of the LCID ("en_US"); empty for an LCID outside the table.
    std::string locale() const;

    // Hooks for the localized texts; the base has none.
    virtual std::optional<std::string> localizedStringForID(unsigned /*stringId*/) { return std::nullopt; }
    virtual std::optional<std::string> controlTitleStringForID(unsigned /*stringId*/) { return std::nullopt; }
    // The control title with every "<" and ">" removed and the white space around it trimmed.
    std::optional<std::string> controlReferenceStringForID(unsigned stringId);
    // The localized text formatted with the arguments (mac::formatLocalized: a text whose conversions do
    // not fit them is answered as it stands); none when there is no such text.
    template <typename... Args> std::optional<std::string> formattedStringForID(unsigned stringId, const Args&... args);

    // The Mac path of the resource "name.type" (or "name" when the type is empty), looked up as above;
    // none when no folder has it or the name is refused.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type = {});
    // The same as a file URL.
    std::optional<std::string> urlForResource(const std::string& name, const std::string& type = {});

    static constexpr int kFallbackLcid = 1033;

private:
    std::optional<std::string> lookUp(const std::string& resourcePath, int lcid, const std::string& fileName,
                                      const std::string& name, const std::string& type);

    int lcid_;
    std::mutex foundLock_;
    // What each look-up found, a path or none (the bundle does not change while the program runs), by the
    // platform root, the bundle's resource folder, the LCID and the file name.
    std::map<std::string, std::optional<std::string>> found_;
};

template <typename... Args>
std::optional<std::string> ResourceLoader::formattedStringForID(unsigned stringId, const Args&... args) {
    auto text = localizedStringForID(stringId);
    if (!text)
        return std::nullopt;
    return mac::formatLocalized(*text, args...);
}

} // namespace wizard
