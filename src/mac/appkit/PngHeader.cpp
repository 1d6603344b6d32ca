#include "mac/appkit/PngHeader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace mac {

namespace {

std::uint32_t bigEndian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

} // namespace

std::optional<std::pair<int, int>> pngPixelSize(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Signature (8), IHDR length (4) and type (4), width (4), height (4).
    std::array<char, 24> head{};
    if (!in.read(head.data(), head.size()))
        return std::nullopt;
    return pngPixelSize(std::string_view(head.data(), head.size()));
}

std::optional<std::pair<int, int>> pngPixelSize(std::string_view bytes) {
    static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Signature (8), IHDR length (4) and type (4), width (4), height (4).
    if (bytes.size() < 24)
        return std::nullopt;
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
    if (std::memcmp(head, kSignature, sizeof kSignature) != 0 || bigEndian(&head[8]) != 13 ||
        std::memcmp(&head[12], "IHDR", 4) != 0)
        return std::nullopt;
    const std::uint32_t width = bigEndian(&head[16]), height = bigEndian(&head[20]);
    // The format allows up to 2^31 - 1; the drawing backends take at most 32767 a side.
    constexpr std::uint32_t kLargest = 32767;
    if (width == 0 || height == 0 || width > kLargest || height > kLargest)
        return std::nullopt;
    return std::pair<int, int>{static_cast<int>(width), static_cast<int>(height)};
}

} // namespace mac
