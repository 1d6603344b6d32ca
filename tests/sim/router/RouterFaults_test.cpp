// Authentication, injected faults and the reboot-and-readiness sequence, all counted in calls.

#include "HnapTestClient.h"

#include "mac/Clock.h"
#include "mac/SecretDigest.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace simrouter::test {
namespace {

// One router serves the three cases, so its journal gathers one GetDeviceSettings2 call per case
// in table order. The checks after the loop rely on that: calls[0] is the case with no password,
// calls[1] the one with "tukel", calls[2] the accepted one.
TEST(RouterAuthentication, OnlyGetDeviceSettingsAnswersWithoutTheAdministratorPassword) {
    auto router = startRouter("wrong-password.plist");
    struct Case {
        // An absent password is a case of its own, apart from a wrong one: the journal entry for
        // it has no Password key at all, while a wrong password is recorded.
        std::optional<std::string> password;
        int getDeviceSettings;
        int otherMethod;
    };
    const Case cases[] = {
        {std::nullopt, 200, 401},
        {std::string("tukel"), 200, 401},
        {std::string("somebody else's secret"), 200, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password.value_or("<none>"));
        HnapTestClient client(*router);
        client.password = c.password;
        EXPECT_EQ(client.get().status, c.getDeviceSettings);
        EXPECT_EQ(client.core("GetDeviceSettings").status, c.getDeviceSettings) << "also as a SOAP POST";
        HnapReply other = client.core("GetDeviceSettings2");
        EXPECT_EQ(other.status, c.otherMethod);
    }
    // The journal keeps the credentials each call used, refused ones included (as digests).
    auto calls = router->calls("GetDeviceSettings2");
    // ASSERT stops the test here if the count differs, because the lines below index the entries 0
    // to 2 directly.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FALSE(calls[0].contains("Password"));
    // The expected value goes through mac::secretDigest because the journal holds the digest;
    // comparing with the plain text would fail.
    EXPECT_EQ(calls[1]["Password"].asString(), mac::secretDigest("tukel"));
    EXPECT_EQ(calls[1]["User"].asString(), "admin");
    EXPECT_EQ(calls[1]["Outcome"].asString(), "Unauthorized");
    EXPECT_EQ(calls[2]["Outcome"].asString(), "OK");
}

TEST(RouterAuthentication, AConfiguredAdministratorNameMustMatchToo) {
    // The override adds AdminUser to the scenario's state. The client's password stays the same
    // for both calls, so the change from 401 to 200 comes from the user name alone.
    auto router = startRouter("factory-fresh.plist", mac::Value::dictionary({{"AdminUser", "admin"}}));
    HnapTestClient client(*router);
    client.user = "root";
    EXPECT_EQ(client.core("IsDeviceReady").status, 401);
    client.user = "admin";
    EXPECT_EQ(client.core("IsDeviceReady").status, 200);
}

// Several spellings fold into one kind: "Unauthorized" and "401" both read as
// FaultKind::Unauthorized, while "ResultError" and "ResultReboot" read as FaultKind::Result with
// the result text fixed by the spelling.
TEST(RouterFaultKinds, EveryScenarioSpellingReadsAsItsKind) {
    struct Case {
        const char* kind;
        const char* result; // the entry's Result, if any
        FaultKind expected;
        // An entry without a Result reads as "ERROR", even for kinds that send no result. The
        // "ResultError" row gives "OK" and still expects "ERROR", so that spelling overrides the
        // entry's own Result; plain "Result" keeps it.
        const char* expectedResult;
    } cases[] = {
        {"Unauthorized", nullptr, FaultKind::Unauthorized, "ERROR"},
        {"401", nullptr, FaultKind::Unauthorized, "ERROR"},
        {"SoapFault", nullptr, FaultKind::SoapFault, "ERROR"},
        {"Status", nullptr, FaultKind::HttpStatus, "ERROR"},
        {"MalformedXML", nullptr, FaultKind::MalformedXml, "ERROR"},
        {"Stall", nullptr, FaultKind::Stall, "ERROR"},
        {"Drop", nullptr, FaultKind::Drop, "ERROR"},
        {"Result", "ERROR_NOTREADY", FaultKind::Result, "ERROR_NOTREADY"},
        {"ResultError", "OK", FaultKind::Result, "ERROR"},
        {"ResultReboot", nullptr, FaultKind::Result, "REBOOT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        mac::Value entry = mac::Value::dictionary({{"Method", "GetWanInfo"}, {"Kind", c.kind}});
        // A null result leaves the key out of the entry altogether, which is what brings the
        // default into play; setting an empty text would test something else.
        if (c.result)
            entry.set("Result", c.result);
        const Fault fault = Fault::fromValue(entry);
        EXPECT_EQ(fault.kind, c.expected);
        EXPECT_EQ(fault.result, c.expectedResult);
    }
    // Kinds match exactly: "drop" differs from "Drop" in case alone and "Result " by a trailing
    // blank, and both must throw. An empty kind is refused too and does not fall back to a
    // default.
    for (const char* unknown : {"", "Explode", "drop", "Result "}) {
        SCOPED_TRACE(unknown);
        EXPECT_THROW(Fault::fromValue(mac::Value::dictionary({{"Kind", unknown}})), ScenarioError);
    }
    // A router whose scenario names an unknown kind is not made at all.
    RouterOptions o;
    o.state = loadScenario("factory-fresh.plist");
    // The bad entry is put into a state that loads without trouble, so the ScenarioError below
    // comes from constructing the router, before any call could reach the fault.
    o.state.set("Faults", mac::Value::array({mac::Value::dictionary({{"Kind", "Explode"}})}));
    EXPECT_THROW(RouterSim{o}, ScenarioError);
}

// One row of the table that drives RouterFaults. The fault holds just the keys particular to its
// kind; the test body adds Method and Call, so a new row need not give them.
struct FaultCase {
    const char* name;
    mac::Value fault;
    int status;         // 0: no HTTP status at all
    const char* result; // GetWanInfoResult, or the Fault's name
};

class RouterFaults : public ::testing::TestWithParam<FaultCase> {};

// The second GetWanInfo call is faulted; the first and third answer normally.
TEST_P(RouterFaults, HitOnlyTheChosenCallOfTheChosenMethod) {
    const FaultCase& c = GetParam();
    // GetParam returns a const reference to the table's row, so the two extra keys are set on a
    // local value.
    mac::Value fault = c.fault;
    fault.set("Method", "GetWanInfo");
    // Calls are numbered from 1 and counted per method. The IsDeviceReady call placed between the
    // first two GetWanInfo calls proves it: with one count for both methods, the fault would land
    // on IsDeviceReady.
    fault.set("Call", 2);
    auto router = startRouter("factory-fresh.plist", mac::Value::dictionary({{"Faults", mac::Value::array({fault})}}));
    HnapTestClient client(*router);
    client.readTimeout = std::chrono::milliseconds(3000);

    EXPECT_EQ(client.core("GetWanInfo").result(), "OK");
    EXPECT_EQ(client.core("IsDeviceReady").result(), "OK") << "other methods are not counted";
    HnapReply faulted = client.core("GetWanInfo");
    // Status 0 in the table stands for a connection that yields no reply, as in the Drop row, so
    // the same field decides both whether the client counts as connected and which status it
    // reports.
    EXPECT_EQ(faulted.connected, c.status != 0);
    EXPECT_EQ(faulted.status, c.status);
    // "malformed" is a marker used by the table, not a result the router sends. The HTTP status is
    // still 200 there, and the proof of the fault is that the body does not parse as XML.
    if (std::string(c.result) == "malformed") {
        EXPECT_FALSE(parseXmlMembers(faulted.body, nullptr).has_value());
    } else if (c.status != 0) {
        // A SOAP fault carries no GetWanInfoResult, so the parsed element's "!Name" is compared
        // instead. For the other kinds result() is compared, and the 401 and 503 rows expect it to
        // be empty.
        EXPECT_EQ(faulted.members["!Name"].asString() == "Fault" ? "Fault" : faulted.result(), c.result);
    }
    // The third call shows that the fault is bound to call 2 and leaves nothing behind, even after
    // a dropped connection.
    HnapReply after = client.core("GetWanInfo");
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(after.result(), "OK");
}

// GoogleTest builds the test names from FaultCase::name, so each must be unique and hold letters,
// digits or underscores alone. ShortStall waits 30 ms, far under the client's 3000 ms read
// time-out, and so expects the normal 200 and "OK".
INSTANTIATE_TEST_SUITE_P(
    Kinds, RouterFaults,
    ::testing::Values(FaultCase{"Unauthorized", mac::Value::dictionary({{"Kind", "401"}}), 401, ""},
                      FaultCase{"SoapFault", mac::Value::dictionary({{"Kind", "SoapFault"}}), 500, "Fault"},
                      FaultCase{"Status", mac::Value::dictionary({{"Kind", "Status"}, {"Status", 503}}), 503, ""},
                      FaultCase{"MalformedXML", mac::Value::dictionary({{"Kind", "MalformedXML"}}), 200, "malformed"},
                      FaultCase{"Drop", mac::Value::dictionary({{"Kind", "Drop"}}), 0, ""},
                      FaultCase{"ShortStall", mac::Value::dictionary({{"Kind", "Stall"}, {"StallMs", 30}}), 200, "OK"},
                      FaultCase{"ResultError", mac::Value::dictionary({{"Kind", "ResultError"}}), 200, "ERROR"},
                      FaultCase{"NamedResult",
                                mac::Value::dictionary({{"Kind", "Result"}, {"Result", "ERROR_NOTREADY"}}), 200,
                                "ERROR_NOTREADY"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(RouterStall, EndsWhenTheClientGivesUp) {
    auto router = startRouter("factory-fresh.plist");
    router->addFault(Fault{.method = "IsDeviceReady", .call = 1, .kind = FaultKind::Stall, .stallMs = 600000});
    HnapTestClient client(*router);
    client.readTimeout = std::chrono::milliseconds(200);
    // The clock starts before the abandoned call and is read after stop(), so the elapsed time
    // covers the stall, the second call and the shutdown. A steady clock keeps changes of the
    // system time out of it.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.core("IsDeviceReady").connected);
    // The router counts calls as it reads them: on a loaded machine it may read the abandoned request
    // late, so the second call is sent only once the first has been counted and given up.
    ASSERT_TRUE(testsupport::waitUntil("the router to count the abandoned call",
                                       [&] { return !router->calls("IsDeviceReady").empty(); }));
    ASSERT_EQ(router->calls("IsDeviceReady").size(), 1u) << "the router gives up the stall when the client leaves";
    // Generous limits for a loaded machine, still far below the 600 s stall the router would otherwise hold.
    client.readTimeout = std::chrono::milliseconds(60000);
    EXPECT_EQ(client.core("IsDeviceReady").result(), "OK") << "the router serves the next call";
    // Stopping lies inside the timed span on purpose: if a worker still held the 600 s stall and
    // stop() waited for it, the 120 s limit below would show it.
    router->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(120));
    auto calls = router->calls("IsDeviceReady");
    ASSERT_EQ(calls.size(), 2u);
    // The position of the two entries in the journal is not relied on. The entry whose Call is 1
    // is picked, wherever it stands, and its outcome must be "Stall".
    EXPECT_EQ(calls[0]["Call"].asInteger() == 1 ? calls[0]["Outcome"] : calls[1]["Outcome"], mac::Value("Stall"));
}

TEST(RouterStall, LastsForClockTimeNotRealTime) {
    // At a scale of 1000 the 60000 ms stall takes about 60 ms of real time. The mode is declared
    // before the router, so it is restored after the router has been destroyed.
    mac::ScopedClockMode scaled(mac::ClockMode::Scaled, 1000.0);
    auto router = startRouter("factory-fresh.plist");
    // Method "*" and call 0 name no particular method or call, and the fault still hits the first
    // GetDeviceSettings2 call below.
    router->addFault(Fault{.method = "*", .call = 0, .kind = FaultKind::Stall, .stallMs = 60000});
    HnapTestClient client(*router);
    HnapReply reply = client.core("GetDeviceSettings2");
    EXPECT_EQ(reply.result(), "OK") << "a minute of scaled time passes in well under the read time-out";
    // An "OK" reply alone would look the same with no stall at all; the flag on the last journal
    // entry proves that this call went through one.
    EXPECT_TRUE(router->journal().back()["Stalled"].asBool());
}

// REBOOT: the router refuses the next calls, then IsDeviceReady answers ERROR, then OK.
void expectRebootSequence(RouterSim& router, HnapTestClient& client, int refused, int notReady) {
    // The calls made here are what moves the router on, so their number must fit exactly. With 2
    // refused and 2 not ready, five calls go out: two closed connections, two "ERROR" answers and
    // one "OK".
    for (int i = 0; i < refused; ++i) {
        SCOPED_TRACE("refused call " + std::to_string(i));
        EXPECT_FALSE(client.core("IsDeviceReady").connected);
    }
    for (int i = 0; i < notReady; ++i) {
        SCOPED_TRACE("not ready " + std::to_string(i));
        EXPECT_EQ(client.core("IsDeviceReady").result(), "ERROR");
    }
    EXPECT_EQ(client.core("IsDeviceReady").result(), "OK");
    // The whole journal is counted, so the router must not have refused a call before this
    // function runs; an earlier refusal would raise the sum above the expected number.
    int refusedInJournal = 0;
    for (const auto& e : router.journal())
        refusedInJournal += e["Outcome"].asString() == "Refused";
    EXPECT_EQ(refusedInJournal, refused);
}

// Four ways lead to the same restart: the Reboot method, an injected result, a method named in
// RebootOn, and Reboot with larger counts. A fresh router per case keeps the journal's refusals
// separate.
TEST(RouterReboot, ARebootAnswerRefusesCallsThenReportsNotReadyThenReady) {
    struct Case {
        const char* how;
        mac::Value overrides;
        const char* key;
        const char* method;
        const char* members;
    };
    const Case cases[] = {
        {"Reboot method", {}, "HNAP1", "Reboot", ""},
        {"injected REBOOT result",
         mac::Value::dictionary({{"Faults", mac::Value::array({mac::Value::dictionary(
                                                {{"Method", "SetWanSettings"}, {"Kind", "ResultReboot"}})})}}),
         "HNAP1", "SetWanSettings", "<Type>DHCP</Type>"},
        {"RebootOn list", mac::Value::dictionary({{"RebootOn", mac::Value::array({"HotSpot/SetDefaultWireless"})}}),
         "HotSpot", "SetDefaultWireless", "<SSID>Net</SSID><Key>tukeltukel</Key>"},
        {"longer reboot",
         mac::Value::dictionary({{"Reboot", mac::Value::dictionary({{"RefuseCalls", 4}, {"NotReadyCalls", 3}})}}),
         "HNAP1", "Reboot", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto router = startRouter("factory-fresh.plist", c.overrides);
        HnapTestClient client(*router);
        HnapReply reply = client.call(c.key, c.method, c.members);
        ASSERT_EQ(reply.result(), "REBOOT") << reply.body;
        // The key just sent serves as the administrator password from here on, so the client takes
        // it over before it asks IsDeviceReady.
        if (std::string(c.method) == "SetDefaultWireless")
            client.password = "tukeltukel";
        // The counts are read from the router's state, not from the table, so cases without an
        // override follow the scenario's own numbers. The longer reboot gives 4 and 3, which makes
        // eight calls in the sequence.
        const mac::Value reboot = router->state()["Reboot"];
        expectRebootSequence(*router, client, static_cast<int>(reboot["RefuseCalls"].asInteger()),
                             static_cast<int>(reboot["NotReadyCalls"].asInteger()));
    }
}

TEST(RouterSequences, ScriptedRepliesFollowTheCallCount) {
    auto router = startRouter("self-configuring.plist");
    HnapTestClient client(*router);
    const char* expected[][2] = {{"DIDEZEZING", "DETECTING"}, {"DIDEZEZING", "DHCP"}, {"DIDEZEZED", "DHCP"}};
    // Progress depends on how often GetWanInfo is called and not on time, so the loop needs no
    // waiting: the type is detected by the second answer and the status changes with the third.
    for (const auto& e : expected) {
        HnapReply reply = client.core("GetWanInfo");
        EXPECT_EQ(reply.members["Status"].asString(), e[0]);
        EXPECT_EQ(reply.members["AutoDetectType"].asString(), e[1]);
    }

    // Firmware: one step per status call after UpdateFirmwareNow; after "Rebooting" the router
    // restarts, and comes back idle with the new version.
    ASSERT_EQ(
        client.call("HotSpot", "UpdateFirmwareNow", "<UpdatePolicy>CheckForAndInstallUpdates</UpdatePolicy>").result(),
        "OK");
    std::vector<std::string> statuses;
    // Four polls walk through four steps, and the one that answers "Rebooting" also sets off the
    // restart. A fifth poll here would use up one of the refused calls that the next line counts.
    for (int i = 0; i < 4; ++i)
        statuses.push_back(client.call("HotSpot", "GetFirmwareUpdateStatus").members["UpdateStatus"].asString());
    EXPECT_EQ(statuses, (std::vector<std::string>{"CheckingForUpdates", "DownloadingUpdate", "Updating", "Rebooting"}));
    expectRebootSequence(*router, client, 2, 2);
    EXPECT_EQ(client.call("HotSpot", "GetFirmwareUpdateStatus").members["UpdateStatus"].asString(), "Idle");
    EXPECT_EQ(client.call("HotSpot", "GetFirmwareInfo").members["FirmwareVersion"].asString(), "2.1.12");
}

} // namespace
} // namespace simrouter::test
