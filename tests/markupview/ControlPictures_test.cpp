// The picture program: every picture it draws is a PNG of the size the controls cut, with unfiltered rows, and
// running it again gives the same bytes as the pictures the build made.

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "mac/appkit/BitmapImageRep.h"

namespace {

namespace fs = std::filesystem;

std::string pictureBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// The filter byte in front of each row of an 8-bit RGBA PNG, or a description of what is not one.
std::string rowFilters(const std::string& png, std::vector<int>& filters) {
    if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return "no PNG signature";
    std::uint32_t width = 0, height = 0;
    std::string compressed;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = bigEndian(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + length > png.size())
            return "a chunk runs past the end";
        if (type == "IHDR") {
            width = bigEndian(png, at + 8);
            height = bigEndian(png, at + 12);
            if (png[at + 16] != 8 || png[at + 17] != 6 || png[at + 20] != 0)
                return "not 8-bit RGBA without interlacing";
        } else if (type == "IDAT") {
            compressed += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    const std::size_t rowBytes = 1 + std::size_t{width} * 4;
    std::string rows(rowBytes * height, '\0');
    uLongf size = static_cast<uLongf>(rows.size());
    if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        size != rows.size())
        return "the image data does not inflate to its rows";
    for (std::size_t row = 0; row < height; ++row)
        filters.push_back(static_cast<unsigned char>(rows[row * rowBytes]));
    return {};
}

class ControlPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("control-pictures-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path drawInto(const std::string& name) {
        const fs::path into = folder_ / name;
        fs::create_directories(into);
        const std::string command = std::string(RS_DRAW_PICTURES) + " '" + into.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return into;
    }

    fs::path folder_;
};

TEST_F(ControlPicturesTest, RunningTheProgramAgainGivesTheSameFiles) {
    const fs::path built(RS_PICTURES_DIR);
    const fs::path first = drawInto("first"), second = drawInto("second");
    std::size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(built)) {
        const fs::path name = entry.path().filename();
        SCOPED_TRACE(name.string());
        ++count;
        const std::string bytes = pictureBytes(entry.path());
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(pictureBytes(first / name), bytes);
        EXPECT_EQ(pictureBytes(second / name), bytes);
    }
    EXPECT_EQ(count, static_cast<std::size_t>(std::distance(fs::directory_iterator(first), fs::directory_iterator())));
}

// A page decodes its pictures when it is first shown; rows written without a filter decode with nothing to undo.
TEST_F(ControlPicturesTest, EveryRowIsWrittenUnfiltered) {
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(RS_PICTURES_DIR))) {
        SCOPED_TRACE(entry.path().filename().string());
        std::vector<int> filters;
        ASSERT_EQ(rowFilters(pictureBytes(entry.path()), filters), "");
        ASSERT_FALSE(filters.empty());
        EXPECT_EQ(std::count(filters.begin(), filters.end(), 0), static_cast<std::ptrdiff_t>(filters.size()));
    }
}

TEST_F(ControlPicturesTest, StripsAndGridsHaveTheSizesTheControlsCut) {
    const struct {
        const char* name;
        int width, height;
    } pictures[] = {
        {"button.png", 5 * 21, 23},                                    // five odd faces
        {"checkbox.png", 8 * 18, 18},                                  // eight frames
        {"radiobutton.png", 8 * 18, 18},    {"dropdown.png", 25, 21},  // an odd nine-grid
        {"progressbar.png", 2 * 21, 13},                               // two odd halves
        {"link-arrow.png", 4 * 16, 16},                                // four states: width four times the height
        {"link-arrow-rtl.png", 4 * 16, 16},                            // the same, mirrored
        {"link-help.png", 16, 16},          {"popup_mac.png", 61, 61}, // the sheets' odd nine-grid
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const auto rep = mac::BitmapImageRep::fromPngFile(fs::path(RS_PICTURES_DIR) / picture.name);
        ASSERT_TRUE(rep);
        EXPECT_EQ(rep->pixelsWide(), picture.width);
        EXPECT_EQ(rep->pixelsHigh(), picture.height);
    }
}

// The arrow of right-to-left links points the other way: each of its four states is the same state of the arrow
// mirrored left to right, pixel for pixel.
TEST_F(ControlPicturesTest, TheRightToLeftArrowIsTheArrowMirroredStateByState) {
    const auto arrow = mac::BitmapImageRep::fromPngFile(fs::path(RS_PICTURES_DIR) / "link-arrow.png");
    const auto mirrored = mac::BitmapImageRep::fromPngFile(fs::path(RS_PICTURES_DIR) / "link-arrow-rtl.png");
    ASSERT_TRUE(arrow && mirrored && arrow->pixels() && mirrored->pixels());
    const int wide = arrow->pixelsWide(), high = arrow->pixelsHigh(), cell = high;
    ASSERT_EQ(mirrored->pixelsWide(), wide);
    ASSERT_EQ(mirrored->pixelsHigh(), high);
    int asymmetric = 0, unmirrored = 0;
    for (int y = 0; y < high; ++y)
        for (int x = 0; x < wide; ++x) {
            const int across = (x / cell) * cell + (cell - 1 - x % cell);
            const std::uint32_t original = arrow->pixels()[y * wide + x];
            asymmetric += original != arrow->pixels()[y * wide + across];
            unmirrored += mirrored->pixels()[y * wide + across] != original;
        }
    EXPECT_GT(asymmetric, 0) << "the arrow points one way";
    EXPECT_EQ(unmirrored, 0);
}

} // namespace
