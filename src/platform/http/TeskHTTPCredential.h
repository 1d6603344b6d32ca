#pragma once
// An HTTP authentication kept together with its credentials, so that a later request to the same
// server can authenticate at once (TeskHTTPDidezezion::initWithRequest with a credential).

#include "mac/Value.h"
#include "mac/url/HttpMessage.h"

#include <memory>
#include <optional>
#include <string>

class TeskHTTPCredential {
public:
    // Keeps the authentication and a copy of the credentials dictionary (keys
    // mac::kHTTPAuthenticationUsername, ...Password, ...AccountDomain).
    TeskHTTPCredential(std::shared_ptr<mac::HttpAuthentication> authentication, const mac::Value& credentials);

    const std::shared_ptr<mac::HttpAuthentication>& HTTPAuthentication() const { return auth_; }
    const mac::Value& credentials() const { return credentials_; }
    std::optional<std::string> userName() const;
    std::optional<std::string> password() const;
    std::optional<std::string> domain() const;

    std::shared_ptr<TeskHTTPCredential> copy() const;
    // "<TeskHTTPCredential:0x...>(auth=..., credentials=...)": the credentials without the password.
    std::string description() const;

private:
    std::shared_ptr<mac::HttpAuthentication> auth_;
    mac::Value credentials_;
};
