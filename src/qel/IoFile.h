#pragma once
// Qel::Io::File: a stdio file shared by its copies and closed when the last copy goes, with the
// library's whole-file operations. A null File makes every member a no-op that answers 0 or false.
// One File must not be used by two threads at once.

#include "qel/ByteArray.h"
#include "qel/RefCounted.h"
#include "qel/String.h"

#include <cstdint>
#include <cstdio>

namespace Qel::Io {

class File {
public:
    static constexpr std::int32_t kModeRead = 0;
    static constexpr std::int32_t kModeWrite = 1;

    struct InternalData {
        std::FILE* stream = nullptr;
        std::int32_t mode = kModeRead;
        ~InternalData();
    };

    File() = default;

    // Opens for writing ("wb": created or truncated) in mode 1, for reading in any other mode; a null
    // File when the file cannot be opened.
    static File Open(const String& path, std::int32_t mode);
    bool IsNull() const { return data_.IsNull(); }

    // In write mode: the number of bytes written.
    std::int32_t Write(const void* data, std::int32_t count);
    std::int32_t Write(const ByteArray& bytes);
    // The text in the encoding, without byte-order mark or terminator.
    std::int32_t Write(const String& text, TextEncoding encoding);
    std::int32_t WriteByte(std::uint8_t byte);
    // The encoding's line end (0A in its code unit width and byte order); 0 for an unknown encoding.
    std::int32_t WriteNewLine(TextEncoding encoding);
    // The encoding's byte-order mark (none for ASCII); 0 for an unknown encoding.
    std::int32_t WriteByteOrderMark(TextEncoding encoding);
    void Flush();
    // In read mode: the number of bytes read.
    std::int32_t Read(void* buffer, std::int32_t count);
    // Into the array's writable bytes, up to its length.
    std::int32_t Read(ByteArray& bytes);
    // The size of the file, keeping the position; 0 when it is empty, above 2 GiB - 1 or unknown.
    std::int32_t GetLength();

    // The whole file; empty when it is empty or cannot be read whole.
    static ByteArray ReadAllBytes(const String& path);
    // Text that begins with a byte-order mark, and the encoding it names; empty without a mark.
    static String ReadAllText(const String& path, TextEncoding* encoding = nullptr);
    // Replaces the file whole: readers see the old contents or the new, never a part; on failure the
    // old file stays. With flush the bytes reach the disk before the file is replaced.
    static void WriteAllBytes(const String& path, const void* data, std::int32_t count, bool flush);
    static void WriteAllBytes(const String& path, const ByteArray& bytes, bool flush);
    // The text with its byte-order mark.
    static void WriteAllText(const String& path, const String& text, TextEncoding encoding, bool flush);
    static std::int32_t GetFileSize(const String& path);

private:
    bool Writing() const { return data_.Get() && data_->mode == kModeWrite; }
    bool Reading() const { return data_.Get() && data_->mode != kModeWrite; }

    RefCounted<InternalData> data_;
};

} // namespace Qel::Io
