/*
 * Lets callers with UTF-8 strings use the engine's wide-string file functions, converting on the
 * way in and out.
 */
#include "setup/update/UpdateFileChecks.h"

#include "engine/FirmwareFiles.h"
#include "text/Utf8.h"

std::uint32_t ComputeFileCRC32ForPath(const std::string& macPath) {
    bool ok = false;
    const std::wstring path = text::utf8ToWide(macPath, &ok);
    std::uint32_t crc = 0;
    // A path that is not valid UTF-8 gives 0, just like an unreadable file, so 0 does not tell the
    // two apart.
    if (!ok || !ComputeFileCRC32(path.c_str(), &crc))
        return 0;
    return crc;
}

std::string MakeFirmwareFileNameString(const std::string& modelName, const std::string& hardwareVersion,
                                       const std::string& firmwareVersion) {
    std::wstring name;
    if (!MakeFirmwareFileName(text::utf8ToWide(modelName), text::utf8ToWide(hardwareVersion),
                              text::utf8ToWide(firmwareVersion), &name))
        return {};
    return text::wideToUtf8(name);
}
