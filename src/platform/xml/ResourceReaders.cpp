/*
 * Reads string tables and diagnostics switches from XML, in two families with their own rules.
 * ReadLocalizedStringTable and ReadDiagnosticsSwitches take an optional path, go through load and
 * return a dictionary that is empty on failure. The wizard's reading is split into steps that its
 * file classes chain: URL to path, path to bytes, bytes to parsed root, root to table. The first
 * three log a warning and return nothing when they fail, so the caller need not log again. The
 * text and switch rules differ between the families, so a change to one does not carry over to the
 * other.
 */
#include "platform/xml/ResourceReaders.h"

#include "mac/PlatformRoot.h"
#include "mac/UrlParts.h"
#include "platform/log/TeskLog.h"
#include "platform/xml/XmlDocument.h"
#include "text/AsciiCase.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The size is checked on the mapped host path before LoadXmlFile reads the file. A path that
// cannot be mapped skips the check and is left to LoadXmlFile, whose error text goes into the
// warning. No path at all returns null without a log line.
std::unique_ptr<XmlElement> load(const std::optional<std::string>& path, const char* what,
                                 std::uintmax_t maxBytes = UINTMAX_MAX) {
    if (!path)
        return nullptr;
    std::string error;
    if (const auto hostPath = mac::PlatformRoot::tryMap(*path)) {
        if (const std::optional<std::string> tooLarge = FileTooLarge(*hostPath, maxBytes)) {
            TeskLog(kTeskLogWarning, "Could not read %s \"%@\": %@", what, *path, *tooLarge);
            return nullptr;
        }
    }
    auto root = LoadXmlFile(*path, &error);
    if (!root)
        TeskLog(kTeskLogWarning, "Could not read %s \"%@\": %@", what, *path, error);
    return root;
}

bool isTrimmed(unsigned char c) {
    // The range from tab to carriage return is 9 to 13, so line feed, vertical tab and form feed
    // count as well.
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
    // std::tolower is undefined for negative values other than EOF, so a plain char above 127 must
    // go through unsigned char first.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Replaces every occurrence of pattern (ASCII, compared without letter case) by replacement.
std::string replaceIgnoringCase(const std::string& text, const std::string& pattern, const std::string& replacement) {
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        // The bounds test comes first, so the inner loop reads text[i + k] only where the whole
        // pattern fits.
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
    // The search goes on in the source after each match, so replaced text is not searched again:
    // turning "\r\n" into "\n" in "\r\r\n\n" gives "\r\n\n". The pattern must not be empty, or i
    // would not advance.
    for (size_t found; (found = text.find(pattern, i)) != std::string::npos; i = found + pattern.size())
        result.append(text, i, found - i).append(replacement);
    result.append(text, i, std::string::npos);
    return result;
}

std::string localizedText(const std::string& baseText) {
    std::string text = replaceExact(baseText, "%s", "%@");
    text = replaceIgnoringCase(text, "<LineBreak/>", "\n");
    // The doubled backslashes match the four typed characters \r\n, not a real carriage return and
    // line feed, which pass through unchanged.
    return replaceIgnoringCase(text, "\\r\\n", "\n");
}

// Every "%" followed by decimal digits becomes "%@" (the digits dropped); any other "%" and what
// follows it stay. The scan never skips a character, so "%%1" gives "%%@".
std::string numberedPlaceholdersAsObjects(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t percent = text.find('%', i);
        if (percent == std::string::npos) {
            result.append(text, i, std::string::npos);
            break;
        }
        // The percent sign is copied before the digits are looked at, so only they are replaced:
        // "%12 of %d" becomes "%@ of %d".
        result.append(text, i, percent + 1 - i);
        i = percent + 1;
        size_t digitsEnd = i;
        while (digitsEnd < text.size() && text[digitsEnd] >= '0' && text[digitsEnd] <= '9')
            ++digitsEnd;
        if (digitsEnd > i) {
            result += '@';
            i = digitsEnd;
        }
    }
    return result;
}

} // namespace

std::string SanitizedWizardText(const std::string& baseText) {
    // Line breaks are replaced before the carriage return step, so a carriage return right before
    // "<LineBreak/>" is absorbed as well and one line feed remains.
    std::string text = replaceExact(baseText, "<LineBreak/>", "\n");
    text = replaceExact(text, "\r\n", "\n");
    text = replaceExact(text, "%s", "%@");
    // A "%@" from the step before has no digit after its percent sign and passes unchanged: "%s:
    // %2" ends as "%@: %@".
    return numberedPlaceholdersAsObjects(text);
}

mac::Value WizardStringTableEntries(const XmlElement& root) {
    mac::Value table(mac::Dictionary{});
    if (root.name != "LocalizableStrings")
        return table;
    for (const auto& child : root.children) {
        if (child->name != "LocalizableString")
            continue;
        const std::string* id = child->attribute("RcFileId");
        const std::string* text = child->attribute("BaseText");
        if (id && text)
            table.set(*id, SanitizedWizardText(*text));
    }
    return table;
}

void CollectWizardSwitches(const XmlElement& root, mac::Value& switches) {
    if (root.name != "configuration")
        return;
    for (const auto& diagnostics : root.children) {
        if (diagnostics->name != "diagnostics")
            continue;
        for (const auto& list : diagnostics->children) {
            if (list->name != "switches")
                continue;
            for (const auto& item : list->children) {
                const std::string* name = item->attribute("name");
                if (!name)
                    continue;
                if (item->name == "bool_switch") {
                    const std::string* state = item->attribute("state");
                    // A bool switch without "state" still stores false and so overrides an earlier
                    // true of that name, while a trace switch without "level" leaves the earlier
                    // value alone.
                    switches.set(*name, state != nullptr && text::equalsIgnoringAsciiCase(*state, "on"));
                } else if (item->name == "trace_switch") {
                    if (const std::string* level = item->attribute("level"))
                        switches.set(*name, *level);
                }
            }
        }
    }
}

mac::Value ReadLocalizedStringTable(const std::optional<std::string>& path) {
    mac::Value table(mac::Dictionary{});
    auto root = load(path, "string table", kMaximumStringTableBytes);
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
        // An id of white space alone is empty after trim, and its entry is dropped.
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
        // load returns a root only when it was given a path, so path can be dereferenced here.
        TeskLog(kTeskLogWarning, "Configuration file \"%@\" has no diagnostics section", *path);
        return switches;
    }
    // The first "switches" element is the only one read here, whereas CollectWizardSwitches reads
    // them all.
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
            // The comparison is exact and "state" must be present: "On" gives false here but true
            // in CollectWizardSwitches.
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

std::optional<std::string> FileTooLarge(const std::filesystem::path& hostPath, std::uintmax_t maxBytes) {
    std::error_code failed;
    const std::uintmax_t size = std::filesystem::file_size(hostPath, failed);
    // On an error file_size returns the largest value, so failed has to be tested first. A size
    // equal to the limit passes: with kMaximumStringTableBytes, 4194304 bytes are accepted and
    // 4194305 refused.
    if (failed || size <= maxBytes)
        return std::nullopt;
    return "the file is " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) + " it may have";
}

std::optional<std::string> ReadWizardFileBytes(const std::string& macPath, const char* what, std::uintmax_t maxBytes) {
    std::string error;
    auto hostPath = mac::PlatformRoot::tryMap(macPath, &error);
    if (hostPath) {
        std::ifstream in(*hostPath, std::ios::binary);
        // The stream is already open, but nothing is copied from it until the size has passed.
        if (const std::optional<std::string> tooLarge = FileTooLarge(*hostPath, maxBytes)) {
            error = *tooLarge;
        } else if (in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            // Inserting an empty file's buffer only sets the fail bit on bytes, so emptiness is
            // told from the collected text.
            if (!bytes.str().empty())
                return bytes.str();
            error = "the file is empty";
        } else {
            error = "the file cannot be opened";
        }
    }
    TeskLog(kTeskLogWarning, "Could not read %s \"%@\": %@", what, macPath, error);
    return std::nullopt;
}

std::optional<std::string> WizardFilePathOfURL(const std::string& fileURL, const char* what) {
    auto path = mac::pathForFileURL(fileURL);
    if (!path)
        TeskLog(kTeskLogWarning, "Could not read %s \"%@\": not a file URL", what, fileURL);
    return path;
}

std::unique_ptr<XmlElement> ParseWizardFile(const std::string& bytes, const char* what, const std::string& where) {
    // Preset for empty input, where the parser is not called; otherwise the parser gets this
    // string for its own message.
    std::string error = "no bytes";
    auto root = bytes.empty() ? nullptr : ParseXmlDocument(bytes, &error);
    if (!root)
        TeskLog(kTeskLogWarning, "Could not parse %s \"%@\": %@", what, where, error);
    return root;
}
