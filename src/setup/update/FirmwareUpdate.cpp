/*
 * Asks whether newer router firmware exists and downloads an image. FirmwareUpdateRequest turns
 * the model data and a fresh GUID into a SOAP message, and FirmwareUpdateResponseParser accepts
 * only an answer that carries the same GUID back, so both must be given the same one.
 * checkForUpdate joins the two, and its thread keeps the resulting URL, version and CRC, which are
 * what DownloadUpdateThread needs. The Kestrin thread asks the router itself and gets a version
 * only. The threads store results in plain fields without a lock, so read them only after run()
 * has ended.
 */
#include "setup/update/FirmwareUpdate.h"

#include "engine/EngineSettings.h"
#include "engine/KestrinFirmware.h"
#include "hnap/object/ZekAddresses.h"
#include "hnap/object/ZekDevice.h"

#include "mac/FileManager.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"
#include "platform/shims/SetupShims.h"
#include "services/GeneratedIdentifiers.h"
#include "services/HSStoredPreferences.h"
#include "setup/update/HTTPDownloadRequest.h"
#include "setup/update/UpdateFileChecks.h"
#include "setup/update/UpdateSoap.h"
#include "text/Utf8.h"

FirmwareUpdateRequest::FirmwareUpdateRequest(std::string modelName, std::string modelRevision,
                                             std::string firmwareVersion, std::string firmwareCountryCode,
                                             std::string firmwareLanguageCode, std::string guid)
    : modelName_(std::move(modelName)), modelRevision_(std::move(modelRevision)),
      firmwareVersion_(std::move(firmwareVersion)), firmwareCountryCode_(std::move(firmwareCountryCode)),
      firmwareLanguageCode_(std::move(firmwareLanguageCode)), guid_(std::move(guid)) {}

// Builds the message as text, inside out: the Device element first, then the request body around
// it, then the SOAP wrapping. Only the MAC address override, the revision, model, firmware
// version, GUID, language and country vary; the other elements go out with fixed or empty values.
// Without a stored override the MAC address is sent empty.
std::string FirmwareUpdateRequest::request() const {
    const std::string macAddress = HSStoredPreferences::storedPreferences()->updateMACAddressOverride().value_or("");
    std::string device = "<Device>";
    device += UpdateXmlElement("MacAddress", macAddress);
    device += UpdateXmlElement("HardwareVersion", modelRevision_);
    device += UpdateXmlElement("IsGateway", "false");
    for (const char* empty : {"Name", "Description", "Hostname", "IPAddress", "IPSubnetMask"})
        device += UpdateXmlElement(empty, "");
    device += UpdateXmlElement("IsOnline", "false");
    device += UpdateXmlElement("SerialNumber", "");
    device += UpdateXmlElement("ModelNo", modelName_);
    device += UpdateXmlElement("CurrentFirmwareName", "");
    device += UpdateXmlElement("CurrentFirmwareVersion", firmwareVersion_);
    device += UpdateXmlElement("CurrentFirmwareRevision", "");
    device += UpdateXmlElement("UUID", kZeroGUID);
    device += UpdateXmlElement("Manufacturer", "");
    device += UpdateXmlElement("ManufacturerWebsite", "");
    device += UpdateXmlElement("IsWireless", "false");
    device += UpdateXmlElement("PlayerID", "");
    device += UpdateXmlElement("FirmwareDate", "0000-00-00T00:00:00Z");
    // This is the GUID that parseResponse looks for in the answer; the UUID above is a fixed value
    // and plays no part in the matching.
    device += UpdateXmlElement("GUID", guid_);
    device += UpdateXmlElement("SubType", "");
    device += UpdateXmlElement("GatewayMacAddress", "");
    device += UpdateXmlElement("LanguageCode", firmwareLanguageCode_);
    device += UpdateXmlElement("CountryCode", firmwareCountryCode_);
    device += "</Device>";
    std::string body = std::string("<GetFirmwareRequest xmlns=\"") + kUpdateSchemaNamespace + "\">";
    // These codes belong to the request as a whole and stay empty; the firmware's own language and
    // country travel inside the Device element.
    for (const char* empty : {"LanguageCode", "CountryCode", "ServiceProvider"})
        body += UpdateXmlElement(empty, "");
    body += "<DeviceList>" + device + "</DeviceList></GetFirmwareRequest>";
    return UpdateSoapMessage(body);
}

// A false result means only that the text is not XML. An answer with no usable offer returns true
// and leaves downloadURL_ unset, so callers must test downloadURL() as well as the result.
bool FirmwareUpdateResponseParser::parseResponse(const std::string& text) {
    std::string error;
    auto root = ParseXmlDocument(text, &error);
    if (!root)
        return false;
    const XmlElement* device = root.get();
    // Walks down one level per name, starting at the root element. There is no test between the
    // steps, so a missing level is carried on as a null element and shows up as a missing GUID
    // below.
    for (const char* name : {"soapenv:Body", "ns:GetFirmwareResponse", "ns:DeviceList", "ns:Device"})
        device = FindChildElementNamed(device, name);
    std::string guid;
    // An answer for another request is treated as no offer, not as an error.
    if (!GetChildElementStringValue(device, "ns:GUID", &guid) || guid != guid_)
        return true;
    const XmlElement* firmware = FindChildElementNamed(FindChildElementNamed(device, "ns:FirmwareList"), "ns:Firmware");
    std::string version, uri, checksum;
    // The installed version goes first and the offered one second; swapping them would turn the
    // test round. With 1.0.2 installed, an offered 1.0.2 is not newer and ends the parse here with
    // no offer.
    if (!GetChildElementStringValue(firmware, "ns:Version", &version) ||
        !IsNewerVersionString(text::utf8ToWide(firmwareVersion_).c_str(), text::utf8ToWide(version).c_str()))
        return true;
    // Both values are fetched into locals before a member is set, so an offer without a URI or
    // checksum leaves the parser as it was.
    if (!GetChildElementStringValue(firmware, "ns:DownloadURI", &uri) ||
        !GetChildElementStringValue(firmware, "ns:Checksum", &checksum))
        return true;
    downloadURL_ = uri;
    downloadFirmwareVersion_ = version;
    // The checksum arrives as text; if no number can be read from it, crc32_ keeps its initial 0.
    if (auto crc = ParseLeadingUnsigned(checksum))
        crc32_ = *crc;
    return true;
}

// Returns true when the exchange worked, whether or not there is an update. A caller tells the two
// apart by whether the out values were written, so they should be empty or zero beforehand, as the
// thread's fields are.
bool CheckFirmwareUpdateThread::checkForUpdate(const FirmwareInputs& inputs, std::string* outFirmwareVersion,
                                               std::string* outFirmwareDownloadUrl, std::uint32_t* outFirmwareCRC) {
    const std::string guid = GenerateGUID();
    const std::string message = FirmwareUpdateRequest(inputs.modelName, inputs.modelRevision, inputs.firmwareVersion,
                                                      inputs.firmwareCountryCode, inputs.firmwareLanguageCode, guid)
                                    .request();
    TeskLog(kTeskLogVerbose, "%@", message);
    // No time-out and no cancel question are given, so this call holds the thread until the
    // exchange ends by itself.
    auto answer = SendUpdateMessage(message, 0.0, {});
    if (!answer) {
        TeskLog(kTeskLogError, "checkForUpdateWithModelName : Failed to send the firmware update request.");
        return false;
    }
    FirmwareUpdateResponseParser parser(inputs.firmwareVersion, guid);
    TeskLog(kTeskLogVerbose, "%@", *answer);
    if (!parser.parseResponse(*answer)) {
        TeskLog(kTeskLogError, "checkForUpdateWithModelName : Failed to parser the firmware update response.");
        return false;
    }
    // An offer whose DownloadURI element is present but empty counts as no update.
    if (!parser.downloadURL() || parser.downloadURL()->empty())
        return true;
    TeskLog(kTeskLogInfo, "checkForUpdateWithModelName : Found a firmware update.");
    *outFirmwareVersion = parser.downloadFirmwareVersion().value_or("");
    *outFirmwareDownloadUrl = *parser.downloadURL();
    *outFirmwareCRC = parser.crc32();
    return true;
}

// After this, succeeded_ true with an empty updateDownloadURL_ means that the check worked and
// found nothing.
void CheckFirmwareUpdateThread::run() {
    TeskLog(kTeskLogInfo, "Checking for firmware updates...");
    succeeded_ = checkForUpdate(inputs_, &updateVersion_, &updateDownloadURL_, &updateCRC_);
}

// Each early return leaves succeeded_ false, so an address that does not parse and a failed query
// look the same to the caller. Success with an empty version means the router found nothing new.
void CheckKestrinFirmwareUpdateThread::run() {
    TeskLog(kTeskLogInfo, "Checking for kestrin firmware updates...");
    Zek::IPv4Address address;
    if (!address.Parse(routerIPAddress_.c_str()))
        return;
    Zek::Device device(address.GetAddress(), 80, kHnapAdminUserSetting, adminPassword_.c_str());
    std::wstring version;
    if (CheckForKestrinFirmware(device, &version) != 0)
        return;
    updateVersion_ = text::wideToUtf8(version);
    succeeded_ = true;
}

// The folder is removed and made again before the download starts, so images from earlier runs do
// not pile up. The order matters: clearing it later could delete the file just fetched.
void DownloadUpdateThread::run() {
    TeskLog(kTeskLogInfo, "_DownloadFile : Downloading update file from %@ to %@.", downloadURL_, destination_);
    mac::FileManager::removeItemAtPath(kFirmwareUpdateFolderPath);
    ensurePathExists(kFirmwareUpdateFolderPath);
    auto download = HTTPDownloadRequest::start(downloadURL_, destination_);
    if (!download->waitForCompletion())
        return;
    // A finished transfer is not enough: succeeded_ is set only when the file's CRC-32 equals the
    // one from the offer. The file is not removed on a mismatch, so check succeeded() before using
    // it.
    if (ComputeFileCRC32ForPath(destination_) == crc_) {
        succeeded_ = true;
        TeskLog(kTeskLogInfo, "_DownloadFile : Successfully downloaded update to %@.", destination_);
    } else {
        TeskLog(kTeskLogError, "_DownloadFile : crc check failed on downloaded file.");
    }
}
