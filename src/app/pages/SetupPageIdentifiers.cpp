#include "app/pages/SetupPageIdentifiers.h"

#include "engine/HotspotModels.h"
#include "mac/Format.h"
#include "services/ProductIdentity.h"

std::string FirstInstructionPageIdentifier() {
    const std::wstring model = mac::utf8ToWide(GetSiblingModelName());
    return IsDSLModel(model.c_str()) ? kModemRouterChoicePageIdentifier : kHotspotInstructionsPageIdentifier;
}
