#include "services/LicenceAgreement.h"

#include "mac/Bundle.h"
#include "mac/FileManager.h"
#include "mac/StringCase.h"
#include "mac/UrlParts.h"
#include "mac/Value.h"
#include "mac/Workspace.h"
#include "platform/log/TeskLog.h"
#include "services/HSStoredPreferences.h"
#include "services/ProductIdentity.h"

#include <optional>
#include <string>

namespace {

std::optional<std::string> bundleEulaHash() {
    const mac::Value hash = mac::Bundle::main()->objectForInfoDictionaryKey(kEulaHashInfoKey);
    if (!hash.isString())
        return std::nullopt;
    return hash.asString();
}

std::string folderOf(const std::string& macPath) {
    const std::size_t slash = macPath.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : macPath.substr(0, slash);
}

std::string join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// "Legal/<name>" beside the bundle, else "Documentation/<name>"; empty when neither exists.
std::string existingNotice(const std::string& base, const std::string& name) {
    for (const char* folder : {"Legal", "Documentation"}) {
        const std::string candidate = join(join(base, folder), name);
        bool isDirectory = false;
        if (mac::FileManager::fileExistsAtPath(candidate, &isDirectory) && !isDirectory)
            return candidate;
    }
    return {};
}

} // namespace

bool IsEulaHashCurrent() {
    const std::optional<std::string> bundleHash = bundleEulaHash();
    if (!bundleHash)
        return false;
    const std::optional<std::string> stored = HSStoredPreferences::storedPreferences()->lastEULAHash();
    return stored && *stored == *bundleHash;
}

void StoreEulaHash() {
    if (const std::optional<std::string> bundleHash = bundleEulaHash())
        HSStoredPreferences::storedPreferences()->setLastEULAHash(*bundleHash);
}

void LaunchAdditionalLicense() {
    LaunchAdditionalLicenseForModel(GetSiblingModelName());
}

void LaunchAdditionalLicenseForModel(const std::string& modelName) {
    const std::string base = folderOf(mac::Bundle::main()->bundlePath());
    const std::string model = mac::lowercaseString(modelName);

    const std::string pdf = existingNotice(base, model + ".license.notice.pdf");
    if (!pdf.empty()) {
        TeskLog(kTeskLogInfo, "LaunchAdditionalLicense: Launching License PDF path:%@", pdf);
        mac::Workspace::openFile(pdf);
        return;
    }
    const std::string html = existingNotice(base, model + ".license.notice.html");
    if (!html.empty()) {
        TeskLog(kTeskLogInfo, "LaunchAdditionalLicense: Launching License HTML path:%@", html);
        mac::Workspace::openURL(mac::fileURLForPath(html));
    }
}
