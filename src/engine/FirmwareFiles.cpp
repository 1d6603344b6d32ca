/*
 * Handles router firmware images: checksumming and uploading local files, naming images, and
 * matching a file name or model against what the router runs or at least needs. The checksum and
 * the upload both open their file through openForReading and read it through readBlock, so they
 * accept the same paths and the same kinds of file. The name check asks the router for its
 * settings and rebuilds the installed image's name to compare with. The minimum firmware lookup
 * works from a fixed table and does not ask the router. The checksum table, built on first use, is
 * the state kept between calls.
 */
#include "engine/FirmwareFiles.h"

#include "engine/SafeFileName.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"
#include "mac/ConfinedTree.h"
#include "mac/PlatformRoot.h"
#include "platform/log/TeskLog.h"
#include "qel/Version.h"
#include "text/Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstring>
#include <vector>

namespace {

namespace Core = Zek::Kelmarstrand_HNAP1;

constexpr std::size_t kCrcBlockBytes = 1024;

// Each entry is the CRC remainder of one byte value, worked lowest bit first. For n = 128, seven
// shifts bring the bit down to 1 and the eighth step yields 0xEDB88320, so t[128] is the
// polynomial itself. The local static is built once, even when several threads arrive together.
const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// A file at a Mac path opened for reading beneath the platform root; links that would leave it are
// not followed.
mac::FileDescriptor openForReading(const wchar_t* path) {
    // A path that does not convert to UTF-8 is refused, so no file is opened under an altered
    // name.
    bool ok = false;
    const std::string macPath = text::wideToUtf8(path, &ok);
    if (!ok)
        return mac::FileDescriptor();
    std::string why;
    const auto parts = mac::ConfinedTree::components(macPath, &why);
    if (!parts)
        return mac::FileDescriptor();
    mac::ConfinedTree tree(mac::PlatformRoot::path());
    if (!tree.valid())
        return mac::FileDescriptor();
    mac::FileDescriptor fd = tree.open(*parts, O_RDONLY);
    // Only a regular file passes, because the callers rely on a size and an end of file, which a
    // pipe or device may not give.
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return mac::FileDescriptor();
    return fd;
}

// Reads up to size bytes, as a stream read does: fewer only at the end or on an error.
ssize_t readBlock(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        // A signal can interrupt the read before any byte arrives; that is tried again, not
        // reported as an error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

struct MinimumFirmware {
    const char* model;
    const char* acceptedHardware[2]; // none: any hardware version
    const char* hardware;
    const char* firmware;
};

// A row fills both acceptedHardware slots or neither: findMinimum tests only the first for null
// and then hands both to FromAscii.
constexpr MinimumFirmware kMinimumFirmware[] = {
    {"Rq880", {"2", "2.0"}, "2", "2.1.38.138879"},
    {"Tw171", {nullptr, nullptr}, "1", "1.1.38.138879"},
    {"Tw272", {nullptr, nullptr}, "1", "1.1.38.138879"},
    {"Tw373", {nullptr, nullptr}, "2", "2.1.38.138879"},
};

// Null means that no row fits. Rq880 with hardware "2.0" finds its row, while Rq880 with "1" runs
// on to the end of the table and gets null.
const MinimumFirmware* findMinimum(const Qel::String& model, const Qel::String& hardware) {
    for (const MinimumFirmware& entry : kMinimumFirmware) {
        if (!(model == Qel::String::FromAscii(entry.model)))
            continue;
        if (!entry.acceptedHardware[0])
            return &entry;
        for (const char* accepted : entry.acceptedHardware)
            if (hardware == Qel::String::FromAscii(accepted))
                return &entry;
    }
    return nullptr;
}

} // namespace

std::uint32_t UpdateCRC32(std::uint32_t crc, const void* bytes, std::size_t size) {
    const auto& table = crcTable();
    const auto* p = static_cast<const unsigned char*>(bytes);
    // This inversion undoes the one at the previous call's return, so a result can be passed back
    // in to carry on, and a size of 0 returns crc unchanged. Starting from 0 gives the all-ones
    // register that the standard begins with.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool ComputeFileCRC32(const wchar_t* path, std::uint32_t* crc) {
    if (!path || !crc)
        return false;
    mac::FileDescriptor fd = openForReading(path);
    if (!fd)
        return false;
    std::uint32_t value = 0;
    unsigned char block[kCrcBlockBytes];
    for (;;) {
        const ssize_t n = readBlock(fd.get(), block, sizeof block);
        if (n < 0)
            return false;
        value = UpdateCRC32(value, block, static_cast<std::size_t>(n));
        // A short block marks the end. A file of exactly 1024 bytes takes a second pass that reads
        // 0 bytes and leaves the value as it was; an empty file gives 0.
        if (static_cast<std::size_t>(n) < sizeof block)
            break;
    }
    *crc = value;
    return true;
}

bool MakeFirmwareFileName(const std::wstring& model, const std::wstring& hardwareVersion,
                          const std::wstring& firmwareVersion, std::wstring* name) {
    if (!name)
        return false;
    // Cleared before the parts are joined, so name must not point at one of the three inputs.
    name->clear();
    // Nothing separates the parts: "Rq880", "2" and "2.1:38" end up as "Rq88022.1_38.bin".
    std::wstring made = model + hardwareVersion + firmwareVersion + L".bin";
    for (wchar_t& c : made)
        if (c == L':')
            c = L'_';
    if (!MakeSafeFileName(made))
        return false;
    *name = std::move(made);
    return true;
}

// Each string pointer may be null when the caller has no use for that value. On a nonzero status
// none of the strings is written.
std::int32_t GetHotspotFirmwareSettings(Zek::Device& device, std::wstring* modelName, std::wstring* modelRevision,
                                        std::wstring* firmwareVersion, std::int32_t* result) {
    Core::GetFirmwareSettingsResponse settings;
    const std::int32_t status = device.GetFirmwareSettings(&settings, result, kFirmwareSettingsTimeoutSeconds);
    if (status == 0) {
        if (modelName)
            *modelName = settings.GetModelNameW();
        if (modelRevision)
            *modelRevision = settings.GetModelRevisionW();
        if (firmwareVersion)
            *firmwareVersion = settings.GetFirmwareVersionW();
    }
    return status;
}

bool IsFirmwareFileForHotspot(Zek::Device& device, const wchar_t* fileName) {
    if (!fileName)
        return false;
    std::wstring model, revision, firmware;
    if (GetHotspotFirmwareSettings(device, &model, &revision, &firmware) != 0)
        return false;
    std::wstring current;
    MakeFirmwareFileName(model, revision, firmware, &current);
    const std::wstring name = fileName;
    const std::wstring prefix = model + revision;
    // The prefix has to start at the first character, so fileName must be a bare name without a
    // directory. A name shorter than the prefix just fails to match.
    return name.compare(0, prefix.size(), prefix) == 0 && name != current;
}

std::int32_t UploadHotspotFirmware(Zek::Device& device, const wchar_t* path, std::int32_t* result) {
    if (!path)
        return kFirmwareUploadFileError;
    mac::FileDescriptor fd = openForReading(path);
    if (!fd)
        return kFirmwareUploadFileError;
    // INT_MAX is the limit because Blob takes its length as an int. The second seek returns to the
    // start; without it readBlock would find nothing left to read.
    const off_t size = ::lseek(fd.get(), 0, SEEK_END);
    if (size < 0 || size > INT_MAX || ::lseek(fd.get(), 0, SEEK_SET) != 0)
        return kFirmwareUploadFileError;
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return kFirmwareUploadFileError;
    }
    // Catches a read error (-1) as well as a file that became shorter after it was measured, so a
    // partial image is not sent.
    if (readBlock(fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return kFirmwareUploadFileError;
    Zek::Blob image(bytes.data(), static_cast<int>(bytes.size()));
    if (image.GetSize() != static_cast<int>(bytes.size()))
        return kFirmwareUploadFileError;
    Core::FirmwareUpload request;
    request.SetBase64Image(image);
    return device.FirmwareUpload(request, result, kFirmwareUploadTimeoutSeconds);
}

SetupResultCode GetFirmwareUrl(const Qel::String& model, Qel::String& hardwareVersion, Qel::String& firmwareVersion) {
    const MinimumFirmware* entry = findMinimum(model, hardwareVersion);
    if (!entry) {
        const std::wstring name = text::utf8ToWide(model.ToNSString());
        TeskLogW(kTeskLogError, L"GetFirmwareUrl: invalid model name %ls\r\n", name.c_str());
        return kSetupResultUnknownFirmwareModel;
    }
    hardwareVersion = Qel::String::FromAscii(entry->hardware);
    const Qel::String minimum = Qel::String::FromAscii(entry->firmware);
    // The versions are compared in parsed form, not as text. An equal version is replaced too,
    // which gives it the table's spelling.
    if (Qel::Version::Parse(firmwareVersion).Compare(Qel::Version::Parse(minimum)) <= 0)
        firmwareVersion = minimum;
    return 0;
}
