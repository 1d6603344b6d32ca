#pragma once
// The pixel size a PNG file declares in its header (signature, then the IHDR chunk), without decoding it.

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

namespace mac {

// Width and height; none when the file is missing, is not a PNG or declares an empty or oversized picture.
std::optional<std::pair<int, int>> pngPixelSize(const std::filesystem::path& path);
// The same for a file's bytes held in memory.
std::optional<std::pair<int, int>> pngPixelSize(std::string_view bytes);

} // namespace mac
