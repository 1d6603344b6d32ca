#pragma once
// The CRC-32 (IEEE 802.3, as zlib computes it) of a downloaded update file.
#include <cstdint>
#include <string>

// The CRC-32 of the file at the Mac path; 0 when it cannot be read.
std::uint32_t ComputeFileCRC32ForPath(const std::string& macPath);
