#include "mac/url/LoopbackStall.h"

#include "mac/PlatformRoot.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include <unistd.h>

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

void LoopbackStall::begin(const std::string& clientEndpoint, std::optional<std::uint64_t> endMs) {
    auto file = markerFile(clientEndpoint);
    if (!file)
        return;
    PlatformRoot::makePrivateFolders(file->parent_path());
    // "<process id> <end>", the end only when known. Written beside and renamed into place, so a
    // reader never sees half of it.
    const fs::path part = file->string() + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        out << ::getpid();
        if (endMs)
            out << ' ' << *endMs;
        out << '\n';
    }
    std::error_code ec;
    fs::rename(part, *file, ec);
}

void LoopbackStall::end(const std::string& clientEndpoint) {
    if (auto file = markerFile(clientEndpoint)) {
        std::error_code ec;
        fs::remove(*file, ec);
    }
}

bool LoopbackStall::announced(const std::string& clientEndpoint, std::optional<std::uint64_t>* endMs) {
    if (endMs)
        endMs->reset();
    auto file = markerFile(clientEndpoint);
    if (!file)
        return false;
    std::ifstream in(*file);
    if (!in)
        return false;
    long long pid = 0;
    unsigned long long end = 0;
    if (endMs && in >> pid >> end && pid == ::getpid())
        *endMs = end;
    return true;
}

} // namespace mac
