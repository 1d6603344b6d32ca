// The viewer program as a newcomer runs it: without a display it says so and fails; a bad argument is a usage
// error. ./run FILE.xml without a display says so before it builds anything. On a display, what it may print: a page
// whose load makes the toolkit report shows with one line of it on the terminal; a file it cannot show gives one line
// with why, status 4 and no window. (The page tests show the same window in-process.)

#include "markupview/MarkupViewer.h"

#include "guirobot/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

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
                                                      "usage: markup-view [--resources DIR [--lcid N]] FILE.xml"},
                                           ViewerCase{"MissingFile", RS_MARKUP_VIEWER, "'" + kPage + ".missing'",
                                                      kMarkupViewerUsage, "no markup file at"},
                                           // ./run says so before it installs or builds anything.
                                           ViewerCase{"RunWithoutADisplay", std::string(RS_SOURCE_DIR) + "/run",
                                                      "'" + kPage + "'", kMarkupViewerNoDisplay, "no display"}),
                         [](const ::testing::TestParamInfo<ViewerCase>& info) { return info.param.name; });

// The viewer on the private display with a file: everything it printed (standard output and error) and its status.
// A viewer that shows its page is ended as a user closes it (SIGTERM ends it as if closed) once its first line came.
struct ViewerRun {
    std::string output;
    int status = -1;
    bool endedByItself = false;
};

ViewerRun viewOnDisplay(const std::string& file, bool untilFirstLine) {
    ViewerRun run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // Under the leak checker, no table of the suppressions it used at the end.
        const char* leaks = std::getenv("LSAN_OPTIONS");
        ::setenv("LSAN_OPTIONS", (std::string(leaks ? leaks : "") + ":print_suppressions=0").c_str(), 1);
        ::execl(RS_MARKUP_VIEWER, RS_MARKUP_VIEWER, file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // Generous: the viewer starts under the sanitizers on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool open = true, ended = false;
    while (open) {
        if (untilFirstLine && !ended && run.output.find('\n') != std::string::npos) {
            ::kill(child, SIGTERM);
            ended = true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            // A window that stays open until it is closed.
            ::kill(child, SIGTERM);
            ended = true;
            break;
        }
        pollfd wait{pipeFds[0], POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            run.output.append(buffer, static_cast<std::size_t>(n));
        else
            open = false;
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.endedByItself = !ended;
    return run;
}

TEST(MarkupViewerOnADisplay, PrintsOneLineOfWhatItShowsOrWhyItCannot) {
    ASSERT_TRUE(macgtk::test::XvfbDisplay::ensure()) << macgtk::test::XvfbDisplay::why();
    const std::filesystem::path resources = std::filesystem::path(RS_SOURCE_DIR) / "resources";
    const struct {
        const char* what;
        std::filesystem::path file;
        bool shows;
        int status;
        std::string line; // the one line it prints, as a regular expression
    } cases[] = {
        // A page of the wizard's: its texts and bindings have no values here, and the toolkit says so many times.
        {"a page the toolkit reports on", resources / "markup" / "Eula.zinq", true, 0,
         R"(markup-view: Eula\.zinq loaded with [0-9]+ messages of the toolkit; the first: .+)"},
        {"a file of another kind", resources / "showall.xml", false, kMarkupViewerNothingToShow,
         R"(markup-view: The markup file .*/resources/showall\.xml is no markup page: its root element <ShowAll> is )"
         R"(none of the toolkit's\.)"},
        {"a window's frame", resources / "markup" / "TeskDialogFrame.zinq", false, kMarkupViewerNothingToShow,
         R"(markup-view: The markup file .*/resources/markup/TeskDialogFrame\.zinq gives nothing to show \(.*\)\.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ViewerRun run = viewOnDisplay(c.file.string(), c.shows);
        EXPECT_EQ(run.endedByItself, !c.shows) << run.output;
        EXPECT_EQ(run.status, c.status) << run.output;
        // The program's own lines; a sanitizer's runtime notes ("==42==WARNING: ...") are not the program's.
        std::vector<std::string> lines;
        std::istringstream in(run.output);
        for (std::string line; std::getline(in, line);)
            if (!std::regex_match(line, std::regex("==[0-9]+==.*")))
                lines.push_back(line);
        ASSERT_EQ(lines.size(), 1u) << run.output;
        EXPECT_TRUE(std::regex_match(lines.front(), std::regex(c.line))) << run.output;
    }
}

} // namespace
