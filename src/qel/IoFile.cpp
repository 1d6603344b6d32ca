#include "qel/IoFile.h"

#include "qel/Io.h"

#include "mac/FileManager.h"
#include "mac/PlatformRoot.h"

#include <sys/stat.h>

#include <climits>

namespace Qel::Io {

namespace {

struct EncodingBytes {
    std::uint8_t length;
    std::uint8_t bytes[4];
};

// Line ends and byte-order marks of the encodings 1-6.
constexpr EncodingBytes kNewLines[] = {
    {1, {0x0A}}, {1, {0x0A}}, {2, {0x0A, 0x00}}, {2, {0x00, 0x0A}}, {4, {0x0A, 0, 0, 0}}, {4, {0, 0, 0, 0x0A}},
};
constexpr EncodingBytes kByteOrderMarks[] = {
    {0, {}},           {3, {0xEF, 0xBB, 0xBF}}, {2, {0xFF, 0xFE}},
    {2, {0xFE, 0xFF}}, {4, {0xFF, 0xFE, 0, 0}}, {4, {0, 0, 0xFE, 0xFF}},
};

const EncodingBytes* BytesFor(const EncodingBytes (&table)[6], TextEncoding encoding) {
    return encoding >= TextEncodingAscii && encoding <= TextEncodingUtf32BigEndian ? &table[encoding - 1] : nullptr;
}

} // namespace

File::InternalData::~InternalData() {
    if (stream)
        std::fclose(stream);
}

File File::Open(const String& path, std::int32_t mode) {
    const std::string macPath = Internal::MacPathOf(path);
    auto host = macPath.empty() ? std::nullopt : mac::PlatformRoot::tryMap(macPath);
    if (!host || *host == mac::PlatformRoot::path())
        return File();
    std::FILE* stream = std::fopen(host->c_str(), mode == kModeWrite ? "wbe" : "rbe");
    if (!stream)
        return File();
    // A folder opens for reading here but yields no bytes: it is no file.
    struct stat info {};
    if (::fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        return File();
    }
    File file;
    InternalData& data = file.data_.Create();
    data.stream = stream;
    data.mode = mode == kModeWrite ? kModeWrite : kModeRead;
    return file;
}

std::int32_t File::Write(const void* data, std::int32_t count) {
    if (!Writing() || !data || count <= 0)
        return 0;
    return static_cast<std::int32_t>(std::fwrite(data, 1, static_cast<std::size_t>(count), data_->stream));
}

std::int32_t File::Write(const ByteArray& bytes) {
    return Write(bytes.GetData(), bytes.GetLength());
}

std::int32_t File::Write(const String& text, TextEncoding encoding) {
    return Write(text.ToBytes(encoding, String::kNoTerminator));
}

std::int32_t File::WriteByte(std::uint8_t byte) {
    return Write(&byte, 1);
}

std::int32_t File::WriteNewLine(TextEncoding encoding) {
    const EncodingBytes* bytes = BytesFor(kNewLines, encoding);
    return bytes ? Write(bytes->bytes, bytes->length) : 0;
}

std::int32_t File::WriteByteOrderMark(TextEncoding encoding) {
    const EncodingBytes* bytes = BytesFor(kByteOrderMarks, encoding);
    return bytes ? Write(bytes->bytes, bytes->length) : 0;
}

void File::Flush() {
    if (Writing())
        std::fflush(data_->stream);
}

std::int32_t File::Read(void* buffer, std::int32_t count) {
    if (!Reading() || !buffer || count <= 0)
        return 0;
    return static_cast<std::int32_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), data_->stream));
}

std::int32_t File::Read(ByteArray& bytes) {
    return Read(bytes.GetWritableData(), bytes.GetLength());
}

std::int32_t File::GetLength() {
    if (IsNull())
        return 0;
    std::FILE* stream = data_->stream;
    std::fpos_t saved;
    if (std::fgetpos(stream, &saved) != 0 || fseeko(stream, 0, SEEK_END) != 0)
        return 0;
    const off_t size = ftello(stream);
    std::fsetpos(stream, &saved);
    return size > 0 && size <= INT32_MAX ? static_cast<std::int32_t>(size) : 0;
}

ByteArray File::ReadAllBytes(const String& path) {
    File file = Open(path, kModeRead);
    const std::int32_t length = file.GetLength();
    if (length <= 0)
        return ByteArray();
    ByteArray bytes = ByteArray::WithLength(length);
    return file.Read(bytes) == length ? bytes : ByteArray();
}

String File::ReadAllText(const String& path, TextEncoding* encoding) {
    const ByteArray bytes = ReadAllBytes(path);
    return String::FromBytesWithBom(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength(), encoding);
}

void File::WriteAllBytes(const String& path, const void* data, std::int32_t count, bool flush) {
    const std::string macPath = Internal::MacPathOf(path);
    if (!macPath.empty())
        mac::FileManager::replaceFileContents(macPath, data, data && count > 0 ? static_cast<std::size_t>(count) : 0,
                                              flush);
}

void File::WriteAllBytes(const String& path, const ByteArray& bytes, bool flush) {
    WriteAllBytes(path, bytes.GetData(), bytes.GetLength(), flush);
}

void File::WriteAllText(const String& path, const String& text, TextEncoding encoding, bool flush) {
    WriteAllBytes(path, text.ToBytes(encoding, String::kWriteByteOrderMark | String::kNoTerminator), flush);
}

std::int32_t File::GetFileSize(const String& path) {
    return Open(path, kModeRead).GetLength();
}

} // namespace Qel::Io
