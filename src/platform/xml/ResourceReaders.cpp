#include "platform/xml/ResourceReaders.h"

#include "platform/log/TeskLog.h"
#include "platform/xml/XmlDocument.h"

#include <string>

namespace {

std::unique_ptr<XmlElement> load(const std::optional<std::string>& path, const char* what) {
    if (!path)
        return nullptr;
    std::string error;
    auto root = LoadXmlFile(*path, &error);
    if (!root)
        TeskLog(kTeskLogWarning, "Could not read %s \"%@\": %@", what, *path, error);
    return root;
}

bool isTrimmed(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string trim(const std::string& text) {
    size_t start = 0;
    size_t end = text.size();
    while (start < end && isTrimmed(static_cast<unsigned char>(text[start])))
        ++start;
    while (end > start && isTrimmed(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(start, end - start);
}

char toLowerAscii(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Replaces every occurrence of pattern (ASCII, compared without letter case) by replacement.
std::string replaceIgnoringCase(const std::string& text, const std::string& pattern, const std::string& replacement) {
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        bool match = i + pattern.size() <= text.size();
        for (size_t k = 0; match && k < pattern.size(); ++k)
            match = toLowerAscii(text[i + k]) == toLowerAscii(pattern[k]);
        if (match) {
            result += replacement;
            i += pattern.size();
        } else {
            result.push_back(text[i++]);
        }
    }
    return result;
}

std::string replaceExact(const std::string& text, const std::string& pattern, const std::string& replacement) {
    std::string result;
    size_t i = 0;
    for (size_t found; (found = text.find(pattern, i)) != std::string::npos; i = found + pattern.size())
        result.append(text, i, found - i).append(replacement);
    result.append(text, i, std::string::npos);
    return result;
}

std::string localizedText(const std::string& baseText) {
    std::string text = replaceExact(baseText, "%s", "%@");
    text = replaceIgnoringCase(text, "<LineBreak/>", "\n");
    return replaceIgnoringCase(text, "\\r\\n", "\n");
}

} // namespace

mac::Value ReadLocalizedStringTable(const std::optional<std::string>& path) {
    mac::Value table(mac::Dictionary{});
    auto root = load(path, "string table");
    if (!root)
        return table;
    for (const auto& child : root->children) {
        if (child->name != "LocalizableString")
            continue;
        std::optional<std::string> id;
        std::optional<std::string> text;
        for (const auto& [name, value] : child->attributes) {
            if (name == "RcFileId")
                id = trim(value);
            else if (name == "BaseText")
                text = localizedText(value);
        }
        if (text && id && !id->empty())
            table.set(*id, *text);
    }
    return table;
}

mac::Value ReadDiagnosticsSwitches(const std::optional<std::string>& path) {
    mac::Value switches(mac::Dictionary{});
    auto root = load(path, "configuration file");
    if (!root)
        return switches;
    // Only element children count; the white space of an indented file is no child.
    if (root->name != "configuration" || root->children.size() != 1 || root->children[0]->name != "diagnostics") {
        TeskLog(kTeskLogWarning, "Configuration file \"%@\" has no diagnostics section", *path);
        return switches;
    }
    const XmlElement* list = nullptr;
    for (const auto& child : root->children[0]->children) {
        if (child->name == "switches") {
            list = child.get();
            break;
        }
    }
    if (list == nullptr)
        return switches;
    for (const auto& item : list->children) {
        const std::string* name = item->attribute("name");
        if (item->name == "bool_switch") {
            const std::string* state = item->attribute("state");
            if (name && state)
                switches.set(*name, *state == "on");
        } else if (item->name == "trace_switch") {
            const std::string* level = item->attribute("level");
            if (name && level)
                switches.set(*name, *level);
        }
    }
    return switches;
}
