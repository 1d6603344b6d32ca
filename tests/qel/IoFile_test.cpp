// Qel::Io::File: shared stdio files, the text writers' byte tables and the whole-file operations.

#include "qel/IoFile.h"

#include "qel/Io.h"
#include "qel/QelTestSupport.h"

#include "mac/CatalogInfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

using Qel::ByteArray;
using Qel::String;
using Qel::TextEncoding;
using Qel::Io::File;
using QelTest::Bytes;
using QelTest::S;
using QelTest::ToVector;
namespace fs = std::filesystem;

class IoFile : public ::testing::Test {
protected:
    // Turns the text into unsigned bytes, so that values from 0x80 up, such as those of a byte
    // order mark, compare equal to the lists in the tests.
    std::vector<std::uint8_t> Contents(const char* macPath) {
        const std::string text = root_.readFile(macPath);
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }

    testsupport::TempRoot root_;
};

TEST_F(IoFile, ANullFileDoesNothing) {
    // Opening a missing file to read gives a null File and no error. Later calls on it must return
    // 0, so a caller that skips the IsNull check sees an empty file.
    File missing = File::Open(S("/private/tmp/missing.bin"), File::kModeRead);
    ASSERT_TRUE(missing.IsNull());
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(missing.Write(buffer, 4), 0);
    EXPECT_EQ(missing.WriteNewLine(Qel::TextEncodingUtf8), 0);
    EXPECT_EQ(missing.Read(buffer, 4), 0);
    EXPECT_EQ(missing.GetLength(), 0);
    missing.Flush();
    // A folder cannot be opened as a file, and an empty path gives a null File even in write mode,
    // where a missing file would otherwise be made.
    EXPECT_TRUE(File::Open(S("/private/tmp"), File::kModeRead).IsNull());
    EXPECT_TRUE(File::Open(String(), File::kModeWrite).IsNull());
}

TEST_F(IoFile, ModesDecideWhatAFileDoesAndCopiesShareIt) {
    {
        File writer = File::Open(S("/private/tmp/f.bin"), File::kModeWrite);
        ASSERT_FALSE(writer.IsNull());
        // The copy and the original share one open file and one position: three bytes through the
        // copy and one through the original give 1, 2, 3, 4 and not two writes over each other.
        File copy = writer;
        EXPECT_EQ(copy.Write(Bytes({1, 2, 3})), 3);
        EXPECT_EQ(writer.WriteByte(4), 1);
        // A null buffer and a count of zero both write nothing, so the length checked below stays
        // 4.
        EXPECT_EQ(writer.Write(nullptr, 3), 0);
        EXPECT_EQ(writer.Write(Bytes({9}).GetData(), 0), 0);
        std::uint8_t buffer[4];
        EXPECT_EQ(writer.Read(buffer, 4), 0);
        writer.Flush();
        EXPECT_EQ(copy.GetLength(), 4);
    }
    EXPECT_EQ(Contents("/private/tmp/f.bin"), (std::vector<std::uint8_t>{1, 2, 3, 4}));

    File reader = File::Open(S("/private/tmp/f.bin"), 7); // any mode but 1 reads
    ASSERT_FALSE(reader.IsNull());
    EXPECT_EQ(reader.WriteByte(5), 0);
    std::uint8_t first = 0;
    EXPECT_EQ(reader.Read(&first, 1), 1);
    EXPECT_EQ(reader.GetLength(), 4);
    // The array has room for eight bytes, but one of the file's four is already read, so the read
    // returns the 3 that remain and not the size of the array.
    ByteArray rest = ByteArray::WithLength(8);
    EXPECT_EQ(reader.Read(rest), 3); // the position after the length query is where it was
    EXPECT_EQ(ToVector(rest.SubArray(0, 3)), (std::vector<std::uint8_t>{2, 3, 4}));
    ByteArray frozen = ByteArray::WithLength(2);
    frozen.MakeReadOnly();
    EXPECT_EQ(reader.Read(frozen), 0);
}

TEST_F(IoFile, LineEndsAndByteOrderMarksPerEncoding) {
    // One row per encoding, with the exact bytes of its line end and of its mark. ASCII has a line
    // end but no mark, and a value that names no known encoding writes nothing and returns 0.
    struct Case {
        TextEncoding encoding;
        std::vector<std::uint8_t> newLine;
        std::vector<std::uint8_t> mark;
    } cases[] = {
        {Qel::TextEncodingAscii, {0x0A}, {}},
        {Qel::TextEncodingUtf8, {0x0A}, {0xEF, 0xBB, 0xBF}},
        {Qel::TextEncodingUtf16LittleEndian, {0x0A, 0x00}, {0xFF, 0xFE}},
        {Qel::TextEncodingUtf16BigEndian, {0x00, 0x0A}, {0xFE, 0xFF}},
        {Qel::TextEncodingUtf32LittleEndian, {0x0A, 0, 0, 0}, {0xFF, 0xFE, 0, 0}},
        {Qel::TextEncodingUtf32BigEndian, {0, 0, 0, 0x0A}, {0, 0, 0xFE, 0xFF}},
        {static_cast<TextEncoding>(9), {}, {}},
        {Qel::TextEncodingNone, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        {
            // The handle ends before Contents reads the file. There is no Flush here, so its end
            // is what must bring the bytes to disk. Opening to write must also empty the file: the
            // row for encoding 9 expects nothing where UTF-32 has just left eight bytes.
            File file = File::Open(S("/private/tmp/t.bin"), File::kModeWrite);
            EXPECT_EQ(file.WriteByteOrderMark(c.encoding), static_cast<std::int32_t>(c.mark.size()));
            EXPECT_EQ(file.WriteNewLine(c.encoding), static_cast<std::int32_t>(c.newLine.size()));
        }
        // The mark comes first, then the line end; big-endian UTF-16 gives FE FF 00 0A.
        std::vector<std::uint8_t> expected = c.mark;
        expected.insert(expected.end(), c.newLine.begin(), c.newLine.end());
        EXPECT_EQ(Contents("/private/tmp/t.bin"), expected);
    }
    {
        File file = File::Open(S("/private/tmp/t.bin"), File::kModeWrite);
        // The three UTF-8 bytes are two characters, so UTF-16 takes four bytes. Write adds neither
        // a mark nor a line end of its own.
        EXPECT_EQ(file.Write(S("h\xC3\xA9"), Qel::TextEncodingUtf16BigEndian), 4);
    }
    EXPECT_EQ(Contents("/private/tmp/t.bin"), (std::vector<std::uint8_t>{0, 'h', 0, 0xE9}));
}

TEST_F(IoFile, TextRoundTripsWithItsEncodingAndNeedsAMark) {
    // The text mixes characters of one, two, three and four UTF-8 bytes, and the last kind needs a
    // surrogate pair in UTF-16. The literal is split before the "e" because that letter would
    // otherwise be read as another hex digit of the escape.
    const String text = S("Gr\xC3\xBC\xC3\x9F"
                          "e \xF0\x9F\x98\x80 \xE2\x82\xAC");
    for (TextEncoding encoding :
         {Qel::TextEncodingUtf8, Qel::TextEncodingUtf16LittleEndian, Qel::TextEncodingUtf16BigEndian,
          Qel::TextEncodingUtf32LittleEndian, Qel::TextEncodingUtf32BigEndian}) {
        SCOPED_TRACE(encoding);
        File::WriteAllText(S("/private/tmp/text"), text, encoding, true);
        // The reader is not told the encoding and must find it from the mark. The UTF-32
        // little-endian mark FF FE 00 00 starts with the UTF-16 one, FF FE, so the longer mark has
        // to be ruled out before the shorter is accepted.
        TextEncoding found = Qel::TextEncodingNone;
        EXPECT_EQ(File::ReadAllText(S("/private/tmp/text"), &found), text);
        EXPECT_EQ(found, encoding);
    }
    // Text without a mark is not guessed at: it reads as empty, just like a missing file.
    root_.writeFile("/private/tmp/plain", "no mark");
    EXPECT_TRUE(File::ReadAllText(S("/private/tmp/plain")).IsEmpty());
    EXPECT_TRUE(File::ReadAllText(S("/private/tmp/missing")).IsEmpty());
}

TEST_F(IoFile, WholeFileReadsAndSizes) {
    root_.writeFile("/private/tmp/empty", "");
    root_.writeFile("/private/tmp/five", "12345");
    EXPECT_TRUE(File::ReadAllBytes(S("/private/tmp/empty")).IsEmpty());
    EXPECT_EQ(File::GetFileSize(S("/private/tmp/empty")), 0);
    EXPECT_EQ(File::GetFileSize(S("/private/tmp/five")), 5);
    // A missing file has size 0, the same as an empty one, so the size alone does not tell whether
    // a file exists.
    EXPECT_EQ(File::GetFileSize(S("/private/tmp/missing")), 0);
    EXPECT_EQ(ToVector(File::ReadAllBytes(S("/private/tmp/five"))),
              (std::vector<std::uint8_t>{'1', '2', '3', '4', '5'}));
}

// The whole-file write replaces the file in one step: the old contents stay until the new are
// complete, a failed write leaves them, and the file keeps its mode and locked flag.
TEST_F(IoFile, WriteAllBytesReplacesTheFileWhole) {
    root_.writeFile("/private/tmp/w/data", "old contents");
    ::chmod(root_.host("/private/tmp/w/data").c_str(), 0640);
    ASSERT_TRUE(mac::setNodeLocked("/private/tmp/w/data", true));
    // Opened before the write, this reader keeps hold of the old file while the path moves on to
    // the new one.
    File reader = File::Open(S("/private/tmp/w/data"), File::kModeRead);

    File::WriteAllBytes(S("/private/tmp/w/data"), Bytes({'n', 'e', 'w'}), true);
    EXPECT_EQ(root_.readFile("/private/tmp/w/data"), "new");
    // A reader that opened the old file still reads all of it.
    ByteArray old = ByteArray::WithLength(12);
    EXPECT_EQ(reader.Read(old), 12);
    struct stat info {};
    ASSERT_EQ(::stat(root_.host("/private/tmp/w/data").c_str(), &info), 0);
    // The mask drops the file type from st_mode and keeps the permission bits with the set-id and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Qel::Io::GetFileAttributes(S("/private/tmp/w/data")), 1);

    // A folder where the file should be, or a missing folder, fails and changes nothing.
    fs::create_directories(root_.host("/private/tmp/w/folder"));
    File::WriteAllBytes(S("/private/tmp/w/folder"), Bytes({1}), false);
    File::WriteAllBytes(S("/private/tmp/w/missing/data"), Bytes({1}), false);
    EXPECT_TRUE(fs::is_directory(root_.host("/private/tmp/w/folder")));
    // The listing shows that the failed writes left no partial file behind and did not make the
    // missing folder.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(root_.host("/private/tmp/w")))
        left.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"data", "folder"}));

    // A null buffer is fine with a length of 0 and makes an empty file. FileExists is asked first
    // because a size of 0 would also be the answer if nothing had been made.
    File::WriteAllBytes(S("/private/tmp/w/made"), nullptr, 0, false);
    EXPECT_TRUE(Qel::Io::FileExists(S("/private/tmp/w/made")));
    EXPECT_EQ(File::GetFileSize(S("/private/tmp/w/made")), 0);
}

} // namespace
