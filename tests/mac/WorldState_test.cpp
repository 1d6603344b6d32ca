// World state documents shared across processes.

#include "mac/WorldState.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(WorldState, SeededFromTheWorldAndUpdatedAcrossProcesses) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    world.set("WiFi", mac::Value::dictionary({{"Power", true}, {"Counter", 0}}));
    testsupport::TempRoot root(world);
    EXPECT_TRUE(mac::WorldState::read("WiFi")["Power"].asBool());
    EXPECT_TRUE(mac::WorldState::read("Absent").isNull());
    std::uint64_t before = mac::WorldState::generation("WiFi");

    std::vector<pid_t> children;
    for (int c = 0; c < 3; ++c) {
        pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0; i < 20; ++i)
                mac::WorldState::update("WiFi", [](mac::Value& doc) {
                    doc.set("Counter", static_cast<long long>(doc["Counter"].asInteger() + 1));
                });
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    EXPECT_EQ(mac::WorldState::read("WiFi")["Counter"].asInteger(), 60);
    EXPECT_EQ(mac::WorldState::generation("WiFi"), before + 60);
    EXPECT_THROW(mac::WorldState::read("../escape"), std::invalid_argument);
}

} // namespace
