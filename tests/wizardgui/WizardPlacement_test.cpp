// The wizard on displays smaller than the Mac's screen in the world (1440 x 900): at 1024 x 768 and at 1280 x 800 its
// window is centred on the display and wholly on it, its Next button included. A process has one private display, so
// each size is this program run again for that one case, the size in its environment; each run keeps a screenshot
// of its whole screen.

#include "wizardgui/WizardScreenFixture.h"

#include "mac/appkit/Window.h"
#include "wizard/hosts/TeskWizard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

using wizardscreen::iterateUntil;
using wizardscreen::WizardScreenTest;
using wizardscreen::XvfbDisplay;

// "WIDTHxHEIGHT" in a run of this program for one display size.
constexpr const char* kDisplayVariable = "RS_WIZARD_PLACEMENT_DISPLAY";
constexpr const char* kCaseFilter = "--gtest_filter=WizardOnASmallerDisplay.*";

// About the size of the set-up's wizard: 694 wide with the frame's paddings.
const char* const kLargeContent = R"(<?xml version="1.0" encoding="utf-8"?>
<TeskWizard Title="Test wizard" CanClose="true">
  <VerticalPanel Id="PaneOne" BackgroundColor="#d0e0ff" MinWidth="674" MinHeight="470">
    <Text Text="First page" FontSize="20"/>
  </VerticalPanel>
  <Button Id="BackButton" KnownButton="Back" MinWidth="80" MinHeight="24" BackgroundColor="#a0a0a0"/>
  <VerticalPanel Id="PaneTwo"/>
  <VerticalPanel Id="PaneThree"/>
  <Button Id="NextButton" KnownButton="Next" MinWidth="80" MinHeight="24" BackgroundColor="#606060"/>
</TeskWizard>
)";

// The case itself, in the run for one display size.
class PlacedWizardTest : public WizardScreenTest {
public:
    PlacedWizardTest(int width, int height) : width_(width), height_(height) {}

protected:
    void SetUp() override {
        // The first display this process asks for is the one it gets.
        if (!XvfbDisplay::ensure(width_, height_))
            GTEST_FAIL() << XvfbDisplay::why();
        WizardScreenTest::SetUp();
        const std::string resources = mac::Bundle::main()->resourcePath();
        root_->writeFile(resources + "/lcid/1033/Content.zinq", kLargeContent);
    }

    // A rect of the canvas (rows down) on the screen: the canvas's origin on the root window added.
    GdkRectangle onScreen(const mac::Rect& inWindow) const {
        int originX = 0, originY = 0;
        gdk_window_get_origin(gtk_widget_get_window(canvas()), &originX, &originY);
        const int height = gtk_widget_get_allocated_height(canvas());
        return GdkRectangle{originX + static_cast<int>(inWindow.minX()),
                            originY + height - static_cast<int>(inWindow.maxY()), static_cast<int>(inWindow.size.width),
                            static_cast<int>(inWindow.size.height)};
    }
    bool onTheDisplay(const GdkRectangle& r) const {
        return r.x >= 0 && r.y >= 0 && r.x + r.width <= width_ && r.y + r.height <= height_;
    }

    void TestBody() override {
        ASSERT_TRUE(start());
        const auto window = controller_->teskWizard()->window();
        ASSERT_TRUE(window);
        const mac::Size size = window->frame().size;
        ASSERT_EQ(size.width, 694);
        const int x = (width_ - static_cast<int>(size.width)) / 2;
        const int y = (height_ - static_cast<int>(size.height)) / 2;
        // Where the X server has the window: the canvas fills it (no window manager draws a frame).
        const auto canvasOnScreen = [&] { return onScreen(mac::Rect{{}, size}); };
        EXPECT_TRUE(iterateUntil([&] {
            const GdkRectangle shown = canvasOnScreen();
            return std::abs(shown.x - x) <= 1 && std::abs(shown.y - y) <= 1;
        })) << "at "
            << canvasOnScreen().x << "," << canvasOnScreen().y << ", the middle is " << x << "," << y;
        EXPECT_TRUE(onTheDisplay(canvasOnScreen()));
        const auto next = element("NextButton");
        ASSERT_TRUE(next && next->view());
        const GdkRectangle button = onScreen(next->view()->frameInWindow());
        EXPECT_TRUE(onTheDisplay(button)) << "Next at " << button.x << "," << button.y;

        GdkPixbuf* screen = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 0, 0, width_, height_);
        ASSERT_NE(screen, nullptr);
        const std::filesystem::path folder = std::filesystem::path(RS_BINARY_DIR) / "gui-screenshots";
        std::filesystem::create_directories(folder);
        const std::string name = "wizard-placed-" + std::to_string(width_) + "x" + std::to_string(height_) + ".png";
        EXPECT_TRUE(gdk_pixbuf_save(screen, (folder / name).c_str(), "png", nullptr, nullptr));
        g_object_unref(screen);
    }

private:
    int width_, height_;
};

// In a run for one display size, its one case.
[[maybe_unused]] const bool kCaseRegistered = [] {
    const char* size = std::getenv(kDisplayVariable);
    int width = 0, height = 0;
    if (!size || std::sscanf(size, "%dx%d", &width, &height) != 2)
        return false;
    testing::RegisterTest("WizardOnASmallerDisplay", size, nullptr, nullptr, __FILE__, __LINE__,
                          [=]() -> WizardScreenTest* { return new PlacedWizardTest(width, height); });
    return true;
}();

struct RunResult {
    int status = -1;
    std::string output;
};

// This program run again for one display size: the environment without the sharding and output settings of the run
// that started it, the case's filter; its output and exit status (-1 when it did not end within the deadline).
RunResult runForDisplay(const std::string& size) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "GTEST_", 6) != 0 &&
            std::strncmp(*entry, kDisplayVariable, std::strlen(kDisplayVariable)) != 0)
            environment.emplace_back(*entry);
    environment.push_back(std::string(kDisplayVariable) + "=" + size);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = kCaseFilter;
    char* argv[] = {self.data(), filter.data(), nullptr};

    RunResult result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        execve("/proc/self/exe", argv, envp.data());
        _exit(127);
    }
    close(out[1]);
    if (child < 0) {
        close(out[0]);
        return result;
    }
    // The child's display server inherits the pipe and may outlive it a moment: the child's end, not the pipe's,
    // ends the wait. Generous: the machine may be loaded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{out[0], POLLIN, 0};
        if (poll(&readable, 1, 200) > 0 && (readable.revents & (POLLIN | POLLHUP))) {
            char buffer[4096];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0)
                result.output.append(buffer, static_cast<std::size_t>(n));
        }
        ended = waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    // What it wrote before it ended.
    for (pollfd readable{out[0], POLLIN, 0}; poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN);) {
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    result.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(WizardPlacement, TheWizardIsCentredWhollyOnDisplaysSmallerThanTheMacsScreen) {
    for (const char* size : {"1024x768", "1280x800"}) {
        SCOPED_TRACE(size);
        const RunResult run = runForDisplay(size);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    }
}

} // namespace
