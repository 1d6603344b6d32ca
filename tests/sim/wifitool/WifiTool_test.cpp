// The Wi-Fi tool's command table, called in-process on the small world: which commands need the
// adapter, what an unknown or malformed command line answers, and which commands are journalled.

#include "WifiTool.h"

#include "mac/Journal.h"
#include "mac/WorldState.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace wifitool {
namespace {

using mac::Value;

class WifiToolTest : public ::testing::Test {
protected:
    // The input stands for what a command reads with --password-stdin; commands without a password
    // leave it empty.
    Value run(const std::vector<std::string>& arguments, const std::string& input = {}) {
        return runCommand(arguments, input);
    }
    // Reduces each journal entry to a text such as "join ok" or "scan failed", in the journal's
    // order, so a test can compare the whole history, its order and its length in one step.
    std::vector<std::string> journalled() const {
        std::vector<std::string> commands;
        for (const Value& entry : mac::Journal::entries("WiFiTool"))
            commands.push_back(entry["Command"].asString() + (entry["Result"].asBool() ? " ok" : " failed"));
        return commands;
    }

    testsupport::TempRoot root_;
};

// The lines fail on their form alone: one is empty, the others end in an option whose value is
// absent. The empty journal shows that join and set-fallback were refused before they became
// commands on the document.
TEST_F(WifiToolTest, MalformedCommandLinesAreRefusedBeforeAnythingRuns) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{}, "no command"},
        {{"join", "--ssid"}, "--ssid needs a value"},
        {{"set-fallback", "--mode"}, "--mode needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const Value reply = run(c.arguments);
        EXPECT_FALSE(reply["Result"].asBool());
        EXPECT_EQ(reply["Error"].asString(), c.error);
    }
    EXPECT_TRUE(journalled().empty());
}

TEST_F(WifiToolTest, VersionAndStatusAnswerWithoutAnAdapterAndOthersNeedOne) {
    std::filesystem::remove(mac::WorldState::file("WiFi"));
    // Checks the premise: reading a removed document gives null. If the document were still there,
    // the refusals below would prove nothing.
    ASSERT_TRUE(mac::WorldState::read("WiFi").isNull());
    const Value version = run({"version"});
    EXPECT_TRUE(version["Result"].asBool());
    EXPECT_EQ(version["VersionInfo"]["Version"].asString(), kToolVersion);
    const Value status = run({"status"});
    EXPECT_TRUE(status["Result"].asBool());
    EXPECT_FALSE(status["Status"]["Exists"].asBool());

    // "no-such-command" gets the adapter's error and not "unknown command", so the adapter is
    // looked for before the command's name is.
    for (const char* command : {"scan", "profiles", "refresh", "no-such-command"}) {
        SCOPED_TRACE(command);
        const Value reply = run({command});
        EXPECT_FALSE(reply["Result"].asBool());
        EXPECT_EQ(reply["Error"].asString(), "this Mac has no Wi-Fi adapter");
    }
    EXPECT_TRUE(journalled().empty()) << "without the document nothing ran";
    // An adapter the world says is missing refuses the same way, inside the document's lock.
    mac::WorldState::write("WiFi", Value::dictionary({{"Exists", false}}));
    // The reply is the same as without a document, but the way there differs: the document now
    // exists, so the command gets far enough to be journalled.
    EXPECT_EQ(run({"scan"})["Error"].asString(), "this Mac has no Wi-Fi adapter");
    EXPECT_FALSE(run({"status"})["Status"]["Exists"].asBool());
    // One entry only. The four commands refused earlier left nothing, and status does not journal,
    // whatever the document says.
    EXPECT_EQ(journalled(), (std::vector<std::string>{"scan failed"}));
}

TEST_F(WifiToolTest, CommandsOnTheDocumentAreJournalledWithTheirResult) {
    const Value unknown = run({"teleport", "--ssid", "TestNet"});
    EXPECT_FALSE(unknown["Result"].asBool());
    EXPECT_EQ(unknown["Error"].asString(), "unknown command teleport");
    EXPECT_TRUE(run({"join", "--ssid", "TestNet", "--password-stdin"}, "test-password")["Result"].asBool());
    EXPECT_TRUE(run({"power", "off"})["Result"].asBool());
    // A bad argument fails and is journalled, but does not change the power: the adapter stays off
    // from the line before, which is what the scan below runs into.
    EXPECT_EQ(run({"power", "sideways"})["Error"].asString(), "power needs on or off");
    EXPECT_EQ(run({"scan"})["Error"].asString(), "Wi-Fi is powered off");
    // These two run only to show that they add nothing to the list compared next.
    run({"version"});
    run({"status"});
    EXPECT_EQ(journalled(),
              (std::vector<std::string>{"teleport failed", "join ok", "power ok", "power failed", "scan failed"}));
    // Entry 0 is teleport, so entry 1 is the join; it keeps the network's name beside the command
    // and the result.
    EXPECT_EQ(mac::Journal::entries("WiFiTool")[1]["SSID"].asString(), "TestNet");
}

TEST_F(WifiToolTest, EveryCommandOfTheTableAnswersOnTheSmallWorld) {
    // The lines run in this order on one world and build on each other: the profile is saved
    // before it is listed and removed, and the disconnect comes before power on. Moving a line can
    // change what a later one finds.
    const std::vector<std::vector<std::string>> lines = {
        {"version"},
        {"status"},
        {"scan", "--ssid", "OpenNet"},
        {"join", "--ssid", "OpenNet"},
        {"current"},
        {"save-profile", "--ssid", "OpenNet", "--index", "0"},
        {"profiles"},
        {"remove-profile", "--ssid", "OpenNet"},
        {"get-fallback"},
        {"set-fallback", "--mode", "DoNothing"},
        {"refresh"},
        {"disconnect"},
        {"power", "on"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line[0]);
        const Value reply = run(line);
        EXPECT_TRUE(reply["Result"].asBool()) << reply["Error"].asString();
    }
    // Power on joins a saved profile again, so a profile left behind by remove-profile would show
    // up here as a network. The command itself may still succeed; what must be absent is the
    // "Network" key.
    EXPECT_FALSE(run({"current"}).contains("Network")) << "the only saved profile was removed";
}

} // namespace
} // namespace wifitool
