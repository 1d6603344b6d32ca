/*
 * Gives the shared application code the updater's own values: the log level is looked up in the
 * running bundle's config.xml, while names, licence notice and language choice go through shared
 * services with the updater's constants. No state is kept here: UpdaterLogLevel only returns a
 * level, which takes effect through InitUpdaterLogging.
 */
#include "updater/UpdaterBuild.h"

#include "engine/UsageMetrics.h"
#include "mac/Bundle.h"
#include "platform/xml/ResourceReaders.h"
#include "services/HSStoredPreferences.h"
#include "services/LicenceAgreement.h"
#include "services/ProductIdentity.h"

#include <string_view>

namespace {

struct TraceLevelName {
    std::string_view name;
    TeskLogLevel level;
};

// Names are compared whole and in exact case: "info" gives kTeskLogInfo, while "Info" matches no
// entry and ends at kTeskLogError.
constexpr TraceLevelName kTraceLevels[] = {
    {"off", kTeskLogGlobal}, {"error", kTeskLogError},     {"warning", kTeskLogWarning},
    {"info", kTeskLogInfo},  {"verbose", kTeskLogVerbose},
};

} // namespace

TeskLogLevel UpdaterLogLevel() {
    const mac::Value switches = ReadDiagnosticsSwitches(mac::Bundle::main()->pathForResource("config", "xml"));
    const mac::Value value = switches[kGlobalTraceSwitch];
    if (value.isString())
        for (const TraceLevelName& entry : kTraceLevels)
            if (entry.name == value.string())
                return entry.level;
    return kTeskLogError;
}

void InitUpdaterLogging(TeskLogLevel level) {
    TeskLogInit(kUpdaterLogBrand, kUpdaterLogProduct, kUpdaterProgramName);
    TeskLogSetLevel(level);
}

void ApplyUpdaterBuild() {
    SetApplicationBuild(ApplicationBuild::Updater);
}

std::string GetUpdaterModelName() {
    return GetInstalledToolModelName();
}

std::string GetUpdaterProductDisplayName(bool inUsersLanguage) {
    return inUsersLanguage ? GetProductDisplayNameLocalized(kUpdaterApplicationKind)
                           : GetProductDisplayNameEnglish(kUpdaterApplicationKind);
}

void LaunchUpdaterAdditionalLicense() {
    LaunchAdditionalLicenseForModel(GetUpdaterModelName());
}

void PersistUpdaterLanguage(std::int32_t lcid) {
    HSStoredPreferences::storedPreferences()->setLanguagePreference(lcid);
    // The metric takes the number as decimal wide text, so 1033 is recorded as L"1033".
    SetMetricString(kUpdaterMetricsAppId, kMetricKeySoftwareLcid, std::to_wstring(lcid));
}
