#pragma once
// A fixture that gives each test a fresh application log in a temporary platform root, with the
// application log as the kit's log hook, so a test can read exactly the lines the kit wrote while
// it ran.

#include "hnap/exchange/ZekApplicationLog.h"
#include "mac/Host.h"
#include "mac/PlatformRoot.h"
#include "platform/log/TeskLog.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class KitLogCapture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(mac::PlatformRoot::map(mac::Host::libraryFolder() + "/Logs"));
        TeskLogInit("Zek", "Kit", "test");
        ASSERT_TRUE(TeskLogIsEnabled());
        TeskLogSetLevel(kTeskLogVerbose);
        Zek_UseApplicationLog();
        start_ = contents().size();
    }

    std::string contents() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path(), ec))
            if (entry.path().filename() == "zek.kit.test.log") {
                std::ifstream in(entry.path());
                std::stringstream all;
                all << in.rdbuf();
                return all.str();
            }
        return {};
    }
    // What the log gained since the test started (or since the last forget()).
    std::string written() const { return contents().substr(start_); }
    void forget() { start_ = contents().size(); }

    testsupport::TempRoot root_;
    size_t start_ = 0;
};
