// The hand-over on a real screen: the pre-set-up update page downloads the maker's update and launches its
// application, the build's Updater, as a process of its own on this test's display. That process is driven
// from outside as a user drives it (keys typed into its window through XTest, its window found by the
// process that owns it): the licence prompt is ticked and accepted, or passed over when accepted before; the
// updater installs, launches the tool and ends with status 0; a refused copy shows the failure, launches
// nothing and ends with status 1 once closed; in Hebrew the window is mirrored. The child's window is
// photographed from the screen at each page.

#include "ForeignWindow.h"
#include "updater/DownloadedUpdater.h"

#include "guirobot/XvfbDisplay.h"
#include "support/WaitUntil.h"
#include "updater/wizard/UpdatePages.h"

#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace updatertest {
namespace {

// The Updater started by the page, watched from outside: it is this process's child, so its end and its
// status are seen as they happen. A child still running when the test ends is killed.
class StartedUpdater {
public:
    explicit StartedUpdater(pid_t pid) : pid_(pid) {}
    StartedUpdater(const StartedUpdater&) = delete;
    StartedUpdater& operator=(const StartedUpdater&) = delete;
    ~StartedUpdater() {
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    bool running() {
        int status = 0;
        if (!ended_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return !ended_;
    }
    // Waits until done() holds, or the process ends first, or a generous limit passes (the machine may be
    // loaded); whether done() held.
    bool waitFor(const std::function<bool()>& done, int seconds = 240) {
        testsupport::waitUntil("the Updater's window or its end", [&] { return done() || !running(); },
                               {.deadline = std::chrono::seconds(seconds), .pause = std::chrono::milliseconds(20)});
        return done();
    }
    // The exit status once the process has ended, or -1 when it did not end within the limit.
    int exitStatus(int seconds = 240) {
        waitFor([] { return false; }, seconds);
        return running() ? -1 : status_;
    }

private:
    pid_t pid_;
    bool ended_ = false;
    int status_ = -1;
};

// A screenshot of a foreign window: the screen's pixels where it stands.
struct ChainShot {
    GdkPixbuf* pixels = nullptr;
    ChainShot() = default;
    explicit ChainShot(GdkPixbuf* taken) : pixels(taken) {}
    ChainShot(ChainShot&& other) noexcept : pixels(std::exchange(other.pixels, nullptr)) {}
    ChainShot& operator=(ChainShot&& other) noexcept {
        std::swap(pixels, other.pixels);
        return *this;
    }
    ~ChainShot() {
        if (pixels)
            g_object_unref(pixels);
    }
    int width() const { return gdk_pixbuf_get_width(pixels); }
    int height() const { return gdk_pixbuf_get_height(pixels); }
    // The pixel's red, green and blue packed as 0xRRGGBB.
    unsigned rgb(int x, int y) const {
        const guchar* p = gdk_pixbuf_get_pixels(pixels) + y * gdk_pixbuf_get_rowstride(pixels) +
                          x * gdk_pixbuf_get_n_channels(pixels);
        return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
    }
    bool sameAs(const ChainShot& other) const {
        if (!pixels || !other.pixels || width() != other.width() || height() != other.height())
            return false;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (rgb(x, y) != other.rgb(x, y))
                    return false;
        return true;
    }
    bool blank() const {
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (rgb(x, y) != rgb(0, 0))
                    return false;
        return true;
    }
};

ChainShot shotOf(const updatergui::ForeignWindow& window) {
    return ChainShot(
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), window.x, window.y, window.width, window.height));
}

bool darkPixel(unsigned rgb) {
    return ((rgb >> 16) & 0xff) + ((rgb >> 8) & 0xff) + (rgb & 0xff) < 300;
}

// The horizontal middle of the page's title: the first band of rows from the top that holds dark (text)
// pixels; -1 when there is none.
int titleMiddle(const ChainShot& shot) {
    int left = shot.width(), right = -1;
    bool inBand = false;
    for (int y = 0; y < shot.height(); ++y) {
        bool dark = false;
        for (int x = 0; x < shot.width(); ++x)
            if (darkPixel(shot.rgb(x, y))) {
                dark = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (inBand && !dark)
            break;
        inBand = inBand || dark;
    }
    return right < 0 ? -1 : (left + right) / 2;
}

class UpdaterChainScreenTest : public HandOverFixture {
protected:
    // The Mac's screen is the private display's (800 by 600), so the centred window is wholly on it.
    UpdaterChainScreenTest() : HandOverFixture(world()) {}
    static mac::Value world() { return updatertest::withOneScreen(updatetest::updateWorld(), 800, 600); }
    void SetUp() override {
        HandOverFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (!macgtk::test::XvfbDisplay::ensure())
            GTEST_FAIL() << macgtk::test::XvfbDisplay::why();
    }

    // The updater's window once it stands painted: two screenshots alike, not blank (and, when given, unlike
    // an earlier screenshot).
    std::optional<updatergui::ForeignWindow> settledWindow(StartedUpdater& updater,
                                                           const ChainShot* changedFrom = nullptr) {
        std::optional<updatergui::ForeignWindow> window;
        ChainShot last;
        updater.waitFor([&] {
            window = updatergui::shownWindowOfProcess(updater.pid());
            if (!window)
                return false;
            ChainShot now = shotOf(*window);
            const bool settled =
                now.pixels && !now.blank() && now.sameAs(last) && !(changedFrom && now.sameAs(*changedFrom));
            last = std::move(now);
            return settled;
        });
        return last.pixels ? window : std::nullopt;
    }
    // The window's pixels, kept as gui-screenshots/NAME.
    static ChainShot keep(const updatergui::ForeignWindow& window, const std::string& name) {
        ChainShot shot = shotOf(window);
        const std::filesystem::path folder = std::filesystem::path(RS_BINARY_DIR) / "gui-screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(shot.pixels && gdk_pixbuf_save(shot.pixels, (folder / name).c_str(), "png", nullptr, nullptr))
            << name;
        return shot;
    }
    bool logged(const std::string& piece) const { return updaterLog().find(piece) != std::string::npos; }
    void expectNoSecretInTheLog() const {
        const std::string log = updaterLog();
        for (const char* secret : {"installed-admin", "AdminPassword="})
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    // The prompt's box ticked from the keyboard: the focus walks the two links to the box, and Space ticks it.
    static void tickTheBox(const updatergui::ForeignWindow& window) {
        for (int i = 0; i < 3; ++i)
            updatergui::typeKeyInto(window, XK_Tab);
        updatergui::typeKeyInto(window, XK_space);
    }
};

TEST_F(UpdaterChainScreenTest, thePromptTickedAndAcceptedInstallsLaunchesTheToolAndEndsWithStatusZero) {
    StartedUpdater updater(downloadAndLaunch(false, true));
    ASSERT_GT(updater.pid(), 0);
    const auto window = settledWindow(updater);
    ASSERT_TRUE(window) << updaterLog();
    const ChainShot prompt = keep(*window, "updater-chain-prompt.png");
    // Unmirrored: the title stands on the left.
    EXPECT_LT(titleMiddle(prompt), prompt.width() / 2);
    // Next stays disabled until the box is ticked: Return alone installs nothing.
    updatergui::typeKeyInto(*window, XK_Return);
    tickTheBox(*window);
    const auto ticked = settledWindow(updater, &prompt);
    ASSERT_TRUE(ticked);
    keep(*ticked, "updater-chain-prompt-accepted.png");
    EXPECT_FALSE(logged(std::string("advance to state ") + kUpdateProgressStateIdentifier));
    updatergui::typeKeyInto(*ticked, XK_Return);

    EXPECT_EQ(updater.exitStatus(), 0) << updaterLog();
    EXPECT_TRUE(logged(std::string("advance to state ") + kUpdateProgressStateIdentifier)) << updaterLog();
    EXPECT_EQ(root_.readFile(kInstalledTool), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(launchedApplications(), (std::vector<std::string>{kUpdateBundle, kInstalledTool}));
    HSStoredPreferences::resetSharedPreferences();
    EXPECT_EQ(HSStoredPreferences::storedPreferences()->lastEULAHash(), std::optional<std::string>(kEulaHash));
    expectNoSecretInTheLog();
}

TEST_F(UpdaterChainScreenTest, anAgreementAcceptedBeforeIsPassedOverAndTheUpdaterInstallsUnattended) {
    HSStoredPreferences::storedPreferences()->setLastEULAHash(std::string(kEulaHash));
    StartedUpdater updater(downloadAndLaunch(false, true));
    ASSERT_GT(updater.pid(), 0);
    // The progress page may be gone before a screenshot is taken: it is kept when it can be.
    if (const auto window = settledWindow(updater))
        keep(*window, "updater-chain-passed-over-progress.png");
    EXPECT_EQ(updater.exitStatus(), 0) << updaterLog();
    // No key was typed: the prompt was passed over to the progress page.
    EXPECT_TRUE(logged(std::string("advance to state ") + kUpdateProgressStateIdentifier)) << updaterLog();
    EXPECT_EQ(root_.readFile(kInstalledTool), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(launchedApplications(), (std::vector<std::string>{kUpdateBundle, kInstalledTool}));
}

TEST_F(UpdaterChainScreenTest, aRefusedCopyShowsTheFailureLaunchesNothingAndEndsWithStatusOneWhenClosed) {
    HSStoredPreferences::storedPreferences()->setLastEULAHash(std::string(kEulaHash));
    StartedUpdater updater(downloadAndLaunch(true, true));
    ASSERT_GT(updater.pid(), 0);
    ASSERT_TRUE(updater.waitFor([&] { return logged("The update was not installed"); })) << updaterLog();
    // The failure stays on screen until the user closes it.
    const auto window = settledWindow(updater);
    ASSERT_TRUE(window) << updaterLog();
    keep(*window, "updater-chain-failure.png");
    EXPECT_TRUE(updater.running());
    EXPECT_EQ(launchedApplications(), std::vector<std::string>{kUpdateBundle});

    // Close is the page's one button: Tab gives it the focus and Space presses it.
    updatergui::typeKeyInto(*window, XK_Tab);
    updatergui::typeKeyInto(*window, XK_space);
    EXPECT_EQ(updater.exitStatus(), kUpdateFailedExitStatus) << updaterLog();
    EXPECT_EQ(root_.readFile(kInstalledTool), "old tool");
    EXPECT_EQ(launchedApplications(), std::vector<std::string>{kUpdateBundle});
    expectNoSecretInTheLog();
}

TEST_F(UpdaterChainScreenTest, inHebrewThePromptIsMirroredAndTheKeysStillTickTheBoxAndInstall) {
    HSStoredPreferences::storedPreferences()->setLanguagePreference(1037);
    StartedUpdater updater(downloadAndLaunch(false, true));
    ASSERT_GT(updater.pid(), 0);
    const auto window = settledWindow(updater);
    ASSERT_TRUE(window) << updaterLog();
    const ChainShot prompt = keep(*window, "updater-chain-prompt-hebrew.png");
    // Mirrored: the title stands on the right.
    EXPECT_GT(titleMiddle(prompt), prompt.width() / 2);
    EXPECT_TRUE(logged("set lcid = 1037"));

    tickTheBox(*window);
    const auto ticked = settledWindow(updater, &prompt);
    ASSERT_TRUE(ticked);
    keep(*ticked, "updater-chain-prompt-hebrew-accepted.png");
    updatergui::typeKeyInto(*ticked, XK_Return);
    EXPECT_EQ(updater.exitStatus(), 0) << updaterLog();
    EXPECT_EQ(root_.readFile(kInstalledTool), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(launchedApplications(), (std::vector<std::string>{kUpdateBundle, kInstalledTool}));
}

} // namespace
} // namespace updatertest
