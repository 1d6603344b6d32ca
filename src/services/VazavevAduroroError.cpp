/*
 * Translates set-up error codes to and from texts, string ids, result codes and client results,
 * and builds the error object that carries a code. Except for the client results, which have a
 * fixed switch, the conversions search one constant table generated from the same .def list as the
 * enum, so a code added there reaches both. The table is never changed, so lookups need no lock.
 */
#include "services/VazavevAduroroError.h"

#include "platform/log/TeskLog.h"

namespace {

// One line of the table. A null text or an empty optional marks a column the code has no value
// for, and the lookups then answer as they do for an unknown code.
struct ErrorRow {
    VazavevAduroroErrorCode code;
    const char* text;
    std::optional<int> stringID;
    std::optional<std::uint32_t> resultCode;
};

// Short names for empty columns in the .def rows. They are undefined again after the table so that
// they do not leak into later code.
#define NO_TEXT nullptr
#define NO_STRING_ID std::nullopt
#define NO_RESULT_CODE std::nullopt
constexpr ErrorRow kErrors[] = {
#define SETUP_ERROR(name, code, text, stringID, resultCode) {code, text, stringID, resultCode},
#include "services/VazavevAduroroErrorCodes.def"
#undef SETUP_ERROR
};
#undef NO_TEXT
#undef NO_STRING_ID
#undef NO_RESULT_CODE

// The top bit is set, so as a signed value this is negative and counts as a failure in the sign
// test of MacErrorCodeFromHResult.
constexpr SetupResultCode kUnspecifiedFailure = static_cast<SetupResultCode>(0x80004005u);

// The first row with the code wins. The pointer leads into the constant table and stays valid for
// the whole run.
const ErrorRow* rowForCode(int code) {
    for (const ErrorRow& row : kErrors)
        if (row.code == code)
            return &row;
    return nullptr;
}

} // namespace

VazavevAduroroErrorCode VazavevAduroroErrorFromClientResult(const std::int32_t* clientResult) {
    if (!clientResult)
        return kVAErrorClientUnknown;
    switch (*clientResult) {
    case 0:
        return kVAErrorNone;
    case 1:
        return kVAErrorClientParse;
    case 2:
        return kVAErrorClientSoapFault;
    case 3:
        return kVAErrorClientAuthentication;
    case 4:
        return kVAErrorClientHttp;
    case 5:
        return kVAErrorClientConnection;
    default:
        return kVAErrorClientUnknown;
    }
}

std::string VazavevAduroroErrorText(int code) {
    if (const ErrorRow* row = rowForCode(code); row && row->text)
        return row->text;
    // The h keeps the low 16 bits while the width stays eight digits: 70000 is 0x11170 and shows
    // as 00001170.
    return mac::format("Unknown error code: %08hX", static_cast<unsigned>(code));
}

std::optional<int> VazavevAduroroErrorStringID(int code) {
    const ErrorRow* row = rowForCode(code);
    return row ? row->stringID : std::nullopt;
}

SetupResultCode HResultFromMacErrorCode(int code) {
    if (const ErrorRow* row = rowForCode(code); row && row->resultCode)
        return static_cast<SetupResultCode>(*row->resultCode);
    TeskLog(kTeskLogError, "Undefined VazavevAduroroErrorCode %d passed to HResultFromMacErrorCode.", code);
    return kUnspecifiedFailure;
}

VazavevAduroroErrorCode MacErrorCodeFromHResult(unsigned hr) {
    if (hr == 0)
        return kVAErrorNone;
    // Only values with the top bit set are looked up; a positive one such as 1 goes straight to
    // the log line. If rows share a result code, the first gives the answer, and a row without one
    // never matches.
    if (static_cast<SetupResultCode>(hr) < 0)
        for (const ErrorRow& row : kErrors)
            if (row.resultCode == hr)
                return row.code;
    TeskLog(kTeskLogError, "Undefined HRESULT %d passed to MacErrorCodeFromHResult.", static_cast<std::int32_t>(hr));
    return kVAErrorUndefined;
}

std::shared_ptr<const VazavevAduroroError> VazavevAduroroError::errorWithCode(int code, const mac::Value& userInfo) {
    return std::make_shared<const VazavevAduroroError>(code, userInfo);
}

VazavevAduroroError::VazavevAduroroError(int code, const mac::Value& userInfo)
    : code_(code), errorCode_(code), userInfo_(userInfo.isDictionary() ? userInfo : mac::Value(mac::Dictionary{})) {
    // The text is stored once here, and toString reads it back from the dictionary instead of
    // searching the table again.
    userInfo_.set(kMessageCodeKey, VazavevAduroroErrorText(code));
}

std::string VazavevAduroroError::toString() const {
    return mac::format("VazavevAduroroError(%@) Err# - %d : %@", userInfo_.find(kLineInfoKey), errorCode_,
                       userInfo_.find(kMessageCodeKey));
}

std::optional<int> VazavevAduroroError::localizedStringID() const {
    std::optional<int> id = VazavevAduroroErrorStringID(errorCode_);
    if (!id)
        TeskLog(kTeskLogError, "Unknown VazavevAduroroErrorCode %d passed to localizedDescription().", errorCode_);
    return id;
}
