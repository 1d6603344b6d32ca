/*
 * Turns a location into file contents: a file URL is reduced to a path, PlatformRoot maps the path
 * to a host path or refuses it, and the bytes are read from there.
 */
#include "zinq/util/ZinqFiles.h"

#include "mac/PlatformRoot.h"
#include "text/Hex.h"

#include <fstream>
#include <sstream>
#include <string_view>

namespace zinq {

std::string macPathOf(const std::string& location) {
    std::string_view rest(location);
    if (!rest.starts_with("file://"))
        return location;
    rest.remove_prefix(std::string_view("file://").size());
    if (rest.starts_with("localhost/"))
        rest.remove_prefix(std::string_view("localhost").size());
    std::string path;
    for (std::size_t index = 0; index < rest.size(); ++index) {
        // A "%" without two hexadecimal digits after it is copied as it stands. "%41" gives 4 * 16
        // + 1 = 65, the letter "A".
        if (rest[index] == '%' && index + 2 < rest.size() && text::hexDigitValue(rest[index + 1]) >= 0 &&
            text::hexDigitValue(rest[index + 2]) >= 0) {
            path += static_cast<char>(text::hexDigitValue(rest[index + 1]) * 16 + text::hexDigitValue(rest[index + 2]));
            // Passes over both digits, so decoded text is not decoded again: "%2541" gives "%41".
            index += 2;
        } else {
            path += rest[index];
        }
    }
    return path;
}

// ".." is refused anywhere in the name, so "a..b" fails too.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

std::optional<std::filesystem::path> hostPathOf(const std::string& location, std::string* error) {
    return mac::PlatformRoot::tryMap(macPathOf(location), error);
}

std::optional<std::string> readFile(const std::string& location, std::string& error) {
    const std::optional<std::filesystem::path> path = mac::PlatformRoot::tryMap(macPathOf(location), &error);
    if (!path)
        return std::nullopt;
    return readHostFile(*path, error);
}

std::optional<std::string> readHostFile(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "The file " + path.string() + " could not be opened.";
        return std::nullopt;
    }
    // An empty file gives an empty string, not none, since the stream's state is not checked after
    // the copy.
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

} // namespace zinq
