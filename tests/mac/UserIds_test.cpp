// mac::UserIds: which effective id changes the simulated process may make, and its password database.

#include "mac/UserIds.h"

#include "mac/Host.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

mac::Value WorldWith(bool setUidRoot) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value host = world["Host"];
    host.set("SetUidRoot", setUidRoot);
    world.set("Host", host);
    return world;
}

TEST(UserIds, EffectiveIdsChangeOnlyAsTheKernelWouldAllow) {
    struct Case {
        bool setUidRoot;
        std::vector<int> users; // changes tried in order
        std::vector<bool> allowed;
    } cases[] = {
        // A plain program: its own id only.
        {false, {0, 501, 502}, {false, true, false}},
        // Set-user-id root: to root from anyone (the saved id), and as root to anyone.
        {true, {0, 502, 0, 501, 502}, {true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setUidRoot);
        testsupport::TempRoot root(WorldWith(c.setUidRoot));
        const int real = mac::UserIds::realUserID();
        ASSERT_EQ(real, 501);
        EXPECT_EQ(mac::UserIds::effectiveUserID(), real);
        EXPECT_EQ(mac::UserIds::effectiveGroupID(), 20);
        for (std::size_t i = 0; i < c.users.size(); ++i) {
            const int before = mac::UserIds::effectiveUserID();
            EXPECT_EQ(mac::UserIds::setEffectiveUserID(c.users[i]), c.allowed[i]) << "to " << c.users[i];
            EXPECT_EQ(mac::UserIds::effectiveUserID(), c.allowed[i] ? c.users[i] : before);
        }
        // Groups: the real group always, others only as root.
        EXPECT_TRUE(mac::UserIds::setEffectiveGroupID(20));
        EXPECT_EQ(mac::UserIds::setEffectiveGroupID(0), mac::UserIds::effectiveUserID() == 0);
    }
    // A new world starts again from the real ids.
    testsupport::TempRoot plain(WorldWith(false));
    EXPECT_EQ(mac::UserIds::effectiveUserID(), 501);
    EXPECT_EQ(mac::UserIds::effectiveGroupID(), 20);
}

TEST(UserIds, PasswordDatabaseKnowsRootAndTheLoginUser) {
    testsupport::TempRoot root;
    const std::string login = mac::UserIds::loginName();
    ASSERT_FALSE(login.empty());
    const auto user = mac::UserIds::byName(login);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->userID, 501);
    EXPECT_EQ(user->groupID, 20);
    EXPECT_EQ(user->home, "/Users/" + login);
    EXPECT_EQ(mac::UserIds::byID(501)->name, login);
    EXPECT_EQ(mac::UserIds::byID(0)->home, "/var/root");
    EXPECT_FALSE(mac::UserIds::byName("nobody"));
    EXPECT_FALSE(mac::UserIds::byID(502));
}

} // namespace
