/*
 * Copies named attributes from the root element of one XML settings file onto the root of another
 * and writes the result to disk. Both files are read and parsed before anything is written, so a
 * load that fails leaves the disk as it was. The merge itself happens in the target's parsed tree,
 * which is then turned back into text and handed over to replace the output file in one go. The
 * reason for a failure travels up through a "why" string, and the function that loads or merges
 * logs it with the path.
 */
#include "services/SettingsMerge.h"

#include "mac/ConfinedTree.h"
#include "mac/PlatformRoot.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"
#include "platform/xml/XmlDocument.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

constexpr mode_t kSettingsFileMode = 0600;

// The file's text, or none with the reason.
std::optional<std::string> readText(const std::string& macPath, std::string* why) {
    const auto hostPath = mac::PlatformRoot::tryMap(macPath, why);
    if (!hostPath)
        return std::nullopt;
    // A failed open need not set errno, so a value left by an earlier call could be reported as
    // the reason. With errno cleared, a silent failure falls back to ENOENT below.
    errno = 0;
    std::ifstream in(*hostPath, std::ios::binary);
    if (!in) {
        *why = std::strerror(errno ? errno : ENOENT);
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        *why = std::strerror(errno ? errno : EIO);
        return std::nullopt;
    }
    return text;
}

// Removes each attribute of that name, duplicates included, and appends one new pair. erase
// answers the iterator after the removed entry, so the walk steps forward just when it keeps one.
// The attribute moves to the end: setting a on a, b, a leaves b, a.
void setAttribute(XmlElement& element, const std::string& name, const std::string& value) {
    auto& attributes = element.attributes;
    for (auto it = attributes.begin(); it != attributes.end();)
        it = it->first == name ? attributes.erase(it) : it + 1;
    attributes.emplace_back(name, value);
}

} // namespace

std::unique_ptr<XmlElement> LoadSettingsFileRoot(const std::string& macPath) {
    std::string why;
    const auto text = readText(macPath, &why);
    if (!text) {
        TeskLog(kTeskLogError, "Failed to load settings file at %@ - %@", macPath, why);
        return nullptr;
    }
    auto root = ParseXmlDocument(*text, &why, "UTF-8");
    if (!root)
        TeskLog(kTeskLogError, "Failed initialize XML file at %@ - %@", macPath, why);
    return root;
}

// A new file beside the old one, renamed over it once it is whole.
bool WriteSettingsFileText(const std::string& macPath, const std::string& text, std::string* why) {
    auto parts = mac::ConfinedTree::components(macPath, why);
    if (!parts)
        return false;
    mac::ConfinedTree tree(mac::PlatformRoot::path());
    auto place = tree.place(*parts, false);
    // The reason is taken from errno, so no other call may come between place and strerror.
    if (!place) {
        *why = std::strerror(errno);
        return false;
    }
    // The file is named relative to the folder that place holds, so place has to live until the
    // replacement returns.
    return mac::replaceFileAt(place->folder.get(), place->name, text, kSettingsFileMode, why);
}

bool MergeSettingsAttributes(const std::optional<std::string>& sourcePath, const std::optional<std::string>& targetPath,
                             const std::optional<std::string>& outputPath,
                             const std::optional<std::vector<std::string>>& names, std::size_t count) {
    if (!sourcePath || !targetPath || !names)
        return false;
    const auto source = LoadSettingsFileRoot(*sourcePath);
    if (!source)
        return false;
    auto target = LoadSettingsFileRoot(*targetPath);
    if (!target)
        return false;
    // Both limits apply: a count of 5 with 3 names handles 3, and a count of 0 still rewrites the
    // file. A name the source lacks leaves the target's own attribute alone.
    for (std::size_t i = 0; i < count && i < names->size(); ++i)
        if (const std::string* value = source->attribute((*names)[i]))
            setAttribute(*target, (*names)[i], *value);

    const std::string text = MakeSettingsXmlHeader() + XmlElementString(*target);
    TeskLog(kTeskLogInfo, "Merged settings XML file:");
    const std::string written = outputPath.value_or(*targetPath);
    std::string why;
    if (!WriteSettingsFileText(written, text, &why)) {
        TeskLog(kTeskLogError, "Failed write XML file at %@ - %@", written, why);
        return false;
    }
    return true;
}
