#include "mac/url/LoopbackStall.h"

#include "mac/PlatformRoot.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

namespace mac {

namespace {

namespace fs = std::filesystem;

// Only address and port characters reach the file name; anything else names no file.
std::optional<fs::path> markerFile(const std::string& clientEndpoint) {
    if (clientEndpoint.empty() || clientEndpoint.size() > 64)
        return std::nullopt;
    std::string name;
    for (char c : clientEndpoint) {
        if ((c >= '0' && c <= '9') || c == '.')
            name += c;
        else if (c == ':')
            name += '_';
        else
            return std::nullopt;
    }
    return PlatformRoot::stateFolder() / "stalls" / name;
}

} // namespace

void LoopbackStall::begin(const std::string& clientEndpoint) {
    auto file = markerFile(clientEndpoint);
    if (!file)
        return;
    PlatformRoot::makePrivateFolders(file->parent_path());
    std::ofstream(*file).put('\n');
}

void LoopbackStall::end(const std::string& clientEndpoint) {
    if (auto file = markerFile(clientEndpoint)) {
        std::error_code ec;
        fs::remove(*file, ec);
    }
}

bool LoopbackStall::announced(const std::string& clientEndpoint) {
    auto file = markerFile(clientEndpoint);
    std::error_code ec;
    return file && fs::exists(*file, ec);
}

} // namespace mac
