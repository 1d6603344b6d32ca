#include "setup/update/UpdateFileChecks.h"

#include "mac/PlatformRoot.h"

#include <zlib.h>

#include <fstream>

// The engine's firmware-file CRC (the same standard CRC-32) takes this place once the two share a
// library; until then zlib computes it.
std::uint32_t ComputeFileCRC32ForPath(const std::string& macPath) {
    auto host = mac::PlatformRoot::tryMap(macPath);
    if (!host)
        return 0;
    std::ifstream in(*host, std::ios::binary);
    if (!in)
        return 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    char buffer[1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        if (in.gcount() > 0)
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(in.gcount()));
    }
    if (in.bad())
        return 0;
    return static_cast<std::uint32_t>(crc);
}
