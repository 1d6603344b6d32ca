#pragma once
// The platform's status codes (OSStatus) that the stand-ins answer with, and the error object that
// carries one (NSError of the OSStatus domain, without user info).

#include <cstdint>
#include <string>

namespace mac {

using OSStatus = std::int32_t;

inline constexpr OSStatus kNoErr = 0;
inline constexpr OSStatus kIoErr = -36;              // the file system failed to do it
inline constexpr OSStatus kBadNameErr = -37;         // not a usable file name
inline constexpr OSStatus kFileNotFoundErr = -43;    // no such item
inline constexpr OSStatus kDuplicateNameErr = -48;   // an item of that name exists
inline constexpr OSStatus kParamErr = -50;           // a parameter the call cannot take
inline constexpr OSStatus kDirNotFoundErr = -120;    // no such folder
inline constexpr OSStatus kResFileNotOpenErr = -193; // the resource fork cannot be opened
inline constexpr OSStatus kResAddErr = -194;         // the resource cannot be added
inline constexpr OSStatus kNoServerErr = -5016;      // no such server, or not for that scheme
inline constexpr OSStatus kUserNotAuthErr = -5023;   // the server does not know the user or password

inline constexpr const char* kOSStatusErrorDomain = "NSOSStatusErrorDomain";

struct StatusError {
    std::string domain;
    std::int64_t code = 0;
    bool operator==(const StatusError&) const = default;
};

} // namespace mac
