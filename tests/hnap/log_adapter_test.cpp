#include "hnap/core/ZekNamespaceDomain.h"

#include "mac/Host.h"
#include "mac/PlatformRoot.h"
#include "platform/log/TeskLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A fresh platform root with an application log in it; the log is process-wide, so every test
// starts a new log file and reads only what it wrote.
class ZekLog : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zek-log-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        mac::PlatformRoot::setPath(root_);
        mac::Host::reload();
        fs::create_directories(mac::PlatformRoot::map(mac::Host::libraryFolder() + "/Logs"));
        TeskLogInit("Zek", "Kit", "test");
        ASSERT_TRUE(TeskLogIsEnabled());
        TeskLogSetLevel(kTeskLogVerbose);
        start_ = contents().size();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    std::string contents() const {
        for (const auto& entry : fs::recursive_directory_iterator(root_))
            if (entry.path().filename() == "zek.kit.test.log") {
                std::ifstream in(entry.path());
                std::stringstream all;
                all << in.rdbuf();
                return all.str();
            }
        return {};
    }
    std::string written() const { return contents().substr(start_); }

    fs::path root_;
    size_t start_ = 0;
};

} // namespace

TEST_F(ZekLog, ForwardsLevelFormatAndArguments) {
    struct Case {
        int level;
        const char* expected;
    };
    const Case cases[] = {
        {0, "[Error] line 7 of zek\n"},   {1, "[Warning] line 7 of zek\n"}, {2, "[Info] line 7 of zek\n"},
        {3, "[Verbose] line 7 of zek\n"}, {4, "[Verbose] line 7 of zek\n"}, {1000, "[Verbose] line 7 of zek\n"},
        {-1, "[Verbose] line 7 of zek\n"}, // negative levels read as large unsigned ones
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        start_ = contents().size();
        Zek_Log(c.level, "line %d of %s", 7, "zek");
        std::string line = written();
        ASSERT_NE(line.find(' '), std::string::npos);
        EXPECT_EQ(line.substr(line.find(" [") + 1), c.expected);
    }
}

TEST_F(ZekLog, TheApplicationLogDecidesWhatIsWritten) {
    TeskLogSetLevel(kTeskLogError);
    start_ = contents().size();
    Zek_Log(kTeskLogWarning, "dropped\n");
    Zek_Log(-1, "dropped too: written as Verbose, not as the always-written global level\n");
    EXPECT_EQ(written(), "");
    Zek_Log(kTeskLogError, "kept %s\n", "error");
    EXPECT_NE(written().find("[Error] kept error\n"), std::string::npos);
}
