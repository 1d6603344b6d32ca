#include "app/pages/HotspotInstructionsWiredUnplugFromModemPageState.h"

#include "app/pages/SetupPageIdentifiers.h"

#include "mac/Value.h"

#include <any>

namespace {

// The wired switch in the session dictionary: a boolean, or a number or property-list value.
bool sessionSwitch(const std::any& value) {
    if (const bool* flag = std::any_cast<bool>(&value))
        return *flag;
    if (const mac::Value* number = std::any_cast<mac::Value>(&value))
        return number->asBool(false);
    if (const int* number = std::any_cast<int>(&value))
        return *number != 0;
    return false;
}

} // namespace

HotspotInstructionsWiredUnplugFromModemPageState::HotspotInstructionsWiredUnplugFromModemPageState(
    std::string identifier, std::string pane)
    : CableInstructionPageBase(std::move(identifier), std::move(pane), kHotspotInstructionsPowerupPageStateIdentifier,
                               kHotspotInstructionsPageStateIdentifier) {}

void HotspotInstructionsWiredUnplugFromModemPageState::enterWithSessionData(wizard::WizardSessionData& session) {
    wiredLAN_ = sessionSwitch(session.valueForSessionDictionaryKey(kSetupVazavevAduroroedWiredKey));
}

std::optional<std::string> HotspotInstructionsWiredUnplugFromModemPageState::backStateIdentifier() {
    return std::string(wiredLAN_ ? kHotspotInstructionsWiredUnplugFromPCPageStateIdentifier
                                 : kHotspotInstructionsPageStateIdentifier);
}
