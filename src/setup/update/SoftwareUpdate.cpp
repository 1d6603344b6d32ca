/*
 * Asks the update service whether a newer application exists for a router model.
 * CheckForSoftwareUpdate builds the message with SoftwareUpdateRequest, sends it, and gives the
 * answer to SoftwareUpdateResponseParser. The installed version goes out in the request and is not
 * compared again here, so it is the service that decides whether there is an update. Success and
 * an offer are separate results: the return value tells the first, the out values the second.
 */
#include "setup/update/SoftwareUpdate.h"

#include "mac/Format.h"
#include "mac/Host.h"
#include "platform/lcid/TeskLCID.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/Versioning.h"
#include "services/HSStoredPreferences.h"
#include "setup/update/UpdateSoap.h"

namespace {

// Gestalt selectors are four ASCII characters packed into one number, first character highest:
// 0x73 's', 0x79 'y', 0x73 's', 0x32 '2'.
constexpr std::uint32_t kGestaltSystemVersionMinor = 0x73797332; // 'sys2'

} // namespace

// The service is asked by product type, not by bare model name: a model "ABC" becomes "Ktx-ABC".
SoftwareUpdateRequest::SoftwareUpdateRequest(std::int32_t lcid, const std::string& modelName)
    : lcid_(lcid), installedSoftwareType_(mac::format("Ktx-%@", modelName)) {}

std::string SoftwareUpdateRequest::request() const {
    auto preferences = HSStoredPreferences::storedPreferences();
    const std::string macAddress = preferences->updateMACAddressOverride().value_or("");
    // A stored override replaces the bundle's own version, which changes what the service compares
    // against.
    const std::string version = preferences->updateSoftwareVersionOverride().value_or(GetBundleVersionString());
    // Only the minor number is looked up and the 10 is fixed text, so a minor version of 15 gives
    // "OSX_10_15".
    const std::string osName =
        mac::format("OSX_10_%d", static_cast<int>(mac::Host::gestalt(kGestaltSystemVersionMinor)));
    // An lcid without a known language or region sends an empty element instead of failing the
    // request.
    const std::string language = TeskLCID::languageCodeForLcid(lcid_).value_or("");
    const std::string country = TeskLCID::regionCodeForLcid(lcid_).value_or("");
    std::string body = std::string("<GetSoftwareByTypeRequest xmlns=\"") + kUpdateSchemaNamespace + "\">";
    body += UpdateXmlElement("SerialNumber", "");
    body += UpdateXmlElement("GUID", kZeroGUID);
    for (const char* empty : {"Name", "Description"})
        body += UpdateXmlElement(empty, "");
    body += UpdateXmlElement("MacAddress", macAddress);
    for (const char* empty : {"Hostname", "IPAddress", "IPSubnetMask", "GatewayMacAddress", "OSVersion",
                              "OSServicePack", "CPUSpeed", "CPUVendor", "CPUName", "CPUFamily"})
        body += UpdateXmlElement(empty, "");
    body += UpdateXmlElement("InstalledSoftwareType", installedSoftwareType_);
    body += UpdateXmlElement("InstalledSoftwareUUID", kZeroGUID);
    body += UpdateXmlElement("InstalledSoftwareVersion", version);
    body += UpdateXmlElement("InstalledSoftwareRevision", "");
    body += UpdateXmlElement("OSName", osName);
    body += UpdateXmlElement("LanguageCode", language);
    body += UpdateXmlElement("CountryCode", country);
    body += "</GetSoftwareByTypeRequest>";
    return UpdateSoapMessage(body);
}

// Unlike the firmware parser, this one matches no GUID and compares no version: a URI and a
// checksum element together make an offer. If either is missing the answer still parses, and
// downloadURL_ stays unset.
bool SoftwareUpdateResponseParser::parseResponse(const std::string& text) {
    std::string error;
    auto root = ParseXmlDocument(text, &error);
    if (!root)
        return false;
    const XmlElement* response =
        FindChildElementNamed(FindChildElementNamed(root.get(), "soapenv:Body"), "ns:GetSoftwareByTypeResponse");
    const XmlElement* uri = FindChildElementNamed(response, "ns:DownloadURI");
    const XmlElement* checksum = FindChildElementNamed(response, "ns:Checksum");
    if (uri && checksum) {
        // The text is taken as it is and may be empty, which is why CheckForSoftwareUpdate tests
        // for that too.
        downloadURL_ = uri->text;
        if (auto crc = ParseLeadingUnsigned(checksum->text))
            crc32_ = *crc;
    }
    return true;
}

// The out values are untouched on failure and when nothing is offered, so callers should clear
// them first and then test the URL, as the pre-set-up check does.
bool CheckForSoftwareUpdate(std::int32_t lcid, const std::string& modelName, std::string* outDownloadURL,
                            std::uint32_t* outCRC, double timeoutSeconds, std::function<bool()> cancelQuestion) {
    TeskLog(kTeskLogInfo, "_CheckForSoftwareUpdate : Checking for software updates.");
    const std::string message = SoftwareUpdateRequest(lcid, modelName).request();
    TeskLog(kTeskLogVerbose, "%@", message);
    // The time-out and cancel question are only passed through; a cancelled exchange that gives no
    // answer is reported as a failed send.
    auto answer = SendUpdateMessage(message, timeoutSeconds, std::move(cancelQuestion));
    if (!answer) {
        TeskLog(kTeskLogError, "_CheckForSoftwareUpdate : Failed to send the software update request.");
        return false;
    }
    TeskLog(kTeskLogVerbose, "%@", *answer);
    SoftwareUpdateResponseParser parser;
    if (!parser.parseResponse(*answer)) {
        TeskLog(kTeskLogError, "_CheckForSoftwareUpdate : Failed to parse the software update response.");
        return false;
    }
    if (parser.downloadURL() && !parser.downloadURL()->empty()) {
        TeskLog(kTeskLogError, "_CheckForSoftwareUpdate : Found a software update.");
        *outDownloadURL = *parser.downloadURL();
        *outCRC = parser.crc32();
    }
    return true;
}
