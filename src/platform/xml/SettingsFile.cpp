/*
 * Reads a settings XML file into a table from element name to text and looks settings up in it.
 * Path, URL and the bundle's default all go through initWithPath, which reads the bytes and hands
 * them to settingsFileFromBytes, as raw data is directly. A failure before there is a parsed root
 * gives null, whereas a wrong root gives an object without settings.
 */
#include "platform/xml/SettingsFile.h"

#include "mac/Bundle.h"
#include "platform/log/TeskLog.h"
#include "platform/xml/ResourceReaders.h"
#include "platform/xml/XmlDocument.h"

namespace {

constexpr const char* kSettingsFileWhat = "the settings file";

// The element's text with its descendants' text after its own (a setting is a leaf in practice).
void appendSettingText(const XmlElement& element, std::string& out) {
    out += element.text;
    for (const auto& child : element.children)
        appendSettingText(*child, out);
}

std::shared_ptr<SettingsFile> settingsFileFromBytes(const std::string& bytes, const std::string& where) {
    auto root = ParseWizardFile(bytes, kSettingsFileWhat, where);
    if (!root)
        return nullptr;
    if (root->name != "Settings") {
        TeskLog(kTeskLogWarning, "The settings file \"%@\" has no Settings root: it holds no settings", where);
        return std::make_shared<SettingsFile>(std::in_place, [](mac::Value&) {});
    }
    return std::make_shared<SettingsFile>(std::in_place, [&](mac::Value& settings) {
        for (const auto& child : root->children) {
            // Must start empty for each child, because appendSettingText only appends.
            std::string value;
            appendSettingText(*child, value);
            // A repeated name keeps its last value. An element without text is stored as an empty
            // string, which valueForSetting returns, while an absent setting gives none.
            settings.set(child->name, value);
        }
    });
}

} // namespace

std::shared_ptr<SettingsFile> SettingsFile::initWithPath(const std::string& macPath) {
    auto bytes = ReadWizardFileBytes(macPath, kSettingsFileWhat);
    return bytes ? settingsFileFromBytes(*bytes, macPath) : nullptr;
}

std::shared_ptr<SettingsFile> SettingsFile::initWithURL(const std::string& fileURL) {
    auto path = WizardFilePathOfURL(fileURL, kSettingsFileWhat);
    return path ? initWithPath(*path) : nullptr;
}

std::shared_ptr<SettingsFile> SettingsFile::initWithSettingsData(const std::string& bytes) {
    return settingsFileFromBytes(bytes, "(data)");
}

std::shared_ptr<SettingsFile> SettingsFile::defaultSettingsFile() {
    auto path = mac::Bundle::main()->pathForResource("settings", "xml");
    // A bundle without the file gives null, and no warning is logged here.
    return path ? initWithPath(*path) : nullptr;
}

std::optional<std::string> SettingsFile::valueForSetting(const std::string& name) const {
    const mac::Value& value = settings_[name];
    if (!value.isString())
        return std::nullopt;
    return value.string();
}
