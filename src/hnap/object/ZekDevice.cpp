/*
 * Holds a router endpoint's URL and credentials as UTF-8 text and runs the shared body of the HNAP
 * calls. The constructors and setters turn null narrow text into empty text, and the wide variants
 * convert through Utf8OrNone first. Perform lends the stored text to an attempt, holds the
 * process-wide call lock across the exchange and its possible retry, then folds the client result
 * and the method's Result into one return code.
 */
#include "hnap/object/ZekDevice.h"

#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/object/ZekCallLock.h"
#include "hnap/object/ZekStruct.h"

#include <cstdio>

namespace Zek {

namespace {

std::string textOrEmpty(const char* text) {
    return text ? std::string(text) : std::string();
}

} // namespace

std::string DeviceBase::MakeURL(unsigned long address, uint16_t port) {
    char portText[8] = "";
    if (port != 80 && port != 443)
        std::snprintf(portText, sizeof portText, ":%u", static_cast<unsigned>(port));
    char url[64];
    std::snprintf(url, sizeof url, "http%s://%u.%u.%u.%u%s/HNAP1/", port == 443 ? "s" : "",
                  static_cast<unsigned>(address & 0xFF), static_cast<unsigned>((address >> 8) & 0xFF),
                  static_cast<unsigned>((address >> 16) & 0xFF), static_cast<unsigned>((address >> 24) & 0xFF),
                  portText);
    return url;
}

DeviceBase::DeviceBase(unsigned long address, uint16_t port, const char* userName, const char* password)
    : url_(MakeURL(address, port)), userName_(textOrEmpty(userName)), password_(textOrEmpty(password)) {}

DeviceBase::DeviceBase(const char* url, const char* userName, const char* password)
    : url_(textOrEmpty(url)), userName_(textOrEmpty(userName)), password_(textOrEmpty(password)) {}

void DeviceBase::SetURL(const char* url) {
    url_ = textOrEmpty(url);
}
void DeviceBase::SetUserName(const char* userName) {
    userName_ = textOrEmpty(userName);
}
void DeviceBase::SetPassword(const char* password) {
    password_ = textOrEmpty(password);
}

Device::Device(unsigned long address, uint16_t port, const wchar_t* userName, const wchar_t* password)
    : DeviceBase(address, port, Utf8OrNone(userName).value_or("").c_str(), Utf8OrNone(password).value_or("").c_str()) {}

Device::Device(const wchar_t* url, const wchar_t* userName, const wchar_t* password)
    : DeviceBase(Utf8OrNone(url).value_or("").c_str(), Utf8OrNone(userName).value_or("").c_str(),
                 Utf8OrNone(password).value_or("").c_str()) {}

// Null or unconvertible text leaves the old URL in place, unlike SetURL, where null empties it.
void Device::SetURLW(const wchar_t* url) {
    if (const std::optional<std::string> utf8 = Utf8OrNone(url))
        url_ = *utf8;
}

// Utf8OrNone gives none both for null and for bad text, so null is tested first: it clears the
// name, while bad text keeps the old one.
void Device::SetUserNameW(const wchar_t* userName) {
    if (!userName)
        userName_.clear();
    else if (const std::optional<std::string> utf8 = Utf8OrNone(userName))
        userName_ = *utf8;
}

// Null and unconvertible text both empty the password; the previous one is never kept.
void Device::SetPasswordW(const wchar_t* password) {
    password_ = Utf8OrNone(password).value_or(std::string());
}

int32_t Device::Perform(const char* method, Zek_Struct* responseNode, int32_t* result, const Attempt& attempt) const {
    // The context only borrows the members' buffers, so the device's texts must not change until
    // the call is over.
    const Zek_CallContext context{url_.c_str(), userName_.c_str(), password_.c_str()};
    const Zek_Element responseElement = responseNode ? responseNode->element : Zek_NoElement;
    AcquireCallLock();
    int32_t methodResult = Zek_Result_ERROR;
    Zek_Log(Zek_LogInfo, "Sending HNAP call %s\n", method);
    int32_t clientResult = attempt(&context, &methodResult);
    if (clientResult == Zek_Client_ConnectionError) {
        // Sleeps with the lock still held, so no other call can slip in between the two attempts.
        WaitMilliseconds(RetryWaitMilliseconds, false);
        // What a first answer cut off mid-way left in the response would otherwise stand before the
        // second answer's members, and a member that may occur once would then fail validation.
        if (responseNode) {
            Zek_Struct_Clear(responseNode);
            responseNode->element = responseElement;
        }
        // Back to ERROR, so a Result from the first attempt cannot pass for the second's.
        methodResult = Zek_Result_ERROR;
        Zek_Log(Zek_LogInfo, "Re-Sending HNAP call %s\n", method);
        clientResult = attempt(&context, &methodResult);
        if (clientResult == Zek_Client_OK)
            Zek_Log(Zek_LogInfo, "HNAP RECOVERY SUCCEEDED!\n");
    }
    ReleaseCallLock();
    if (result)
        *result = methodResult;
    // A failed exchange takes precedence over the Result, which the caller has already received
    // through the out-parameter.
    if (clientResult != Zek_Client_OK)
        return clientResult;
    return methodResult == Zek_Result_OK || methodResult == Zek_Result_REBOOT ? 0 : CallResultNotOK;
}

} // namespace Zek
