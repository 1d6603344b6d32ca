/*
 * Turns URL templates into addresses and opens them in the browser. The fixed pages and the
 * support page all go through OpenRedirectURL, which adds the stored language and fills in the
 * host. ExpandRedirectURL is the separate path that also fills in the language and build-type
 * placeholders, without opening anything.
 */
#include "services/RedirectURLs.h"

#include "mac/Format.h"
#include "mac/Workspace.h"
#include "platform/log/TeskLog.h"
#include "platform/shims/SetupShims.h"
#include "services/HSStoredPreferences.h"
#include "services/ProductIdentity.h"
#include "services/ServiceHosts.h"
#include "services/ServiceSettings.h"

namespace {

constexpr const char* kBuildTypeToken = "kqm";

// The search goes on after the inserted value, so a value that contains the placeholder is not
// expanded again. The placeholder must not be empty, or the loop would not end.
std::string replaceAll(std::string text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

std::string redirectHost() {
    std::string host;
    GetRedirectHostNameUTF8(&host);
    return host;
}

} // namespace

std::string GetBuildTypeToken() {
    return kBuildTypeToken;
}

std::string ExpandRedirectURL(const std::string& urlTemplate, std::int32_t lcid) {
    // With 1033, "l={lcid}&b={bt}" becomes "l=1033&b=kqm"; with 0, "{lcid}" stays in the text as
    // it is.
    std::string url = replaceAll(urlTemplate, "{redirdomain}", redirectHost());
    if (lcid != 0)
        url = replaceAll(url, "{lcid}", std::to_string(lcid));
    return replaceAll(url, "{bt}", GetBuildTypeToken());
}

bool OpenRedirectURL(const std::string& url) {
    const std::int32_t language = HSStoredPreferences::storedPreferences()->getLanguagePreference();
    // The URL goes in as an argument and not as the format, so percent signs in it are kept.
    // "{lcid}" and "{bt}" are not replaced on this path.
    const std::string opened = replaceAll(mac::format("%@?lcid=%d", url, language), "{redirdomain}", redirectHost());
    if (!mac::Workspace::openURL(opened)) {
        TeskLog(kTeskLogError, "Ravozuz failed to open URL = %@", opened);
        return false;
    }
    return true;
}

bool OpenRedirectURLWide(const std::wstring& url) {
    // Passed as a C string, so the text ends at the first null character.
    return OpenRedirectURL(WcharToNSString(url.c_str()));
}

bool OpenWirelessPrinterSupportPage() {
    return OpenRedirectURL(kWirelessPrinterSupportPageURL);
}

bool OpenProductRegistrationPage() {
    return OpenRedirectURL(kProductRegistrationPageURL);
}

std::string GetSupportURL(const std::optional<std::string>& modelName) {
    // No model and an empty model are the same: both give the general support site without a page.
    // "Vd51" gives the mainstream site followed by "/Vd51".
    const std::string model = modelName.value_or("");
    const std::string base = IsMainstreamModel(model) ? kMainstreamSupportURLSetting : kSupportURLSetting;
    if (model.empty())
        return base;
    return mac::format("%@/%@", base, model);
}

bool OpenSupportURL(const std::optional<std::string>& modelName) {
    return OpenRedirectURL(GetSupportURL(modelName));
}
