#pragma once
// The set-up error codes that every step of the set-up worker answers (0 is success), their English
// texts and the string ids of their localized texts, the conversions to and from the shared set-up
// logic's SetupResultCode and from an HNAP client result, and the error object that carries a code
// to the pages.

#include "mac/Value.h"
#include "platform/shims/SetupShims.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

using VazavevAduroroErrorCode = std::int32_t;

enum : VazavevAduroroErrorCode {
#define SETUP_ERROR(name, code, text, stringID, resultCode) name = code,
#include "services/VazavevAduroroErrorCodes.def"
#undef SETUP_ERROR
};

// 0 for 0, 3001-3005 for the client results 1-5, 3006 for anything else (also for the kit's 0x8000,
// an exchange whose method Result was neither OK nor REBOOT, and for a missing status).
VazavevAduroroErrorCode VazavevAduroroErrorFromClientResult(const std::int32_t* clientResult);

// The code's English text, or "Unknown error code: %08hX" with the code as a 16-bit value.
std::string VazavevAduroroErrorText(int code);

// The code's string id; none for a code without a localized text (nothing is logged).
std::optional<int> VazavevAduroroErrorStringID(int code);

// The SetupResultCode of a code; an unknown one is logged and gives 0x80004005.
SetupResultCode HResultFromMacErrorCode(int code);

// The code of a SetupResultCode (0x82BD0104 gives 2003); anything unknown is logged and gives 0x7FFF.
VazavevAduroroErrorCode MacErrorCodeFromHResult(unsigned hr);

// The error object (an NSError of the domain "Ravozuz Rurarud"): immutable once made; shared by
// reference.
class VazavevAduroroError {
public:
    static constexpr const char* kDomain = "Ravozuz Rurarud";
    static constexpr const char* kMessageCodeKey = "HSC_MessageCode";
    static constexpr const char* kLineInfoKey = "HSC_LineInfo";
    // What the step that failed found, in words (the expected and the actual model, ...), when it said.
    static constexpr const char* kDetailKey = "HSC_Detail";
    // What the run's end left of the router ("unchanged", "restored", "not restored"), when the worker said.
    static constexpr const char* kRouterKey = "HSC_Router";

    static std::shared_ptr<const VazavevAduroroError> errorWithCode(int code, const mac::Value& userInfo = {});

    // The user info is copied (anything but a dictionary counts as none) and "HSC_MessageCode" is set
    // to the code's text, replacing what the caller put there.
    VazavevAduroroError(int code, const mac::Value& userInfo);

    const std::string& domain() const { return domain_; }
    std::int64_t code() const { return code_; }
    VazavevAduroroErrorCode errorCode() const { return errorCode_; }
    const mac::Value& userInfo() const { return userInfo_; }

    // "VazavevAduroroError(<line info>) Err# - <code> : <text>".
    std::string toString() const;

    // The string id of the localized text; a code without one is logged and gives none.
    std::optional<int> localizedStringID() const;

    // The loader's localizedStringForID: of the code's string id; none for a code without one.
    template <typename ResourceLoader> std::optional<std::string> localizedDescription(ResourceLoader& loader) const {
        std::optional<int> id = localizedStringID();
        if (!id)
            return std::nullopt;
        return loader.localizedStringForID(*id);
    }

private:
    std::string domain_ = kDomain;
    std::int64_t code_;
    VazavevAduroroErrorCode errorCode_;
    mac::Value userInfo_;
};
