#pragma once
// One HNAP endpoint (the router's HNAP URL, a user name and a password) and one call operation per
// HNAP method. Each operation takes the call lock, keeps calls 100 ms apart, runs the method's
// exchange, retries once after 5 s when the router could not be reached, and returns:
//   0       the exchange succeeded and the Result is OK or REBOOT,
//   0x8000  the exchange succeeded with another Result (also: a request that failed validation),
//   1-5     the client result of the exchange (Zek_ClientResult).
// The Result itself goes to the optional out-parameter; callers read it for REBOOT.

#include "hnap/ZekClassesFwd.gen.h"
#include "hnap/exchange/ZekSoapExchange.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Zek {

inline constexpr int32_t CallResultNotOK = 0x8000;
inline constexpr uint32_t RetryWaitMilliseconds = 5000;

class DeviceBase {
public:
    // The URL "http[s]://a.b.c.d[:port]/HNAP1/" of an address whose lowest byte is the first octet;
    // port 443 means https, 80 and 443 are not written. Null user name or password: empty text.
    DeviceBase(unsigned long address, uint16_t port, const char* userName, const char* password);
    DeviceBase(const char* url, const char* userName, const char* password);
    virtual ~DeviceBase() = default;

    void SetURL(const char* url);
    void SetUserName(const char* userName);
    void SetPassword(const char* password);
    const char* GetURL() const { return url_.c_str(); }
    const char* GetUserName() const { return userName_.c_str(); }
    const char* GetPassword() const { return password_.c_str(); }

    static std::string MakeURL(unsigned long address, uint16_t port);

protected:
    std::string url_;
    std::string userName_;
    std::string password_;
};

class Device : public DeviceBase {
public:
    Device(unsigned long address, uint16_t port, const char* userName, const char* password)
        : DeviceBase(address, port, userName, password) {}
    Device(const char* url, const char* userName, const char* password) : DeviceBase(url, userName, password) {}
    Device(unsigned long address, uint16_t port, const wchar_t* userName, const wchar_t* password);
    Device(const wchar_t* url, const wchar_t* userName, const wchar_t* password);
    ~Device() override = default;

    void SetURLW(const wchar_t* url);
    void SetUserNameW(const wchar_t* userName);
    void SetPasswordW(const wchar_t* password);

    // The call operations, one per method, in the order of the method table.
#include "hnap/ZekDeviceCalls.gen.inc"

private:
    // One attempt of a method's exchange, given the call's context and the Result to fill.
    using Attempt = std::function<int32_t(const Zek_CallContext*, int32_t*)>;
    // The common body of every call operation. responseNode (may be null) is emptied before a retry.
    int32_t Perform(const char* method, Zek_Struct* responseNode, int32_t* result, const Attempt& attempt) const;
};

} // namespace Zek
