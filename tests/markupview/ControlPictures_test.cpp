// The picture program: every picture it draws is a PNG of the size the controls cut, and running it again gives
// the same bytes as the pictures the build made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mac/appkit/BitmapImageRep.h"

namespace {

namespace fs = std::filesystem;

std::string pictureBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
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

TEST_F(ControlPicturesTest, StripsAndGridsHaveTheSizesTheControlsCut) {
    const struct {
        const char* name;
        int width, height;
    } pictures[] = {
        {"button.png", 5 * 21, 23},                                 // five odd faces
        {"checkbox.png", 8 * 18, 18},                               // eight frames
        {"radiobutton.png", 8 * 18, 18}, {"dropdown.png", 25, 21},  // an odd nine-grid
        {"progressbar.png", 2 * 21, 13},                            // two odd halves
        {"link-arrow.png", 4 * 16, 16},                             // four states: width four times the height
        {"link-help.png", 16, 16},       {"popup_mac.png", 61, 61}, // the sheets' odd nine-grid
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const auto rep = mac::BitmapImageRep::fromPngFile(fs::path(RS_PICTURES_DIR) / picture.name);
        ASSERT_TRUE(rep);
        EXPECT_EQ(rep->pixelsWide(), picture.width);
        EXPECT_EQ(rep->pixelsHigh(), picture.height);
    }
}

} // namespace
