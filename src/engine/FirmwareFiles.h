#pragma once
// Router utilities for firmware images and downloaded packages: the CRC-32 the update downloads are
// checked against, the file name of a router's firmware image, the router's firmware identity, the
// upload of an image to the router, the minimum firmware of four models, and the query that asks the
// maker's redirect service where a router's firmware upgrade check lives.

#include "platform/shims/SetupShims.h"
#include "qel/String.h"

#include <cstdint>
#include <string>

namespace Zek {
class Device;
}

#ifndef RS_DUNMAR_URL_TIMEOUT_SECONDS
#define RS_DUNMAR_URL_TIMEOUT_SECONDS 30
#endif

// The whole upgrade-check query (every redirect included) ends within this many seconds.
inline constexpr std::uint32_t kDunmarUrlTimeoutSecondsSetting = RS_DUNMAR_URL_TIMEOUT_SECONDS;
// Redirects the upgrade check follows at most.
inline constexpr int kDunmarUrlMaxRedirects = 10;

inline constexpr std::uint32_t kFirmwareSettingsTimeoutSeconds = 120;
inline constexpr std::uint32_t kFirmwareUploadTimeoutSeconds = 1080;
// UploadHotspotFirmware: the image cannot be opened or held.
inline constexpr std::int32_t kFirmwareUploadFileError = 7;

inline constexpr SetupResultCode kSetupResultUnknownFirmwareModel = static_cast<std::int32_t>(0x82BD010Fu);

inline constexpr const char* kDunmarUrlTemplate = "http://{redirdomain}/redir/update/dunmar/upgradecheck?model={model}"
                                                  "&modelversion={modelversion}&fwversion={fwversion}";

// The standard CRC-32 (IEEE 802.3) of the file at a Mac path. False for a missing path or out place,
// a file that cannot be opened beneath the platform root, or a read error.
bool ComputeFileCRC32(const wchar_t* path, std::uint32_t* crc);
// The CRC-32 carried on over more bytes (start with 0).
std::uint32_t UpdateCRC32(std::uint32_t crc, const void* bytes, std::size_t size);

// Model, revision and version joined, ".bin" appended, every ":" (and "/" and NUL) made "_". False,
// with the name left empty, when no safe name results.
bool MakeFirmwareFileName(const std::wstring& model, const std::wstring& hardwareVersion,
                          const std::wstring& firmwareVersion, std::wstring* name);

// One GetFirmwareSettings call (120 s); the three members are copied on success.
std::int32_t GetHotspotFirmwareSettings(Zek::Device& device, std::wstring* modelName, std::wstring* modelRevision,
                                        std::wstring* firmwareVersion, std::int32_t* result = nullptr);
// An image for the router's model and revision that is not the installed one.
bool IsFirmwareFileForHotspot(Zek::Device& device, const wchar_t* fileName);
// Sends the image at a Mac path with FirmwareUpload (1080 s): the call's status, or 7 when the file
// cannot be opened or held.
std::int32_t UploadHotspotFirmware(Zek::Device& device, const wchar_t* path, std::int32_t* result = nullptr);

// The minimum firmware of a model: the hardware version becomes the table's, the firmware version the
// greater of the given one and the table's minimum. 0x82BD010F (both left alone) for a model outside
// the table.
SetupResultCode GetFirmwareUrl(const Qel::String& model, Qel::String& hardwareVersion, Qel::String& firmwareVersion);

// Asks the maker's redirect service for the router's firmware upgrade page: the URL the redirects
// lead to, or empty when the service redirects nowhere, fails or does not answer in time.
void GetDunmarUrl(const char* model, const char* modelVersion, const char* firmwareVersion, std::wstring* url);
