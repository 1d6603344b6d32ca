// Host facts from the laid-out world.

#include "mac/Host.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

TEST(Host, ReadsTheWorldsHostPart) {
    testsupport::TempRoot root;
    EXPECT_EQ(mac::Host::userName(), "tester");
    EXPECT_EQ(mac::Host::userID(), 501);
    EXPECT_EQ(mac::Host::homeDirectory(), "/Users/tester");
    EXPECT_EQ(mac::Host::libraryFolder(), "/Users/tester/Library");
    EXPECT_EQ(mac::Host::systemVersion(), "10.8.5");
    int a, b, c;
    mac::Host::systemVersionParts(a, b, c);
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{10, 8, 5}));
    auto groups = mac::Host::groups();
    EXPECT_NE(std::find(groups.begin(), groups.end(), "admin"), groups.end());
}

TEST(Host, MemoryAndTheProgramsOwnWidth) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    {
        testsupport::TempRoot root(world);
        EXPECT_EQ(mac::Host::memoryBytes(), 4ull * 1024 * 1024 * 1024);
    }
    world.mutableDictionary()["Host"].set("MemoryBytes", 3LL * 1024 * 1024 * 1024);
    {
        testsupport::TempRoot root(world);
        EXPECT_EQ(mac::Host::memoryBytes(), 3ull * 1024 * 1024 * 1024);
    }
    world.mutableDictionary()["Host"].erase("MemoryBytes");
    {
        testsupport::TempRoot root(world);
        EXPECT_EQ(mac::Host::memoryBytes(), 4ull * 1024 * 1024 * 1024); // a world that names none
    }
    // Read from this test program's own image.
    EXPECT_EQ(mac::Host::mainImageBitness(), static_cast<int>(sizeof(void*) * 8));
}

TEST(Host, RootUsesTheSystemLibrary) {
    testsupport::TempRoot root;
    ::setenv("RS_SIM_UID", "0", 1);
    EXPECT_TRUE(mac::Host::runsAsRoot());
    EXPECT_EQ(mac::Host::libraryFolder(), "/Library");
    ::unsetenv("RS_SIM_UID");
}

} // namespace
