/*
 * Pairs an authentication object with the dictionary of values that answers it. The accessors look
 * their values up in that dictionary and give none for a missing key or a value that is not a
 * string.
 */
#include "platform/http/TeskHTTPCredential.h"

#include "mac/Format.h"

namespace {

std::optional<std::string> textOf(const mac::Value& credentials, const char* key) {
    const mac::Value* value = credentials.find(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->string();
}

} // namespace

TeskHTTPCredential::TeskHTTPCredential(std::shared_ptr<mac::HttpAuthentication> authentication,
                                       const mac::Value& credentials)
    : auth_(std::move(authentication)),
      credentials_(credentials.isDictionary() ? credentials : mac::Value(mac::Dictionary{})) {}

std::optional<std::string> TeskHTTPCredential::userName() const {
    return textOf(credentials_, mac::kHTTPAuthenticationUsername);
}

std::optional<std::string> TeskHTTPCredential::password() const {
    return textOf(credentials_, mac::kHTTPAuthenticationPassword);
}

std::optional<std::string> TeskHTTPCredential::domain() const {
    return textOf(credentials_, mac::kHTTPAuthenticationAccountDomain);
}

// The copy shares the authentication object with this one, so a change in that object's state
// shows in both.
std::shared_ptr<TeskHTTPCredential> TeskHTTPCredential::copy() const {
    return std::make_shared<TeskHTTPCredential>(auth_, credentials_);
}

std::string TeskHTTPCredential::description() const {
    mac::Value shown = credentials_;
    // The password must go before the text is formatted, as descriptions tend to end up in logs.
    shown.erase(mac::kHTTPAuthenticationPassword);
    const mac::Value authentication(auth_ ? auth_->description() : std::string("(null)"));
    return mac::format("<%@:%p>(auth=%@, credentials=%@)", mac::Value("TeskHTTPCredential"),
                       static_cast<const void*>(this), authentication, shown);
}
