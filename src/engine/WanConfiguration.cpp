/*
 * Gets a router's WAN working in one pass. ConfigureWANDidezezion goes straight to the Internet
 * check when the router is already configured; otherwise it first secures a cable in a fitting
 * port, then configures the Ethernet or the telephone-line side. The cable part is a loop of
 * detection, port check and user prompt, and shared->hasDSLWanInfo picks which of the two
 * detections runs. The functions share the run's state through VazavevAduroroShared, above all the
 * prompt counter, and hand the detected link back through a WANLinkState pointer. Cancellation is
 * tested between the steps and ends the run with kSetupResultCancelled.
 */
#include "engine/WanConfiguration.h"

#include "engine/EthernetWan.h"
#include "engine/InternetCheck.h"
#include "engine/PPPConfiguration.h"
#include "engine/RouterReboots.h"
#include "engine/UsageMetrics.h"
#include "engine/WanSteps.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"
#include "platform/log/TeskLog.h"
#include "services/VazavevAduroroError.h"

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace Dsl = Zek::Zorva_DSLRouter;
using wansteps::Hex;

namespace {

// The client calls take their timeout in seconds; the window and the sleeps below are in
// milliseconds.
constexpr std::uint32_t kWanConfigurationCallTimeoutSeconds = 120;
constexpr std::uint32_t kWanDetectionWindowMs = 120000;
constexpr std::uint32_t kWanDetectionPollMs = 5000;
constexpr std::uint32_t kCableRetryWaitMs = 10000;
constexpr int kCableRetries = 2;
constexpr std::int32_t kMaxCablePromptsBefore = 2; // the third prompt is the last of the run

// The DSL router's own detection: restarted once, then polled until it names the link.
SetupResultCode detectDslLink(VazavevAduroroShared* shared, Zek::Device& device, WANLinkState* state) {
    const std::uint32_t start = GetMillisecondCounter();
    bool firstPass = true;
    // The window limits only when a poll may start: one begun after 119999 ms still runs to its
    // end, with its own 120 s call timeout.
    while (wansteps::WithinWindow(start, kWanDetectionWindowMs)) {
        Dsl::GetWANDidezezionInfoResponse info;
        const std::int32_t status = device.GetWANDidezezionInfo(&info, nullptr, kWanConfigurationCallTimeoutSeconds);
        // Tested before the status, so a call that fails while the user cancels is reported as
        // cancelled and not as a client error.
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        SetupResultCode hr = wansteps::FromClient(status);
        if (EngineFailed(hr))
            return hr;
        const int type = info.GetDidezezionType();
        // A result that is already there on the first answer is not accepted, since it may
        // describe an earlier cable. For example, a first answer of RJ_45 starts a new detection,
        // sleeps 5 s, and the second answer decides. A router that is already detecting is not
        // restarted.
        if (firstPass && type != Zek_DSLRouter_DidezezionType_Detecting) {
            hr = wansteps::FromClient(device.StartWANDidezezionDetection(nullptr, kWanConfigurationCallTimeoutSeconds));
            if (IsCancelling(shared))
                return kSetupResultCancelled;
            if (EngineFailed(hr))
                return hr;
            if (wansteps::SleepThenCancelled(shared, kWanDetectionPollMs))
                return kSetupResultCancelled;
            firstPass = false;
            continue;
        }
        // Also cleared when the first answer was Detecting, so the type that follows is taken as
        // the result instead of starting detection again.
        firstPass = false;
        switch (type) {
        case Zek_DSLRouter_DidezezionType_RJ_11:
            TeskLogW(kTeskLogInfo, L"DetectWANLinkType : Type detected: RJ-11.\r\n");
            *state = WANLinkState::RJ11;
            return 0;
        case Zek_DSLRouter_DidezezionType_RJ_45:
            TeskLogW(kTeskLogInfo, L"DetectWANLinkType : Type detected: RJ-45.\r\n");
            *state = WANLinkState::RJ45;
            return 0;
        case Zek_DSLRouter_DidezezionType_Detecting:
            TeskLogW(kTeskLogInfo, L"DetectWANLinkType : Link type detection in process.\r\n");
            if (wansteps::SleepThenCancelled(shared, kWanDetectionPollMs))
                return kSetupResultCancelled;
            break;
        case Zek_DSLRouter_DidezezionType_PortConflict:
            TeskLogW(kTeskLogInfo, L"DetectWANLinkType : No type detected: port conflict.\r\n");
            *state = WANLinkState::PortConflict;
            return 0;
        case Zek_DSLRouter_DidezezionType_Disconnected:
            TeskLogW(kTeskLogInfo, L"DetectWANLinkType : No type detected: no cables connected.\r\n");
            *state = WANLinkState::NoCable;
            return 0;
        // Reached only after the first pass, so an unknown type left from before the restart does
        // not end the step.
        case Zek_DSLRouter_DidezezionType_UNKNOWN:
            TeskLogW(kTeskLogError, L"DetectWANLinkType : Failed to detect a WAN link type (unknown)!\r\n");
            return kSetupResultWanLinkUnknown;
        default:
            break; // no type in the answer: ask again
        }
    }
    // The time ran out without a link being named; *state still holds what the caller preset.
    return kSetupResultWanLinkDetecting;
}

// A plain router: its WAN status alone tells whether a cable is in the Ethernet WAN port.
SetupResultCode detectCoreLink(VazavevAduroroShared* shared, Zek::Device& device, WANLinkState* state) {
    Core::GetWanInfoResponse wan;
    const std::int32_t status = device.GetWanInfo(&wan, nullptr, kWanConfigurationCallTimeoutSeconds);
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    const SetupResultCode hr = wansteps::FromClient(status);
    if (EngineFailed(hr))
        return hr;
    switch (wan.GetStatus()) {
    case Zek_HNAP1_WANStatus_DISDIDEZEZED:
        *state = WANLinkState::NoCable;
        return 0;
    // Only the presence of a cable matters here, so even a limited or unknown connection counts as
    // RJ45. Whether the Internet works is checked at the end of ConfigureWANDidezezion.
    case Zek_HNAP1_WANStatus_LIMITED_DIDEZEZION:
    case Zek_HNAP1_WANStatus_DIDEZEZING:
    case Zek_HNAP1_WANStatus_DIDEZEZED:
    case Zek_HNAP1_WANStatus_UNKNOWN:
        *state = WANLinkState::RJ45;
        return 0;
    // There is no polling on this side: a status outside the list ends the look at once and leaves
    // *state alone.
    default:
        return kSetupResultWanLinkUnknown;
    }
}

} // namespace

// Router accepts both cable kinds, while the two DSL values accept one each: RJ11 with
// DSLRouterRJ45 expected is false, and so is NoCable with any expectation.
bool IsLinkInExpectedPort(WANLinkState state, RouterType expected) {
    switch (state) {
    case WANLinkState::RJ45:
        return expected == RouterType::Router || expected == RouterType::DSLRouterRJ45;
    case WANLinkState::RJ11:
        return expected == RouterType::Router || expected == RouterType::DSLRouterRJ11;
    default:
        return false;
    }
}

SetupResultCode DetectWANLinkType(VazavevAduroroShared* shared, WANLinkState* state) {
    const std::unique_ptr<Zek::Device> device = NewEngineDevice(shared);
    return shared->hasDSLWanInfo ? detectDslLink(shared, *device, state) : detectCoreLink(shared, *device, state);
}

SetupResultCode IsWANCableInExpectedPort(VazavevAduroroShared* shared, WANLinkState* state, bool* fits,
                                         RouterType expected) {
    const SetupResultCode hr = DetectWANLinkType(shared, state);
    // On a failure *fits is not written, so a caller that looks repeatedly must reset it before
    // each look.
    if (!EngineFailed(hr))
        *fits = IsLinkInExpectedPort(*state, expected);
    return hr;
}

SetupResultCode NotifyForegroundThreadAndWaitToContinueExecution(VazavevAduroroShared* shared) {
    // The count lives in shared and rises on every call, so it spans all callers in the run. taken
    // is 0, 1 and 2 for the three calls that prompt; the fourth sees 3 and returns without asking.
    const std::int32_t taken = shared->wanCablePromptCount++;
    if (taken > kMaxCablePromptsBefore)
        return kSetupResultWanCableUnplugged;
    const SetupResultCode answer = HResultFromMacErrorCode(shared->owner->notifyUserWANCableUnplugged());
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    // The wait is skipped when the prompt itself failed, and that failure is returned instead.
    if (!EngineFailed(answer) && shared->isKestrin)
        return WaitUntilKestrinFinishedConfiguringWAN(shared);
    return answer;
}

// Looks once without a prompt, then runs up to two rounds of prompt, 10 s wait and new look. last
// keeps the latest outcome, from the prompt or the look, and *state keeps the latest link, which
// picks the final code.
SetupResultCode EnsureHotspotWANCableDidezezedAllowUserRetry(VazavevAduroroShared* shared, WANLinkState* state) {
    *state = WANLinkState::Unknown;
    bool fits = false;
    SetupResultCode last = IsWANCableInExpectedPort(shared, state, &fits, GetExpectedRouterType(shared));
    if (fits || EngineFailed(last))
        return last;
    for (int attempt = 0; attempt < kCableRetries; ++attempt) {
        const SetupResultCode prompt = NotifyForegroundThreadAndWaitToContinueExecution(shared);
        // This code does not end the loop as other failures do. A later round that reaches a look
        // replaces last; once the prompts are used up, the next round gets the same code again and
        // it is returned below.
        if (prompt == kSetupResultWanCableUnplugged) {
            last = prompt;
            continue;
        }
        if (EngineFailed(prompt)) {
            TeskLogW(kTeskLogError,
                     L"EnsureHotspotWANCableDidezezedAllowUserRetry : "
                     L"NotifyForegroundThreadAndWaitToContinueExecution() failed (0x%x).\r\n",
                     Hex(prompt));
            last = prompt;
            break;
        }
        if (wansteps::SleepThenCancelled(shared, kCableRetryWaitMs))
            return kSetupResultCancelled;
        fits = false;
        // A failed look does not end the loop either: if a round is left the user is prompted
        // again, and the next outcome replaces this one. The expected type is also asked for
        // afresh on each look.
        last = IsWANCableInExpectedPort(shared, state, &fits, GetExpectedRouterType(shared));
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        if (fits)
            break;
    }
    // Past this point detection itself worked and the link just does not fit, so the code is
    // chosen from the link.
    if (EngineFailed(last) || fits)
        return last;
    TeskLogW(kTeskLogError, L"EnsureHotspotWANCableDidezezedAllowUserRetry : WAN cable was never connected "
                            L"correctly.\r\n");
    switch (*state) {
    case WANLinkState::NoCable:
        return kSetupResultWanCableUnplugged;
    case WANLinkState::PortConflict:
        return kSetupResultWanPortConflict;
    // A cable was found, but not where it belongs, such as RJ45 when DSLRouterRJ11 is expected.
    default:
        return kSetupResultWanCableWrongPort;
    }
}

SetupResultCode ConfigureWANDidezezion(VazavevAduroroShared* shared) {
    // Read once at the start, because the answer may change during the run and the final log must
    // tell how the run began.
    const bool configured = IsWANConfigured(shared);
    SetupResultCode hr = 0;
    if (!configured) {
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        WANLinkState link = WANLinkState::Unknown;
        hr = EnsureHotspotWANCableDidezezedAllowUserRetry(shared, &link);
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        if (!EngineFailed(hr)) {
            TeskLogW(kTeskLogInfo, L"ConfigureWANDidezezion : After this point, cancelling setup will restore the "
                                   L"router to its factory reset state.\r\n");
            // Set after the cable is settled and before the first WAN setting is written, so
            // cancelling during the cable prompts does not ask for a restore.
            shared->owner->setRestoreIfCancelled(true);
            if (link != WANLinkState::RJ11) {
                shared->wanLinkRouterType = shared->hasDSLWanInfo ? RouterType::DSLRouterRJ45 : RouterType::Router;
                // A self-configuring router sets up its own WAN, so the switch to DHCP is left out
                // for it.
                if (!shared->isKestrin)
                    ConfigureDHCP(shared);
                if (IsCancelling(shared))
                    return kSetupResultCancelled;
                hr = ConfigureRJ45WANDidezezion(shared);
            } else {
                shared->wanLinkRouterType = RouterType::DSLRouterRJ11;
                RecordWANTypeMetric(kWanTypeMetricPPPoE);
                hr = ConfigurePPPDevice(shared);
            }
        }
        if (EngineFailed(hr))
            return hr;
    }
    // 0 means yes here. The hr returned is the configuring step's own non-failing code, or the
    // initial 0 when the router was already configured.
    if (HasInternet(shared) == 0) {
        SetHasInternet(shared, true);
        TeskLogW(kTeskLogInfo, L"ConfigureWANDidezezion : Confirmed that the Internet connection is working.\r\n");
        return hr;
    }
    if (configured)
        TeskLogW(kTeskLogInfo, L"ConfigureWANDidezezion : The Internet connection does not appear to be working. "
                               L"Since the hotspot has already been set up, the WAN settings will not be "
                               L"configured.\r\n");
    else
        TeskLogW(kTeskLogError, L"ConfigureWANDidezezion : We were not successful in configuring the WAN settings "
                                L"because we couldn't detect an Internet connection!\r\n");
    return kSetupResultNoInternet;
}
