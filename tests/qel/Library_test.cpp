// The library's start and stop: a second start refused and traced, a start after a stop, the
// singletons destroyed newest first, the trace listeners removed, and nothing written without a root.

#include "qel/Library.h"

#include "qel/CallbackManager.h"
#include "qel/Log.h"
#include "qel/OsPopups.h"
#include "qel/QelTestSupport.h"
#include "qel/Version.h"

#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Counts how often the library tells it that it was removed; the traces themselves do not matter
// here.
struct Listener : Qel::ITraceCallback {
    void OnTraceRemoved() override { ++removed; }
    void OnTrace(std::int32_t, const Qel::String&) override {}
    int removed = 0;
};

// The destruct callbacks are plain functions and cannot capture a test's local vector, so they
// reach it through this pointer. It must be set before the library stops.
std::vector<std::string>* destroyed = nullptr;
void DestroyA(void*) {
    destroyed->push_back("A");
}
void DestroyB(void*) {
    destroyed->push_back("B");
}

TEST(LibraryTest, StartStopAndSingletons) {
    testsupport::TempRoot root;
    mac::MainLoop::setMainThread();
    // Settings remembered from an earlier start in the same process would hide those of this
    // test's world.
    Qel::OsPopups::Internal::ForgetOriginalSettings();
    {
        QelTest::TraceRecorder traces;
        ASSERT_TRUE(Qel::Initialize());
        EXPECT_TRUE(Qel::CallbackManager::IsInitialized());
        EXPECT_EQ(Qel::OsPopups::SettingsToString(Qel::OsPopups::OriginalSettings()), QelTest::S("AJMF=Prompt"));
        // The refused second start leaves the first one running, so a single stop is enough
        // further down.
        EXPECT_FALSE(Qel::Initialize());
        EXPECT_EQ(traces.Take(), std::vector<std::string>{"0:Qel::Initialize() has already been called!"});
    }

    std::vector<std::string> order;
    destroyed = &order;
    int a = 1, b = 2;
    // Registration takes the address of the pointer, not the object, which lets the stop set the
    // pointer to null after the callback.
    void* slotA = &a;
    void* slotB = &b;
    void* empty = nullptr;
    EXPECT_TRUE(Qel::Internal::AcquireSingletonInitializerThreadLock());
    EXPECT_TRUE(Qel::Internal::AcquireSingletonInitializerThreadLock()); // recursive
    Qel::Internal::RegisterSingletonDestructCallback(&slotA, &DestroyA);
    // A slot that is null at the stop gets no callback; otherwise "A" would appear twice in the
    // order.
    Qel::Internal::RegisterSingletonDestructCallback(&empty, &DestroyA);
    Qel::Internal::RegisterSingletonDestructCallback(&slotB, &DestroyB);
    EXPECT_TRUE(Qel::Internal::ReleaseSingletonInitializerThreadLock());
    // The lock counts its acquisitions, so two acquires need two releases.
    EXPECT_TRUE(Qel::Internal::ReleaseSingletonInitializerThreadLock());
    Listener listener;
    Qel::AddTraceCallback(&listener);

    Qel::Uninitialize();
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(slotA, nullptr);
    EXPECT_EQ(slotB, nullptr);
    EXPECT_EQ(listener.removed, 1);
    EXPECT_FALSE(Qel::CallbackManager::IsInitialized());

    // Starting again shows that the stop left nothing behind that would count as already started.
    ASSERT_TRUE(Qel::Initialize());
    Qel::Uninitialize();
    Qel::OsPopups::Internal::ForgetOriginalSettings();
}

// The "threadsafe" style runs each dying statement in a freshly started process, where the library
// has not been started. The patterns are regular expressions, hence the escaped parentheses.
TEST(LibraryTest, MisuseBeforeTheStartEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Qel::Uninitialize(), "Qel::Uninitialize\\(\\) should not be called unless");
    EXPECT_DEATH(Qel::Internal::AcquireSingletonInitializerThreadLock(),
                 "AcquireSingletonInitializerThreadLock\\(\\) should not be called");
}

TEST(LibraryTest, WithoutARootTheStartWritesNothing) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("qel-noroot-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The root names a subfolder that is never created, so a stray write would show up either as
    // that subfolder or as something else in its parent.
    mac::PlatformRoot::setPath(folder / "missing");
    mac::MainLoop::setMainThread();
    Qel::OsPopups::Internal::ForgetOriginalSettings();
    {
        QelTest::TraceRecorder traces;
        ASSERT_TRUE(Qel::Initialize());
        // A missing root is traced as an error but does not make the start fail.
        EXPECT_EQ(traces.Take(),
                  std::vector<std::string>{"0:Qel::Initialize - OsPopups::OriginalSettings() returned NULL!"});
        Qel::Uninitialize();
    }
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_TRUE(fs::is_empty(folder));
    // Resets the process-wide root, so that later tests do not inherit a path into the folder
    // deleted next.
    mac::PlatformRoot::setPath({});
    fs::remove_all(folder);
    EXPECT_EQ(Qel::GetLibraryVersion().ToString(), QelTest::S("0.6.0.0"));
}

} // namespace
