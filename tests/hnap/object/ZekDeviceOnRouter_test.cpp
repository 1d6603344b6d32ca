// The typed call operations against the router simulator, reached at the router's LAN address through
// the HTTP gate and the world state: the calls of a set-up, the router's failures as return codes, the
// retry that recovers, a reboot, and the alternate domain. Time is virtual, so the spacing between
// calls and the wait before a retry cost nothing.

#include "hnap/object/ZekDevice.h"

#include "hnap/RouterSimDevice.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/core/ZekSerializer.h"
#include "hnap/object/ZekCallLock.h"
#include "mac/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace HotSpot = Zek::Zorva_HotSpot;
using simrouter::Fault;
using simrouter::FaultKind;

// The fixture's platform root holds the log and the world state the gate reads.
class ZekDeviceOnRouter : public routersimtest::RouterSimDevice {
protected:
    // Hides the base class's start, including its form with overrides, and fills in the usual
    // scenario. A test calls it itself, because some need another scenario or a new router for
    // each case.
    void start(const std::string& scenario = "factory-fresh.plist") { RouterSimDevice::start(scenario); }

    // Builds a complete request: members that DHCP has no use for are set to an empty string, zero
    // or a blank address rather than left unset.
    Core::SetWanSettings dhcpWan() {
        Core::SetWanSettings request;
        request.SetType(Zek_HNAP1_WANType_DHCP);
        request.SetUsername("");
        request.SetPassword("");
        request.SetMaxIdleTime(0);
        request.SetServiceName("");
        request.SetAutoReconnect(true);
        request.SetIPAddress(Zek::IPv4Address::Blank());
        request.SetSubnetMask(Zek::IPv4Address::Blank());
        request.SetGateway(Zek::IPv4Address::Blank());
        // GetDNS hands out a view of the request's own DNS member, so the two setters below change
        // request itself and no SetDNS call follows.
        Core::DNSSettings dns = request.GetDNS();
        dns.SetPrimary(Zek::IPv4Address::Blank());
        dns.SetSecondary(Zek::IPv4Address::Blank());
        Zek::MACAddress mac;
        mac.Parse("00:16:CB:00:00:02");
        request.SetMacAddress(mac);
        request.SetMTU(1500);
        return request;
    }
};

// One long conversation with a single router, where later steps use earlier answers: the radio ID
// from GetWLanRadios goes into GetWLanRadioSecurity, and the password change at the end decides
// which calls are still accepted.
TEST_F(ZekDeviceOnRouter, TheCallsOfASetUp) {
    start();
    EXPECT_STREQ(device_.GetURL(), "http://192.168.0.1/HNAP1/");
    int32_t result = 0;

    Core::GetDeviceSettingsResponse settings;
    ASSERT_EQ(device_.GetDeviceSettings(&settings, &result, 120), 0);
    EXPECT_EQ(result, Zek_Result_OK);
    EXPECT_STREQ(settings.GetModelName(), "Rq230");
    EXPECT_EQ(settings.GetModelNameW(), L"Rq230");
    EXPECT_EQ(settings.GetType(), Zek_HNAP1_DeviceType_GatewayWithWiFi);
    bool listsWanSettings = false;
    Core::StringArray actions = settings.GetSOAPActions();
    for (Core::StringArray::Iterator it = actions.Begin(); it != actions.End(); it++)
        listsWanSettings |= std::string(*it) == Core::SOAPAction_GetWanSettings();
    EXPECT_TRUE(listsWanSettings);

    EXPECT_EQ(device_.IsDeviceReady(&result, 120), 0);

    Core::GetWanSettingsResponse wan;
    ASSERT_EQ(device_.GetWanSettings(&wan, &result, 120), 0);
    EXPECT_EQ(wan.GetType(), Zek_HNAP1_WANType_DHCP);
    EXPECT_EQ(wan.GetMTU(), 1500);

    ASSERT_EQ(device_.SetWanSettings(dhcpWan(), &result, 180), 0);
    EXPECT_EQ(result, Zek_Result_OK);
    // The journal holds what the router received, with the members as text, so the MTU is compared
    // with the string 1500. back() picks the latest call.
    const mac::Value sent = router_->calls("SetWanSettings").back()["Members"];
    EXPECT_EQ(sent["Type"].asString(), "DHCP");
    EXPECT_EQ(sent["MacAddress"].asString(), "00:16:CB:00:00:02");
    EXPECT_EQ(sent["MTU"].asString(), "1500");

    Core::GetWLanRadiosResponse radios;
    ASSERT_EQ(device_.GetWLanRadios(&radios, &result, 120), 0);
    ASSERT_GE(radios.GetRadioInfos().Size(), 1);
    Core::RadioInfo first = *radios.GetRadioInfos().Begin();
    EXPECT_STREQ(first.GetRadioID(), "RADIO_2.4GHz");
    EXPECT_GT(first.GetChannels().Size(), 0);

    Core::GetWLanRadioSecurity which;
    which.SetRadioIDW(first.GetRadioIDW().c_str());
    Core::GetWLanRadioSecurityResponse security;
    ASSERT_EQ(device_.GetWLanRadioSecurity(which, &security, &result, 120), 0);
    EXPECT_EQ(router_->calls("GetWLanRadioSecurity").back()["Members"]["RadioID"].asString(), "RADIO_2.4GHz");
    EXPECT_NE(security.GetType(), 0);

    Core::SetDeviceSettings device;
    device.SetDeviceNameW(L"Den");
    device.SetAdminPasswordW(L"n\u00E9w-pass");
    // This call still carries the old password and is accepted; the new one counts from the next
    // call on.
    ASSERT_EQ(device_.SetDeviceSettings(device, &result, 120), 0);
    EXPECT_EQ(result, Zek_Result_OK);
    // The router now wants the new password; the old one is refused.
    EXPECT_EQ(device_.IsDeviceReady(&result, 120), Zek_Client_AuthFailure);
    // Changing the router's password does not change the one device_ sends, as the refused call
    // shows, so the client has to be told separately.
    device_.SetPasswordW(L"n\u00E9w-pass");
    EXPECT_EQ(device_.IsDeviceReady(&result, 120), 0);
    // No log line carries a password.
    EXPECT_EQ(written().find("tukel"), std::string::npos);
    // The tail after the accented letter is searched for, so the password would be found whatever
    // encoding the log used for that letter.
    EXPECT_EQ(written().find("w-pass"), std::string::npos);
}

TEST_F(ZekDeviceOnRouter, TheRoutersFailuresAsReturnCodes) {
    struct Case {
        const char* what;
        Fault fault;
        const char* password;
        int32_t code;
        int32_t result;
        size_t calls; // requests the router saw
    };
    // The rows separate two layers. An HTTP, SOAP or parsing failure gives a Zek_Client code,
    // while a well-formed answer with Result ERROR gives CallResultNotOK; REBOOT counts as success
    // with code 0. A dropped connection is retried once, so it takes two drops for the error to
    // reach the caller, and the router then sees two requests.
    const Case cases[] = {
        {"success", {}, "tukel", 0, Zek_Result_OK, 1},
        {"wrong password", {}, "wrong", Zek_Client_AuthFailure, Zek_Result_ERROR, 1},
        {"SOAP fault",
         {.method = "GetWanSettings", .kind = FaultKind::SoapFault},
         "tukel",
         Zek_Client_SoapFault,
         Zek_Result_ERROR,
         1},
        {"malformed XML",
         {.method = "GetWanSettings", .kind = FaultKind::MalformedXml},
         "tukel",
         Zek_Client_ParseError,
         Zek_Result_ERROR,
         1},
        {"other status",
         {.method = "GetWanSettings", .kind = FaultKind::HttpStatus, .status = 503},
         "tukel",
         Zek_Client_HttpError,
         Zek_Result_ERROR,
         1},
        {"dropped twice",
         {.method = "GetWanSettings", .times = 2, .kind = FaultKind::Drop},
         "tukel",
         Zek_Client_ConnectionError,
         Zek_Result_ERROR,
         2},
        {"Result ERROR",
         {.method = "GetWanSettings", .kind = FaultKind::Result, .result = "ERROR"},
         "tukel",
         Zek::CallResultNotOK,
         Zek_Result_ERROR,
         1},
        {"Result REBOOT",
         {.method = "GetWanSettings", .kind = FaultKind::Result, .result = "REBOOT"},
         "tukel",
         0,
         Zek_Result_REBOOT,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new router for each case lets the call count below begin at zero and keeps one case's
        // fault away from the next.
        start();
        if (!c.fault.method.empty())
            router_->addFault(c.fault);
        device_.SetPassword(c.password);
        const uint64_t before = mac::Clock::monotonicMs();
        Core::GetWanSettingsResponse wan;
        // A starting value to be overwritten: the check below shows that a failed call sets the
        // Result too, to Zek_Result_ERROR.
        int32_t result = 77;
        EXPECT_EQ(device_.GetWanSettings(&wan, &result, 120), c.code);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(router_->calls("GetWanSettings").size(), c.calls);
        // Compares two yes-or-no answers, so it fails both when a retry did not wait and when a
        // single request did. Dropped twice gives true and true; success gives false and false.
        EXPECT_EQ(mac::Clock::monotonicMs() - before >= Zek::RetryWaitMilliseconds, c.calls == 2);
        if (c.code == 0) {
            EXPECT_EQ(wan.GetMTU(), 1500);
        } else if (c.code == Zek_Client_SoapFault) {
            EXPECT_STRNE(wan.GetFaultString(), "");
        }
        router_.reset();
    }
}

TEST_F(ZekDeviceOnRouter, ARetryThatRecoversReadsOnlyTheSecondAnswer) {
    start();
    router_->addFault(Fault{.method = "GetWanSettings", .call = 1, .kind = FaultKind::Drop});
    Core::GetWanSettingsResponse wan;
    // Something a first answer cut off mid-way could have left in the response.
    Zek_Set_Int(wan.GetNode(), Zek_El_HNAP1_MTU, 576);
    int32_t result = 0;
    EXPECT_EQ(device_.GetWanSettings(&wan, &result, 120), 0);
    EXPECT_EQ(result, Zek_Result_OK);
    // 1500 can only come from the second answer; 576 would mean that the planted value had
    // survived the retry.
    EXPECT_EQ(wan.GetMTU(), 1500);
    EXPECT_TRUE(Zek_Validate(wan.GetNode(), Zek_El_HNAP1_GetWanSettingsResponse));
    const std::string log = written();
    const size_t resent = log.find("Re-Sending HNAP call GetWanSettings");
    ASSERT_NE(resent, std::string::npos);
    // Searching from the position of the resend line makes the order count: the recovery has to be
    // logged after it.
    EXPECT_NE(log.find("HNAP RECOVERY SUCCEEDED!", resent), std::string::npos);
}

TEST_F(ZekDeviceOnRouter, ARebootIsWaitedOutWithIsDeviceReady) {
    start();
    int32_t result = 0;
    EXPECT_EQ(device_.Reboot(&result, 120), 0);
    EXPECT_EQ(result, Zek_Result_REBOOT);
    // The rebooting router refuses two connections: the call and its retry.
    EXPECT_EQ(device_.IsDeviceReady(&result, 5), Zek_Client_ConnectionError);
    // The router has used up its refusals and now accepts connections, but answers ERROR twice
    // before it is ready. That is a different code from the refusal, though both mean waiting on.
    EXPECT_EQ(device_.IsDeviceReady(&result, 5), Zek::CallResultNotOK);
    EXPECT_EQ(result, Zek_Result_ERROR);
    EXPECT_EQ(device_.IsDeviceReady(&result, 5), Zek::CallResultNotOK);
    EXPECT_EQ(device_.IsDeviceReady(&result, 5), 0);
    EXPECT_EQ(result, Zek_Result_OK);
}

TEST_F(ZekDeviceOnRouter, ExtensionCallsFollowTheAlternateDomainSwitch) {
    start("alternate-domain.plist");
    Core::GetDeviceSettingsResponse settings;
    ASSERT_EQ(device_.GetDeviceSettings(&settings, nullptr, 120), 0);
    const std::string primaryAction = HotSpot::SOAPAction_GetGuestNetwork();
    std::string alternateAction = primaryAction;
    // The length is taken from the primary constant because the two domains need not be equally
    // long. The action has to contain the primary domain, or find gives npos and replace throws.
    alternateAction.replace(alternateAction.find(Zek_PrimaryNamespaceDomain),
                            std::char_traits<char>::length(Zek_PrimaryNamespaceDomain), Zek_AlternateNamespaceDomain);
    bool listedAlternate = false;
    for (auto it = settings.GetSOAPActions().Begin(); it != settings.GetSOAPActions().End(); ++it)
        listedAlternate |= alternateAction == *it;
    ASSERT_TRUE(listedAlternate);

    HotSpot::GetGuestNetworkResponse underPrimary;
    // The same call fails before the switch and succeeds after it, so this router answers it under
    // the alternate domain alone.
    EXPECT_EQ(device_.GetGuestNetwork(&underPrimary, nullptr, 120), Zek_Client_SoapFault);

    Zek_SetAlternateNamespaceDomain(true);
    HotSpot::GetGuestNetworkResponse guest;
    int32_t result = 0;
    EXPECT_EQ(device_.GetGuestNetwork(&guest, &result, 120), 0);
    EXPECT_EQ(result, Zek_Result_OK);
    EXPECT_NE(guest.GetSSID(), nullptr);
    EXPECT_EQ(router_->calls("GetGuestNetwork").back()["SOAPAction"].asString(), alternateAction);
    // The constants keep the primary domain.
    EXPECT_EQ(std::string(HotSpot::SOAPAction_GetGuestNetwork()), primaryAction);
}

} // namespace
