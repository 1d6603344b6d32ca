#pragma once
// The firmware-update exchange with the maker's update service for a router model, its thread, the
// thread that asks a self-configuring (Kestrin) router itself for new firmware, and the thread that
// downloads a firmware image and checks its CRC-32.
#include "services/BackgroundThread.h"

#include <cstdint>
#include <optional>
#include <string>

class FirmwareUpdateRequest {
public:
    FirmwareUpdateRequest(std::string modelName, std::string modelRevision, std::string firmwareVersion,
                          std::string firmwareCountryCode, std::string firmwareLanguageCode, std::string guid);
    // The whole one-line SOAP message.
    std::string request() const;

private:
    std::string modelName_, modelRevision_, firmwareVersion_, firmwareCountryCode_, firmwareLanguageCode_, guid_;
};

class FirmwareUpdateResponseParser {
public:
    FirmwareUpdateResponseParser(std::string firmwareVersion, std::string guid)
        : firmwareVersion_(std::move(firmwareVersion)), guid_(std::move(guid)) {}
    // True when the text is well-formed XML. An offer counts only for the GUID sent, a newer version,
    // and with both a download URI and a checksum.
    bool parseResponse(const std::string& text);
    const std::optional<std::string>& downloadURL() const { return downloadURL_; }
    const std::optional<std::string>& downloadFirmwareVersion() const { return downloadFirmwareVersion_; }
    std::uint32_t crc32() const { return crc32_; }

private:
    const std::string firmwareVersion_;
    const std::string guid_;
    std::optional<std::string> downloadURL_;
    std::optional<std::string> downloadFirmwareVersion_;
    std::uint32_t crc32_ = 0;
};

struct FirmwareInputs {
    std::string modelName;
    std::string modelRevision;
    std::string firmwareVersion;
    std::string firmwareCountryCode;
    std::string firmwareLanguageCode;
};

class CheckFirmwareUpdateThread : public BackgroundThread {
public:
    explicit CheckFirmwareUpdateThread(FirmwareInputs inputs) : inputs_(std::move(inputs)) {}
    // One exchange; the out values are written only when an update is offered.
    static bool checkForUpdate(const FirmwareInputs& inputs, std::string* outFirmwareVersion,
                               std::string* outFirmwareDownloadUrl, std::uint32_t* outFirmwareCRC);
    const std::string& updateDownloadURL() const { return updateDownloadURL_; }
    const std::string& updateVersion() const { return updateVersion_; }
    std::uint32_t updateCRC() const { return updateCRC_; }
    bool succeeded() const { return succeeded_; }

protected:
    void run() override;

private:
    const FirmwareInputs inputs_;
    std::string updateDownloadURL_;
    std::string updateVersion_;
    std::uint32_t updateCRC_ = 0;
    bool succeeded_ = false;
};

// Asks the router at a dotted IPv4 address, over HNAP as its administrator, to look for new firmware.
class CheckKestrinFirmwareUpdateThread : public BackgroundThread {
public:
    CheckKestrinFirmwareUpdateThread(std::string adminPassword, std::string routerIPAddress)
        : adminPassword_(std::move(adminPassword)), routerIPAddress_(std::move(routerIPAddress)) {}
    // The new firmware version the router reported (empty when it found none).
    const std::string& updateVersion() const { return updateVersion_; }
    bool succeeded() const { return succeeded_; }

protected:
    void run() override;

private:
    const std::string adminPassword_;
    const std::string routerIPAddress_;
    std::string updateVersion_;
    bool succeeded_ = false;
};

class DownloadUpdateThread : public BackgroundThread {
public:
    DownloadUpdateThread(std::string downloadURL, std::uint32_t crc, std::string destination)
        : downloadURL_(std::move(downloadURL)), crc_(crc), destination_(std::move(destination)) {}
    bool succeeded() const { return succeeded_; }

protected:
    void run() override;

private:
    const std::string downloadURL_;
    const std::uint32_t crc_;
    const std::string destination_;
    bool succeeded_ = false;
};
