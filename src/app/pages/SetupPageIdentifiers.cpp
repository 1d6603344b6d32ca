/*
 * Chooses the first page by putting the sibling model's name, widened for the check, to
 * IsDSLModel.
 */
#include "app/pages/SetupPageIdentifiers.h"

#include "engine/HotspotModels.h"
#include "services/ProductIdentity.h"
#include "text/Utf8.h"

std::string FirstInstructionPageIdentifier() {
    const std::wstring model = text::utf8ToWide(GetSiblingModelName());
    return IsDSLModel(model.c_str()) ? kModemRouterChoicePageStateIdentifier : kHotspotInstructionsPageStateIdentifier;
}
