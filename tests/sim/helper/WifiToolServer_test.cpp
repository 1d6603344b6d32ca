// The helper's Wi-Fi tool process per connection, through the real helper and the real tool: one
// process answers a connection's relays while the tool file stays the same, each connection has its
// own, a changed file or a tool that gives no answer gets a new process, and the process ends with
// its connection.

#include "support/HelperFixture.h"

#include "mac/HelperConnection.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <set>
#include <thread>

namespace simhelper {
namespace {

using mac::Value;

class WifiToolServerTest : public SharedHelperFixture {
protected:
    void SetUp() override {
        HelperFixture::SetUp();
        if (HasFatalFailure())
            return;
        controller_ = connectedController();
    }

    static std::shared_ptr<mac::HelperConnection> connect() {
        auto conn = mac::HelperConnection::connectionWithRegisteredName(kHelperMachServiceName);
        EXPECT_TRUE(conn);
        return conn;
    }

    static Value send(mac::HelperConnection& conn, const std::string& selector, const std::vector<Value>& args = {}) {
        auto reply = conn.sendMessage(selector, args);
        EXPECT_TRUE(reply) << selector;
        return reply ? *reply : Value();
    }

    // The processes that ran the tool's journalled commands since `from`.
    static std::vector<long long> toolProcesses(std::size_t from = 0) {
        std::vector<long long> pids;
        const auto entries = mac::Journal::entries("WiFiTool");
        for (std::size_t i = from; i < entries.size(); ++i)
            pids.push_back(entries[i]["Process"].asInteger());
        return pids;
    }

    static bool processGone(long long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

    std::shared_ptr<SMJobBlessAppController> controller_;
};

TEST_F(WifiToolServerTest, AConnectionsRelaysShareOneToolProcessUntilTheToolFileChanges) {
    auto first = connect();
    ASSERT_TRUE(first);
    ASSERT_TRUE(send(*first, "wvt_GetVersion:", {kBundledTool})["Result"].asBool());
    EXPECT_TRUE(send(*first, "wvt_ScanWithSSID:", {Value()})["Result"].asBool());
    EXPECT_FALSE(send(*first, "wvt_DidezezTo:withPassword:", {"TestNet", "not-the-key"})["Result"].asBool());
    EXPECT_TRUE(send(*first, "wvt_DidezezTo:withPassword:", {"TestNet", "test-password"})["Result"].asBool());
    EXPECT_TRUE(send(*first, "wvt_GetStatus")["Status"]["Active"].asBool());
    EXPECT_TRUE(send(*first, "wvt_GetSavedProfiles")["Result"].asBool());
    const auto firstRun = toolProcesses();
    ASSERT_EQ(firstRun.size(), 4u) << "scan, two joins and the profiles are journalled";
    EXPECT_EQ(std::set<long long>(firstRun.begin(), firstRun.end()).size(), 1u) << "one process for them all";
    EXPECT_NE(firstRun[0], InstalledHelper::helperJob()["PID"].asInteger());

    // Another connection has a process of its own.
    auto second = connect();
    ASSERT_TRUE(second);
    ASSERT_TRUE(send(*second, "wvt_GetVersion:", {kBundledTool})["Result"].asBool());
    EXPECT_TRUE(send(*second, "wvt_GetSavedProfiles")["Result"].asBool());
    const auto secondRun = toolProcesses(firstRun.size());
    ASSERT_EQ(secondRun.size(), 1u);
    EXPECT_NE(secondRun[0], firstRun[0]);

    // The tool file written anew: the first connection's next relay runs it in a new process, and the
    // old one has ended by then.
    installWrapper(kBundledTool, builtProgram("wifitool", "sim-wifitool"));
    EXPECT_TRUE(send(*first, "wvt_GetSavedProfiles")["Result"].asBool());
    const auto afterChange = toolProcesses(firstRun.size() + 1);
    ASSERT_EQ(afterChange.size(), 1u);
    EXPECT_NE(afterChange[0], firstRun[0]);
    EXPECT_NE(afterChange[0], secondRun[0]);
    EXPECT_TRUE(processGone(firstRun[0]));

    // A connection that ends takes its process with it.
    second->invalidate();
    second.reset();
    EXPECT_TRUE(testsupport::waitUntil("the connection's process to end", [&] { return processGone(secondRun[0]); },
                                       {.deadline = std::chrono::seconds(120)}));
}

TEST_F(WifiToolServerTest, AToolThatGivesNoAnswerIsReplacedAtTheNextRelay) {
    struct Case {
        const char* name;
        std::string script;
    } cases[] = {
        {"ends at once", "exit 0\n"},
        {"answers no frame", "echo 'no frame here'\ncat >/dev/null\n"},
        {"announces too long a frame", "echo 99999999\ncat >/dev/null\n"},
        {"breaks off its answer", "printf '500\\n<?xml'\n"},
    };
    auto conn = connect();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(send(*conn, "wvt_GetVersion:", {kBundledTool})["Result"].asBool());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root_.writeExecutable(kBundledTool, c.script);
        signBundle();
        const Value reply = send(*conn, "wvt_GetStatus");
        EXPECT_FALSE(reply["Result"].asBool());
        EXPECT_EQ(reply["Error"].asString(), "the Wi-Fi tool gave no answer");
        installWrapper(kBundledTool, builtProgram("wifitool", "sim-wifitool"));
        signBundle();
        EXPECT_TRUE(send(*conn, "wvt_GetStatus")["Result"].asBool());
    }
}

} // namespace
} // namespace simhelper
