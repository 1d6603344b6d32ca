#pragma once
// The software-update exchange with the maker's update service: the request for the product type of
// a router model, the answer's download URI and CRC-32, and one check.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class SoftwareUpdateRequest {
public:
    SoftwareUpdateRequest(std::int32_t lcid, const std::string& modelName);
    // The whole one-line SOAP message, built afresh at each call (stored overrides and the system
    // version are read then).
    std::string request() const;
    const std::string& installedSoftwareType() const { return installedSoftwareType_; }

private:
    std::int32_t lcid_;
    std::string installedSoftwareType_;
};

class SoftwareUpdateResponseParser {
public:
    // True when the text is well-formed XML, whether or not it offers an update.
    bool parseResponse(const std::string& text);
    const std::optional<std::string>& downloadURL() const { return downloadURL_; }
    std::uint32_t crc32() const { return crc32_; }

private:
    std::optional<std::string> downloadURL_;
    std::uint32_t crc32_ = 0;
};

// One exchange; true when the request was sent and the answer parsed. The out values are written only
// when an update is offered. A time-out of 0 or less leaves the request without one; the cancel
// question (may be empty) is asked after every 0.1 s slice.
bool CheckForSoftwareUpdate(std::int32_t lcid, const std::string& modelName, std::string* outDownloadURL,
                            std::uint32_t* outCRC, double timeoutSeconds, std::function<bool()> cancelQuestion);
