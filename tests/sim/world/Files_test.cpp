// The world's "Files" section: files laid out below the state folder, listed by name, optionally
// placed at a Mac path, and zip archives that the system's unzip reads.

#include "world/Files.h"

#include "mac/WorldState.h"
#include "support/TempRoot.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Only builds the world's value. The files are laid out when a TempRoot is constructed from it, so
// that is also where a bad entry throws.
mac::Value worldWithFiles(const mac::Value& files) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    world.set("Files", files);
    return world;
}

TEST(WorldFiles, EachFormIsLaidOutListedAndReadable) {
    // The length must be given: the first byte is zero, and a string made from the literal alone
    // would end there and be empty. The three bytes also show that reading and listing do not stop
    // at a zero.
    const std::string binary("\x00\x01\xFF", 3);
    testsupport::TempRoot root(worldWithFiles(mac::Value::dictionary({
        {"notes.txt", mac::Value::dictionary({{"Text", "hello"}})},
        {"firmware/image.bin", mac::Value::dictionary({{"Data", mac::Data(binary.begin(), binary.end())}})},
        {"copied/world.plist", mac::Value::dictionary({{"Source", "sim/worlds/small.plist"}})},
        {"Setup.app.zip",
         mac::Value::dictionary({{"Text", "zip bytes"}, {"MacPath", "/Volumes/Tarvolk/Setup.app.zip"}})},
    })));
    EXPECT_EQ(sim::files::read("notes.txt"), "hello");
    EXPECT_EQ(sim::files::read("firmware/image.bin"), binary);
    // A file that cannot be read becomes an empty text here, so the test fails on the search
    // instead of dereferencing an empty optional.
    EXPECT_NE(sim::files::read("copied/world.plist").value_or("").find("<plist"), std::string::npos);
    EXPECT_EQ(root.readFile("/Volumes/Tarvolk/Setup.app.zip"), "zip bytes");
    const mac::Value listed = mac::WorldState::read("Files");
    EXPECT_EQ(listed["firmware/image.bin"]["Length"].asInteger(), 3);
    EXPECT_EQ(listed["Setup.app.zip"]["MacPath"].asString(), "/Volumes/Tarvolk/Setup.app.zip");
    EXPECT_FALSE(sim::files::read("missing.bin"));
    // The name climbs out of the files' folder. Reading answers it with no value, just like a
    // missing file, whereas put below throws for a name outside.
    EXPECT_FALSE(sim::files::read("../state/Files.plist"));

    // A file put after the layout gets its folder made and enters the list as well: "more" is
    // listed with a length of 4.
    sim::files::put("later/extra.bin", "more");
    EXPECT_EQ(sim::files::read("later/extra.bin"), "more");
    EXPECT_EQ(mac::WorldState::read("Files")["later/extra.bin"]["Length"].asInteger(), 4);
    EXPECT_THROW(sim::files::put("/etc/passwd", "x"), std::runtime_error);
}

TEST(WorldFiles, BadNamesAndEntriesAreRefused) {
    // Each entry breaks one rule: a name that climbs out or is absolute, an entry with no content,
    // a source or Mac path that climbs out, and a zip member that climbs out even though the
    // archive's own name is fine.
    const mac::Value bad[] = {
        mac::Value::dictionary({{"../escape", mac::Value::dictionary({{"Text", "x"}})}}),
        mac::Value::dictionary({{"/absolute", mac::Value::dictionary({{"Text", "x"}})}}),
        mac::Value::dictionary({{"empty", mac::Value(mac::Dictionary{})}}),
        mac::Value::dictionary({{"source", mac::Value::dictionary({{"Source", "../../etc/passwd"}})}}),
        mac::Value::dictionary({{"placed", mac::Value::dictionary({{"Text", "x"}, {"MacPath", "/../../out"}})}}),
        mac::Value::dictionary(
            {{"z.zip", mac::Value::dictionary({{"Zip", mac::Value::dictionary({{"../evil", "x"}})}})}}),
    };
    for (const auto& files : bad) {
        SCOPED_TRACE(files.description());
        // The constructor does the layout, so the root has to be built inside the macro for the
        // exception to be caught.
        EXPECT_THROW(testsupport::TempRoot root(worldWithFiles(files)), std::runtime_error);
    }
}

TEST(WorldFiles, AStoredZipUnpacksWithItsFoldersModesAndChecksums) {
    // Covers the kinds of zip entry: a name ending in a slash is a folder, a bare text is a file
    // with the default mode, and a dictionary sets its own mode. The empty file checks that a
    // member without bytes is still unpacked.
    testsupport::TempRoot root(worldWithFiles(mac::Value::dictionary({
        {"updates/app.zip",
         mac::Value::dictionary({{"Zip", mac::Value::dictionary({
                                             {"Rurarud.app/", ""},
                                             {"Rurarud.app/Contents/Info.plist", "<plist/>"},
                                             {"Rurarud.app/Contents/MacOS/Rurarud",
                                              mac::Value::dictionary({{"Text", "#!/bin/sh\n"}, {"Mode", 0755}})},
                                             {"Rurarud.app/Contents/Resources/empty.txt", ""},
                                         })}})},
    })));
    const auto zip = sim::files::path("updates/app.zip");
    ASSERT_TRUE(zip);
    const fs::path out = root.path() / "unpacked";
    // The single quotes keep the shell from splitting a temporary path that contains spaces.
    const std::string command = "unzip -q -d '" + out.string() + "' '" + zip->string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(root.readFile("/unpacked/Rurarud.app/Contents/Info.plist"), "<plist/>");
    EXPECT_EQ(root.readFile("/unpacked/Rurarud.app/Contents/Resources/empty.txt"), "");
    struct stat info {};
    ASSERT_EQ(::stat((out / "Rurarud.app/Contents/MacOS/Rurarud").c_str(), &info), 0);
    // st_mode also holds the file type, so a regular file with this mode reads 0100755; the mask
    // leaves 0755.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat((out / "Rurarud.app/Contents/Info.plist").c_str(), &info), 0);
    // This entry names no mode, so 0644 is the default that the archive writer gives a file.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // unzip -t checks every entry's CRC-32.
    EXPECT_EQ(std::system(("unzip -tq '" + zip->string() + "' >/dev/null").c_str()), 0);
    // The same entries make the same archive.
    EXPECT_EQ(sim::makeStoredZip(mac::Value::dictionary({{"a", "1"}})),
              sim::makeStoredZip(mac::Value::dictionary({{"a", "1"}})));
}

TEST(WorldFiles, Crc32IsTheStandardOne) {
    // "123456789" is the customary check input for CRC-32, and this is its published result. A
    // wrong polynomial, bit order or final inversion would give another number.
    EXPECT_EQ(sim::files::crc32("123456789"), 0xCBF43926ul);
    // With no bytes to process, the initial value of all ones and the final inversion cancel out,
    // which leaves 0.
    EXPECT_EQ(sim::files::crc32(""), 0ul);
}

} // namespace
