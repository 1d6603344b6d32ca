/*
 * Compares and stores the hash of the bundle's licence agreement, and finds and opens a model's
 * extra notice next to the running bundle. The hash goes from Info.plist to the stored preferences
 * and is read back from there for the comparison. Opening a notice and asking whether one exists
 * share the same lookup, so both follow the same order of preference.
 */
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

// A value that is not a string counts as a missing key.
std::optional<std::string> bundleEulaHash() {
    const mac::Value hash = mac::Bundle::main()->objectForInfoDictionaryKey(kEulaHashInfoKey);
    if (!hash.isString())
        return std::nullopt;
    return hash.asString();
}

// "/Applications/X.app" gives "/Applications", "/X.app" gives "/", and a path without a slash
// gives ".".
std::string folderOf(const std::string& macPath) {
    const std::size_t slash = macPath.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : macPath.substr(0, slash);
}

// A folder that already ends in a slash, such as "/", gets no second one; an empty folder gives
// the name alone.
std::string join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// "Legal/<name>" beside the bundle, else "Documentation/<name>"; empty when neither exists.
std::string existingNotice(const std::string& base, const std::string& name) {
    // The order of this list is the order of preference. A directory that bears the notice's name
    // is passed over.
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

namespace {

// The model's notice beside the running bundle: the PDF, else the HTML document; none without either.
struct AdditionalNotice {
    std::string path;
    bool pdf = false;
};

// The PDF is looked for in both folders before the HTML is tried, so a PDF in "Documentation" wins
// over an HTML notice in "Legal".
std::optional<AdditionalNotice> additionalNoticeForModel(const std::string& modelName) {
    const std::string base = folderOf(mac::Bundle::main()->bundlePath());
    const std::string model = mac::lowercaseString(modelName);
    if (std::string pdf = existingNotice(base, model + ".license.notice.pdf"); !pdf.empty())
        return AdditionalNotice{std::move(pdf), true};
    if (std::string html = existingNotice(base, model + ".license.notice.html"); !html.empty())
        return AdditionalNotice{std::move(html), false};
    return std::nullopt;
}

} // namespace

void LaunchAdditionalLicense() {
    LaunchAdditionalLicenseForModel(GetSiblingModelName());
}

bool AdditionalLicenseExists() {
    return additionalNoticeForModel(GetSiblingModelName()).has_value();
}

// The files are looked up again on each call, so a notice removed since AdditionalLicenseExists
// was asked simply opens nothing.
void LaunchAdditionalLicenseForModel(const std::string& modelName) {
    const std::optional<AdditionalNotice> notice = additionalNoticeForModel(modelName);
    if (!notice)
        return;
    if (notice->pdf) {
        TeskLog(kTeskLogInfo, "LaunchAdditionalLicense: Launching License PDF path:%@", notice->path);
        mac::Workspace::openFile(notice->path);
        return;
    }
    TeskLog(kTeskLogInfo, "LaunchAdditionalLicense: Launching License HTML path:%@", notice->path);
    mac::Workspace::openURL(mac::fileURLForPath(notice->path));
}
