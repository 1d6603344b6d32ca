#pragma once
// The CRC-32 of a downloaded update file and the file name a router's firmware image is kept under.
#include <cstdint>
#include <string>

// The standard CRC-32 of the file at the Mac path; 0 when it cannot be read.
std::uint32_t ComputeFileCRC32ForPath(const std::string& macPath);
// The firmware image's file name for a model, hardware version and firmware version; empty when no safe
// name results.
std::string MakeFirmwareFileNameString(const std::string& modelName, const std::string& hardwareVersion,
                                       const std::string& firmwareVersion);
