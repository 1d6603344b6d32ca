// A program that ./run started tells whether its run still lives by the lock the run names: held by another
// process (another open of the file), the run lives; free, missing or unnamed, it does not (unnamed: no run started
// the program, which then serves until it is stopped).

#include "world/RunLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class RunLock : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "rs-run-lock-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::ofstream(folder_ / "lock").close();
        ::unsetenv("RS_RUN_LOCK");
    }
    void TearDown() override {
        ::unsetenv("RS_RUN_LOCK");
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

TEST_F(RunLock, TheRunLivesWhileAnotherHoldsItsLock) {
    const struct {
        const char* what;
        std::string file; // what RS_RUN_LOCK names ("-": unset)
        std::string held; // the file another open holds, exclusively (empty: none)
        bool lives;
    } cases[] = {
        {"no run started it", "-", "", true},
        {"the lock held", (folder_ / "lock").string(), (folder_ / "lock").string(), true},
        {"a folder held as the lock", folder_.string(), folder_.string(), true},
        {"the lock free", (folder_ / "lock").string(), "", false},
        {"another file held", (folder_ / "lock").string(), folder_.string(), false},
        {"the lock missing", (folder_ / "missing").string(), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file == "-")
            ::unsetenv("RS_RUN_LOCK");
        else
            ::setenv("RS_RUN_LOCK", c.file.c_str(), 1);
        int fd = -1;
        if (!c.held.empty()) {
            fd = ::open(c.held.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        EXPECT_EQ(sim::startingRunLives(), c.lives);
        // The probe let its own lock go: the holder's is still the only one, and a free lock is free again.
        const std::string probe = c.held.empty() ? (folder_ / "lock").string() : c.held;
        const int again = ::open(probe.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(again, 0);
        EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB) == 0, c.held.empty());
        ::close(again);
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace
