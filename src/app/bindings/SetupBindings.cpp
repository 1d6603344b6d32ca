/*
 * Gives the setup bindings their starting values, all passed as text. The reset lets the base
 * class go first, then writes fixed defaults, and last the values that depend on the sibling's
 * settings and model name. The model lookups are handed over as a table of functions that convert
 * between UTF-8 and wide strings.
 */
#include "app/bindings/SetupBindings.h"

#include "appshell/HSResourceLoader.h"
#include "engine/HotspotModels.h"
#include "platform/setup/HSSettings.h"
#include "services/ProductIdentity.h"
#include "services/RedirectURLs.h"
#include "text/Utf8.h"

RouterModelTables SetupRouterModelTables() {
    RouterModelTables tables;
    // The lookup's return value is not checked: if it leaves folder untouched, the caller gets an
    // empty string.
    tables.hotspotIDRevision = [](const std::string& model) {
        std::wstring folder;
        GetHotspotIDRevision(text::utf8ToWide(model).c_str(), &folder);
        return text::wideToUtf8(folder);
    };
    tables.powerSwitchType = [](const std::string& model) {
        std::wstring type;
        GetPowerSwitchType(text::utf8ToWide(model).c_str(), &type);
        return text::wideToUtf8(type);
    };
    tables.hasExternalAntennas = [](const std::string& model) {
        return HasExternalAntennas(text::utf8ToWide(model).c_str());
    };
    return tables;
}

void SetupBindings::resetWithResourceLoader(HSResourceLoader& loader) {
    HSBindings::resetWithResourceLoader(loader);
    // The value comes first and the name second; two swapped literals would still compile.
    auto set = [this](const std::string& value, const char* name) { setValueForBinding(value, name); };
    set("false", "BackNextButtonsVisible");
    set("false", "NextButtonEnabled");
    set("false", "BackButtonEnabled");
    set("false", "CancelButtonEnabled");
    set("false", "CancelButtonIsDefault");
    set(loader.localizedStringForID(2u).value_or(std::string()), "CancelButtonText");
    set("false", "Working");
    set("", "InstalledModelName");
    set("false", "InternetDidezezed");
    set("false", "ProblemStillNotFixed");
    set("false", "HotspotToolInstalled");
    set("false", "UserGuideExists");
    setLayoutDirectionWithResourceLoader(loader);

    // settings may be null, which counts as not set up; an empty model name reaches GetSupportURL
    // as nullopt, not as an empty string.
    const auto settings = HSSettings::siblingSettings();
    const std::string modelName = GetSiblingModelName();
    // set cannot be passed here, since its name parameter is a const char* and these names arrive
    // as std::string.
    SetModelBindingValues(
        [this](const std::string& value, const std::string& name) { setValueForBinding(value, name); }, modelName,
        SetupRouterModelTables());
    set(BindingSwitch(settings && settings->isAlreadySetUp()), "IsAlreadySetUp");
    set(GetSupportURL(modelName.empty() ? std::nullopt : std::optional<std::string>(modelName)), "CustomerSupportUrl");
    set("false", "IsRunningFromCD");
}
