#pragma once
// Carries chosen attributes of one set-up settings file's root element over to another's.

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct XmlElement;

// For each of the first count names: when the source's root element has that attribute, the
// target's loses its own and gets the source's copy. The target element is written with the settings
// header and pretty printing to the output path, or back to the target when there is none: as a new
// file renamed over the old one (mode 0600), so a failed write leaves the old file whole. False, with
// an Error line, when a file cannot be read, does not parse or cannot be written.
bool MergeSettingsAttributes(const std::optional<std::string>& sourcePath, const std::optional<std::string>& targetPath,
                             const std::optional<std::string>& outputPath,
                             const std::optional<std::vector<std::string>>& names, std::size_t count);

// The root element of a settings file read as UTF-8; none after an Error line ("Failed to load settings
// file at ..." when it cannot be read, "Failed initialize XML file at ..." when it does not parse).
std::unique_ptr<XmlElement> LoadSettingsFileRoot(const std::string& macPath);

// Writes a settings file's text as a new file (mode 0600) renamed over the old one; false with the
// reason when it cannot.
bool WriteSettingsFileText(const std::string& macPath, const std::string& text, std::string* why);
