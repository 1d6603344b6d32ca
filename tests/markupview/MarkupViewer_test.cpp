// The viewer program as a newcomer runs it: without a display it says so and fails; a bad argument is a usage
// error. ./run FILE.xml without a display says so before it builds anything. (With a display it shows the file: the
// page tests show the same window in-process.)

#include "markupview/MarkupViewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace {

struct ViewerCase {
    const char* name;
    std::string program;
    std::string arguments;
    int status;
    const char* says;
};

class MarkupViewerTest : public ::testing::TestWithParam<ViewerCase> {};

const std::string kPage =
    (std::filesystem::path(RS_SOURCE_DIR) / "tests" / "data" / "zinq" / "PanelPage.zinq").string();

TEST_P(MarkupViewerTest, FailsWithAClearMessage) {
    const ViewerCase& c = GetParam();
    // No display of any kind in the child's environment.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + c.program + "' " + c.arguments + " 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, child))
        output.append(buffer, n);
    const int status = pclose(child);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkupViewerTest,
                         ::testing::Values(ViewerCase{"NoDisplay", RS_MARKUP_VIEWER, "'" + kPage + "'",
                                                      kMarkupViewerNoDisplay, "no display"},
                                           ViewerCase{"NoFile", RS_MARKUP_VIEWER, "", kMarkupViewerUsage,
                                                      "usage: markup-view FILE.xml"},
                                           ViewerCase{"MissingFile", RS_MARKUP_VIEWER, "'" + kPage + ".missing'",
                                                      kMarkupViewerUsage, "no markup file at"},
                                           // ./run says so before it installs or builds anything.
                                           ViewerCase{"RunWithoutADisplay", std::string(RS_SOURCE_DIR) + "/run",
                                                      "'" + kPage + "'", kMarkupViewerNoDisplay, "no display"}),
                         [](const ::testing::TestParamInfo<ViewerCase>& info) { return info.param.name; });

} // namespace
