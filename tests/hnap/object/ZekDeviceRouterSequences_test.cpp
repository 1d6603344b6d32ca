// The router's failures as the kit's return codes in every namespace, the reboot waited out with
// IsDeviceReady, the router's call-counted sequences (WAN status, DSL line detection, PPP detection,
// firmware update) and the alternate domain of each extension namespace, all through Zek::Device
// against the simulated router in virtual time.

#include "hnap/RouterSimDevice.h"

#include <chrono>

namespace {

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace Dsl = Zek::Zorva_DSLRouter;
namespace HotSpot = Zek::Zorva_HotSpot;
namespace Vadrel = Zek::Zorva_Vadrel;
using simrouter::Fault;
using simrouter::FaultKind;

// Starts no router by itself: each test calls start with the scenario and overrides it needs, and
// a test that loops over cases starts one per case where the journal or state must be new.
class RouterSequences : public routersimtest::RouterSimDevice {
protected:
    // How many calls of a method ended with an outcome.
    size_t outcomes(const std::string& method, const std::string& outcome) const {
        // A bool adds as 0 or 1, so the sum is the number of matching journal entries. The journal
        // counts requests and not calls of the kit: a call and its retry are two entries.
        size_t n = 0;
        for (const mac::Value& call : router_->calls(method))
            n += call["Outcome"].asString() == outcome;
        return n;
    }
};

// One getter per namespace, called with a fresh response; the code and Result of the call.
struct Probe {
    // Namespace and method, used both to aim the fault and to look up the journal. The prefix
    // matters because a method name such as GetWanInfo exists in more than one namespace.
    const char* method;
    std::function<int32_t(Zek::Device&, int32_t*)> call;
};

// Runs the seven failures on each of the four getters, 28 routers in all. After each failure the
// same getter is called again without the fault, to show that neither device_ nor the router is
// left unable to go on.
TEST_F(RouterSequences, TheRoutersFailuresInEveryNamespace) {
    const Probe probes[] = {
        {"HNAP1/GetWLanRadios",
         [](Zek::Device& d, int32_t* r) {
             Core::GetWLanRadiosResponse response;
             const int32_t code = d.GetWLanRadios(&response, r, 120);
             // Holds in both directions: on code 0 the response must carry the router's data, and
             // on a failure it must not. The other three probes do the same with VCI 35, five
             // guests and threshold 2, values that an unfilled response does not give.
             EXPECT_EQ(code == 0, response.GetRadioInfos().Size() == 1);
             return code;
         }},
        {"DSLRouter/GetDSLSettings",
         [](Zek::Device& d, int32_t* r) {
             Dsl::GetDSLSettingsResponse response;
             const int32_t code = d.GetDSLSettings(&response, r, 120);
             EXPECT_EQ(code == 0, response.GetVCI() == 35);
             return code;
         }},
        {"HotSpot/GetGuestNetwork",
         [](Zek::Device& d, int32_t* r) {
             HotSpot::GetGuestNetworkResponse response;
             const int32_t code = d.GetGuestNetwork(&response, r, 120);
             EXPECT_EQ(code == 0, response.GetMaxGuestsAllowed() == 5);
             return code;
         }},
        {"Vadrel/GetTMSSSSettings",
         [](Zek::Device& d, int32_t* r) {
             Vadrel::GetTMSSSSettingsResponse response;
             const int32_t code = d.GetTMSSSSettings(&response, r, 120);
             EXPECT_EQ(code == 0, response.GetWTPThreshold() == 2);
             return code;
         }},
    };
    struct Case {
        const char* what;
        FaultKind kind;
        int times;
        const char* fault;   // the Result of a Result fault
        int32_t code;        // what the call operation returns
        int32_t result;      // the Result it reports
        const char* outcome; // the journal's outcome of the router's every call
        size_t calls;        // requests the router saw
    };
    // The drop needs times 2, because a single drop would be hidden by the retry. For a REBOOT
    // Result the call still returns 0, so the caller has to look at the Result to notice it.
    const Case cases[] = {
        {"401", FaultKind::Unauthorized, 1, "", Zek_Client_AuthFailure, Zek_Result_ERROR, "Unauthorized", 1},
        {"SOAP fault", FaultKind::SoapFault, 1, "", Zek_Client_SoapFault, Zek_Result_ERROR, "SoapFault", 1},
        {"malformed XML", FaultKind::MalformedXml, 1, "", Zek_Client_ParseError, Zek_Result_ERROR, "MalformedXML", 1},
        {"other status", FaultKind::HttpStatus, 1, "", Zek_Client_HttpError, Zek_Result_ERROR, "Status", 1},
        {"dropped, and dropped again", FaultKind::Drop, 2, "", Zek_Client_ConnectionError, Zek_Result_ERROR, "Drop", 2},
        {"Result ERROR", FaultKind::Result, 1, "ERROR", Zek::CallResultNotOK, Zek_Result_ERROR, "ERROR", 1},
        {"Result REBOOT", FaultKind::Result, 1, "REBOOT", 0, Zek_Result_REBOOT, "REBOOT", 1},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.method);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            start("dsl-line.plist", routersimtest::quickReboots()); // a router of its own for each case
            router_->addFault(Fault{.method = probe.method, .times = c.times, .kind = c.kind, .result = c.fault});
            const uint64_t before = mac::Clock::monotonicMs();
            int32_t result = 77;
            EXPECT_EQ(probe.call(device_, &result), c.code);
            EXPECT_EQ(result, c.result);
            const std::vector<mac::Value> calls = router_->calls(probe.method);
            ASSERT_EQ(calls.size(), c.calls);
            for (const mac::Value& call : calls)
                EXPECT_EQ(call["Outcome"].asString(), c.outcome);
            // Only the dropped call waited before its one retry.
            EXPECT_EQ(mac::Clock::monotonicMs() - before >= Zek::RetryWaitMilliseconds, c.calls == 2);
            // The Result faults only change an answer: after a REBOOT made this way the router is
            // not really restarting, and the next call gets OK.
            router_->clearFaults();
            // The next call is answered again.
            EXPECT_EQ(probe.call(device_, &result), 0);
            EXPECT_EQ(result, Zek_Result_OK);
        }
    }
}

TEST_F(RouterSequences, ARebootIsWaitedOutAsTheSetUpPollsIsDeviceReady) {
    // The refusals are counted in requests. GetDeviceSettings and its retry use two of the four,
    // the first IsDeviceReady and its retry the other two, then two calls are answered as not
    // ready and the next one succeeds. RebootOn makes SetDeviceSettings2 answer REBOOT, which
    // begins the countdown.
    start("factory-fresh.plist",
          mac::Value::dictionary({{"Reboot", mac::Value::dictionary({{"RefuseCalls", 4}, {"NotReadyCalls", 2}})},
                                  {"RebootOn", mac::Value::array({"SetDeviceSettings2"})}}));
    const auto realStart = std::chrono::steady_clock::now();
    // From here to the end of the test, start is this number and hides the fixture's start().
    const uint64_t start = mac::Clock::monotonicMs();

    Core::SetDeviceSettings2 q;
    q.SetUsername("admin");
    q.SetTimeZone("UTC+01:00");
    q.SetAutoAdjustDST(true);
    q.SetLocale("fr-FR");
    q.SetSSL(false);
    ASSERT_EQ(device_.SetDeviceSettings2(q, &result_, 120), 0);
    EXPECT_EQ(result_, Zek_Result_REBOOT);
    EXPECT_EQ(router_->state()["Identity"]["Locale"].asString(), "fr-FR"); // the change was made

    // While it restarts the router refuses every connection: each call and its retry fail.
    Core::GetDeviceSettingsResponse during;
    EXPECT_EQ(device_.GetDeviceSettings(&during, &result_, 120), Zek_Client_ConnectionError);
    // The set-up's wait: IsDeviceReady up to 24 times, 5 s apart, until it answers OK.
    std::vector<int32_t> codes;
    for (int attempt = 0; attempt < 24; ++attempt) {
        // Cleared so that the check below cannot see a Result left over from the previous attempt.
        result_ = 0;
        const int32_t code = device_.IsDeviceReady(&result_, 120);
        codes.push_back(code);
        // Both have to hold, because a code of 0 can also come with the Result REBOOT.
        if (code == 0 && result_ == Zek_Result_OK)
            break;
        // Reached after a failed attempt only, so four attempts have three pauses between them.
        Zek::WaitMilliseconds(5000);
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{Zek_Client_ConnectionError, Zek::CallResultNotOK, Zek::CallResultNotOK, 0}));
    // Four calls make five requests here, because the refused first call was sent twice.
    EXPECT_EQ(outcomes("IsDeviceReady", "Refused"), 2u);
    EXPECT_EQ(outcomes("IsDeviceReady", "ERROR"), 2u);
    EXPECT_EQ(outcomes("IsDeviceReady", "OK"), 1u);
    EXPECT_EQ(outcomes("GetDeviceSettings", "Refused"), 2u);

    // Ready again: the router answers and kept the change.
    Core::GetDeviceSettings2Response after;
    ASSERT_EQ(device_.GetDeviceSettings2(&after, &result_, 120), 0);
    EXPECT_STREQ(after.GetLocale(), "fr-FR");
    // Two retry waits and three pauses of the poll in virtual time, which runs well ahead of real time
    // (even on a loaded machine, the calls themselves take far less than the waits they skip).
    const auto virtualElapsed = std::chrono::milliseconds(mac::Clock::monotonicMs() - start);
    // The two retry waits belong to GetDeviceSettings and to the first IsDeviceReady; the pauses
    // add 3 * 5000 = 15000 ms.
    EXPECT_GE(virtualElapsed, std::chrono::milliseconds(2 * Zek::RetryWaitMilliseconds + 3 * 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, virtualElapsed);
}

TEST_F(RouterSequences, WanStatusPollingFollowsTheScriptedAnswers) {
    start("self-configuring.plist");
    std::vector<std::pair<int, int>> seen; // Status, AutoDetectType
    // There is no wait in the loop, since the answers move on with the number of calls. The fourth
    // poll shows that the last answer stays.
    for (int poll = 0; poll < 4; ++poll) {
        Core::GetWanInfoResponse info;
        ASSERT_EQ(device_.GetWanInfo(&info, &result_, 5), 0);
        seen.emplace_back(info.GetStatus(), info.GetAutoDetectType());
    }
    // The type is known one poll before the status settles, so a caller that waits for the type
    // alone would stop while the status is still DIDEZEZING.
    const std::vector<std::pair<int, int>> expected = {
        {Zek_HNAP1_WANStatus_DIDEZEZING, Zek_HNAP1_WANType_DETECTING},
        {Zek_HNAP1_WANStatus_DIDEZEZING, Zek_HNAP1_WANType_DHCP},
        {Zek_HNAP1_WANStatus_DIDEZEZED, Zek_HNAP1_WANType_DHCP},
        {Zek_HNAP1_WANStatus_DIDEZEZED, Zek_HNAP1_WANType_DHCP},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(RouterSequences, APppoeLineSettlesAfterTheCredentialsAreWritten) {
    start("pppoe-line.plist");
    Core::GetWanInfoResponse before;
    ASSERT_EQ(device_.GetWanInfo(&before, &result_, 120), 0);
    EXPECT_EQ(before.GetStatus(), Zek_HNAP1_WANStatus_LIMITED_DIDEZEZION);
    EXPECT_EQ(before.GetAutoDetectType(), Zek_HNAP1_WANType_DHCPPPPoE);

    // The set-up's PPPoE write: the router's settings with the credentials and type over them.
    Core::GetWanSettingsResponse current;
    // The answer supplies the members that are to stay as they are: service name, addresses, DNS
    // and MAC address are copied into the request below.
    ASSERT_EQ(device_.GetWanSettings(&current, &result_, 120), 0);
    Core::SetWanSettings q;
    q.SetType(Zek_HNAP1_WANType_DHCPPPPoE);
    q.SetUsername("robin@isp.example");
    q.SetPasswordW(L"ppp-secret");
    q.SetMaxIdleTime(0);
    q.SetServiceName(current.GetServiceName());
    q.SetAutoReconnect(true);
    q.SetIPAddress(current.GetIPAddress());
    q.SetSubnetMask(current.GetSubnetMask());
    q.SetGateway(current.GetGateway());
    q.SetDNS(current.GetDNS());
    q.SetMacAddress(current.GetMacAddress());
    q.SetMTU(0);
    // The accepted write sets off the next step: the first poll after it sees DIDEZEZING and the
    // second DIDEZEZED, with no wait between them.
    ASSERT_EQ(device_.SetWanSettings(q, &result_, 180), 0);

    Core::GetWanInfoResponse settling;
    ASSERT_EQ(device_.GetWanInfo(&settling, &result_, 120), 0);
    EXPECT_EQ(settling.GetStatus(), Zek_HNAP1_WANStatus_DIDEZEZING);
    Core::GetWanInfoResponse settled;
    ASSERT_EQ(device_.GetWanInfo(&settled, &result_, 120), 0);
    EXPECT_EQ(settled.GetStatus(), Zek_HNAP1_WANStatus_DIDEZEZED);
    Core::GetWanSettingsResponse wan;
    ASSERT_EQ(device_.GetWanSettings(&wan, &result_, 120), 0);
    EXPECT_EQ(wan.GetType(), Zek_HNAP1_WANType_DHCPPPPoE);
    EXPECT_EQ(ip(wan.GetIPAddress()), "203.0.113.17");
}

TEST_F(RouterSequences, DslLineDetectionAnswersDetectingThenTheLine) {
    start("dsl-line.plist");
    // Detection has to be started before it is polled. Two polls answer Detecting, then the line
    // is reported, and the fourth poll shows that the answer stays.
    ASSERT_EQ(device_.StartWANDidezezionDetection(&result_, 120), 0);
    std::vector<int> types;
    for (int poll = 0; poll < 4; ++poll) {
        Dsl::GetWANDidezezionInfoResponse info;
        ASSERT_EQ(device_.GetWANDidezezionInfo(&info, &result_, 120), 0);
        types.push_back(info.GetDidezezionType());
    }
    EXPECT_EQ(types, (std::vector<int>{Zek_DSLRouter_DidezezionType_Detecting, Zek_DSLRouter_DidezezionType_Detecting,
                                       Zek_DSLRouter_DidezezionType_RJ_11, Zek_DSLRouter_DidezezionType_RJ_11}));

    // The telephone line pulled: the next detection finds nothing plugged in.
    router_->updateState([](mac::Value& s) { s.set("Link", "None"); });
    // A second detection is started after the state change, so that it works on the pulled line
    // and not on the earlier finding.
    ASSERT_EQ(device_.StartWANDidezezionDetection(&result_, 120), 0);
    int last = 0;
    // Three polls, because the first two answer Detecting as in the run above; last keeps the
    // third answer.
    for (int poll = 0; poll < 3; ++poll) {
        Dsl::GetWANDidezezionInfoResponse info;
        ASSERT_EQ(device_.GetWANDidezezionInfo(&info, &result_, 120), 0);
        last = info.GetDidezezionType();
    }
    EXPECT_EQ(last, Zek_DSLRouter_DidezezionType_Disconnected);
}

TEST_F(RouterSequences, PppDetectionFindsTheLineWithTheRightCredentials) {
    struct Case {
        const char* what;
        const char* password;
        int vpi;     // VPI of the router's settings after the detection
        bool online; // the WAN has an address
    };
    const Case cases[] = {{"right credentials", "dsl-secret", 8, true}, {"wrong password", "guess", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting anew keeps the second case from finding the VPI 8 that the first detection
        // stored.
        start("dsl-line.plist");
        Dsl::StartPPPDetection q;
        q.SetUsernameW(L"robin@dsl.example");
        q.SetPassword(c.password);
        q.SetLocale("en_US");
        ASSERT_EQ(device_.StartPPPDetection(q, &result_, 120), 0);
        std::vector<int> statuses;
        for (int poll = 0; poll < 4; ++poll) {
            Dsl::GetPPPDetectionStatusResponse status;
            ASSERT_EQ(device_.GetPPPDetectionStatus(&status, &result_, 120), 0);
            statuses.push_back(status.GetStatusPPP());
        }
        // The statuses are the same for the right and the wrong password: Idle says that the
        // detection is over, not that it found a line. The DSL settings read below tell the two
        // apart, with VPI 8 and an address against VPI 0 and 0.0.0.0.
        EXPECT_EQ(statuses, (std::vector<int>{Zek_DSLRouter_StatusPPP_Detecting, Zek_DSLRouter_StatusPPP_Detecting,
                                              Zek_DSLRouter_StatusPPP_Idle, Zek_DSLRouter_StatusPPP_Idle}));
        Dsl::GetDSLSettingsResponse dsl;
        ASSERT_EQ(device_.GetDSLSettings(&dsl, &result_, 120), 0);
        EXPECT_EQ(dsl.GetVPI(), c.vpi);
        EXPECT_EQ(dsl.GetEncapsulation(), Zek_DSLRouter_Encapsulation_PPPoE);
        EXPECT_EQ(ip(dsl.GetIPAddress()) != "0.0.0.0", c.online);
    }
}

TEST_F(RouterSequences, AFirmwareUpdateRunsStepByStepWithEachStatusCall) {
    start("self-configuring.plist");
    HotSpot::GetFirmwareUpdateStatusResponse idle;
    ASSERT_EQ(device_.GetFirmwareUpdateStatus(&idle, &result_, 120), 0);
    EXPECT_EQ(idle.GetUpdateStatus(), Zek_HotSpot_UpdateStatus_Idle);

    HotSpot::UpdateFirmwareNow q;
    q.SetUpdatePolicy(Zek_HotSpot_UpdatePolicy_CheckForAndInstallUpdates);
    ASSERT_EQ(device_.UpdateFirmwareNow(q, &result_, 120), 0);
    std::vector<std::pair<int, int>> steps;
    // Each status call moves the update on by one step: 0, 40, 80, 100 percent. A poll too many
    // would already meet the restarting router.
    for (int poll = 0; poll < 4; ++poll) {
        HotSpot::GetFirmwareUpdateStatusResponse status;
        ASSERT_EQ(device_.GetFirmwareUpdateStatus(&status, &result_, 120), 0);
        steps.emplace_back(status.GetUpdateStatus(), status.GetUpdateProgressPercent());
    }
    const std::vector<std::pair<int, int>> expected = {
        {Zek_HotSpot_UpdateStatus_CheckingForUpdates, 0},
        {Zek_HotSpot_UpdateStatus_DownloadingUpdate, 40},
        {Zek_HotSpot_UpdateStatus_Updating, 80},
        {Zek_HotSpot_UpdateStatus_Rebooting, 100},
    };
    EXPECT_EQ(steps, expected);
    // Then it restarts for real: the next call and its retry meet a closed connection.
    HotSpot::GetFirmwareUpdateStatusResponse during;
    EXPECT_EQ(device_.GetFirmwareUpdateStatus(&during, &result_, 120), Zek_Client_ConnectionError);
    // Stops at the first OK and gives up after three calls, as poll < 3 is tested before
    // IsDeviceReady is called. The wait runs after each failed attempt.
    for (int poll = 0; poll < 3 && !(device_.IsDeviceReady(&result_, 120) == 0 && result_ == Zek_Result_OK); ++poll)
        Zek::WaitMilliseconds(5000);
    HotSpot::GetFirmwareUpdateStatusResponse after;
    ASSERT_EQ(device_.GetFirmwareUpdateStatus(&after, &result_, 120), 0);
    EXPECT_EQ(after.GetUpdateStatus(), Zek_HotSpot_UpdateStatus_Idle);
    HotSpot::GetFirmwareInfoResponse info;
    ASSERT_EQ(device_.GetFirmwareInfo(&info, &result_, 120), 0);
    // The version on offer before the update is now the installed one, so the update was carried
    // through the restart.
    EXPECT_STREQ(info.GetFirmwareVersion(), "2.1.12");
}

TEST_F(RouterSequences, EachExtensionNamespaceFollowsTheAlternateDomain) {
    start("dsl-line.plist", mac::Value::dictionary({{"AlternateDomain", true}}));
    // The parameter is a copy, so the caller's text is not touched. The action passed in must
    // contain the primary domain; otherwise find gives npos and replace throws.
    const auto alternate = [](std::string action) {
        action.replace(action.find(Zek_PrimaryNamespaceDomain),
                       std::char_traits<char>::length(Zek_PrimaryNamespaceDomain), Zek_AlternateNamespaceDomain);
        return action;
    };
    // What the set-up looks for to turn the switch on.
    Core::GetDeviceSettingsResponse settings;
    ASSERT_EQ(device_.GetDeviceSettings(&settings, &result_, 120), 0);
    const std::vector<std::string> actions = routersimtest::items(settings.GetSOAPActions());
    EXPECT_NE(std::find(actions.begin(), actions.end(), alternate(HotSpot::SOAPAction_SetDefaultWireless())),
              actions.end());
    // The router lists the alternate action in place of the primary one, not beside it, which
    // makes the list a usable sign for the switch.
    EXPECT_EQ(std::find(actions.begin(), actions.end(), HotSpot::SOAPAction_SetDefaultWireless()), actions.end());

    struct Case {
        const char* method;
        const char* primaryAction;
        std::function<int32_t()> call;
    };
    const Case cases[] = {
        {"DSLRouter/GetWanInfo", Dsl::SOAPAction_GetWanInfo(),
         [&] {
             Dsl::GetWanInfoResponse r;
             const int32_t code = device_.GetWanInfo(&r, &result_, 120);
             EXPECT_EQ(code == 0, r.GetAutoDetectType() == Zek_DSLRouter_WANType_PPPoE);
             return code;
         }},
        {"HotSpot/GetGuestNetwork", HotSpot::SOAPAction_GetGuestNetwork(),
         [&] {
             HotSpot::GetGuestNetworkResponse r;
             const int32_t code = device_.GetGuestNetwork(&r, &result_, 120);
             // GetSSID may give null when the call failed and left the response empty. Building a
             // std::string from null is undefined, so an empty text is used instead.
             EXPECT_EQ(code == 0, std::string(r.GetSSID() ? r.GetSSID() : "") == "TarvolkAB12C-guest");
             return code;
         }},
        {"Vadrel/GetPolicySettingsCapabilities", Vadrel::SOAPAction_GetPolicySettingsCapabilities(),
         [&] {
             Vadrel::GetPolicySettingsCapabilitiesResponse r;
             const int32_t code = device_.GetPolicySettingsCapabilities(&r, &result_, 120);
             EXPECT_EQ(code == 0, r.GetMaxPolicyNumber() == 14);
             return code;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Switched off at the top of each round, because the previous round left it on.
        Zek_SetAlternateNamespaceDomain(false);
        EXPECT_EQ(c.call(), Zek_Client_SoapFault);
        EXPECT_EQ(router_->calls(c.method).back()["SOAPAction"].asString(), c.primaryAction);
        Zek_SetAlternateNamespaceDomain(true);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        EXPECT_EQ(router_->calls(c.method).back()["SOAPAction"].asString(), alternate(c.primaryAction));
        // The journal's namespace is the part of the label before the slash:
        // HotSpot/GetGuestNetwork has it at index 7, so substr(0, 7) gives HotSpot.
        EXPECT_EQ(router_->calls(c.method).back()["Namespace"].asString(),
                  std::string(c.method).substr(0, std::string(c.method).find('/')));
    }
    // The core namespace is never switched.
    Core::GetWanInfoResponse core;
    // The switch is still on from the last round, so this checks a core call under the alternate
    // setting. Its response type picks the core GetWanInfo and not the DSLRouter one.
    EXPECT_EQ(device_.GetWanInfo(&core, &result_, 120), 0);
    EXPECT_EQ(router_->calls("HNAP1/GetWanInfo").back()["SOAPAction"].asString(), Core::SOAPAction_GetWanInfo());
}

// Values the set-up sends that a router must take as they are (the update settings' time 0, a third
// DNS server), and the router's refusals and REBOOT as the Results the set-up tells apart.
TEST_F(RouterSequences, TheSetUpsOwnValuesRoundTrip) {
    // DSTSupported off prepares the time zone refusal further down, where the request asks for
    // daylight saving adjustment; RebootOn prepares the REBOOT at the end.
    start("self-configuring.plist",
          mac::Value::dictionary({{"DSTSupported", false}, {"RebootOn", mac::Value::array({"SetDefaultWireless"})}}));

    HotSpot::FirmwareUpdateSettings settings;
    settings.SetUpdatePolicy(Zek_HotSpot_UpdatePolicy_CheckForAndInstallUpdates);
    // Zero must arrive as a value and come back as 0, not be treated as a member that was never
    // set. The 14400 seconds below are four hours.
    settings.SetPeriodicUpdateTime(0);
    settings.SetUpdateLimitSeconds(14400);
    ASSERT_EQ(device_.SetFirmwareUpdateSettings(HotSpot::SetFirmwareUpdateSettings(settings), &result_, 10), 0);
    HotSpot::GetFirmwareUpdateSettingsResponse update;
    ASSERT_EQ(device_.GetFirmwareUpdateSettings(&update, &result_, 120), 0);
    EXPECT_EQ(update.GetFirmwareUpdateSettings().GetPeriodicUpdateTime(), 0);
    EXPECT_EQ(update.GetFirmwareUpdateSettings().GetUpdateLimitSeconds(), 14400);

    Core::GetWanSettingsResponse current;
    ASSERT_EQ(device_.GetWanSettings(&current, &result_, 120), 0);
    Core::SetWanSettings wan;
    wan.SetType(Zek_HNAP1_WANType_Static);
    wan.SetUsername("");
    wan.SetPassword("");
    wan.SetMaxIdleTime(0);
    wan.SetServiceName("");
    wan.SetAutoReconnect(false);
    wan.SetIPAddress(ipOf("203.0.113.40"));
    wan.SetSubnetMask(ipOf("255.255.255.0"));
    wan.SetGateway(ipOf("203.0.113.1"));
    // dns is a view into wan, so setting its members is enough; the read-back of the second and
    // third server below depends on it.
    Core::DNSSettings dns = wan.GetDNS();
    dns.SetPrimary(ipOf("203.0.113.53"));
    dns.SetSecondary(ipOf("203.0.113.54"));
    dns.SetTertiary(ipOf("9.9.9.9"));
    wan.SetMacAddress(current.GetMacAddress());
    wan.SetMTU(1500);
    ASSERT_EQ(device_.SetWanSettings(wan, &result_, 180), 0);
    Core::GetWanSettingsResponse back;
    ASSERT_EQ(device_.GetWanSettings(&back, &result_, 120), 0);
    EXPECT_EQ(ip(back.GetDNS().GetSecondary()), "203.0.113.54");
    EXPECT_EQ(ip(back.GetDNS().GetTertiary()), "9.9.9.9");

    Core::SetDeviceSettings2 zone;
    zone.SetUsernameW(L"admin");
    zone.SetTimeZone("UTC+01:00");
    zone.SetAutoAdjustDST(true);
    zone.SetLocale("fr-CA");
    zone.SetSSL(false);
    // These refusals share the code CallResultNotOK whatever their reason, so the caller has to
    // look at result_ to tell the time zone, radio and guest count refusals apart.
    EXPECT_EQ(device_.SetDeviceSettings2(zone, &result_, 120), Zek::CallResultNotOK);
    EXPECT_EQ(result_, Zek_Result_ERROR_TIMEZONE_NOT_SUPPORTED);

    // A refusal with members left empty still reads as the router's Result.
    Core::GetWLanRadioSecurity which;
    which.SetRadioID("RADIO_60GHz");
    Core::GetWLanRadioSecurityResponse none;
    EXPECT_EQ(device_.GetWLanRadioSecurity(which, &none, &result_, 120), Zek::CallResultNotOK);
    EXPECT_EQ(result_, Zek_Result_ERROR_BAD_RADIOID);
    HotSpot::SetGuestNetwork crowd;
    crowd.SetEnabled(true);
    crowd.SetSSID("guests");
    crowd.SetPassword("visitors1");
    // Above what the router accepts; the 3 and 5 guests used elsewhere are taken.
    crowd.SetMaxGuestsAllowed(50);
    EXPECT_EQ(device_.SetGuestNetwork(crowd, &result_, 120), Zek::CallResultNotOK);
    EXPECT_EQ(result_, Zek_Result_ERROR_INVALID_MAXGUESTSALLOWED);

    // This comes last because the router restarts after it, and calls made then would be refused.
    HotSpot::SetDefaultWireless wireless;
    wireless.SetSSID("RobinsNetwork");
    wireless.SetKey("correct horse");
    wireless.SetGuestEnabled(true);
    wireless.SetGuestSSID("RobinsNetwork-guest");
    wireless.SetGuestPassword("apple banana");
    wireless.SetMaxGuestsAllowed(5);
    EXPECT_EQ(device_.SetDefaultWireless(wireless, &result_, 120), 0);
    EXPECT_EQ(result_, Zek_Result_REBOOT);
}

} // namespace
