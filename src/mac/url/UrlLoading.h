#pragma once
// What the URL connection, the synchronous send and the download share: the protection space of a
// Basic challenge, the URL error of a failed transfer, and the platform's own answers for a load that
// has no delegate to decide (redirects followed, a challenge answered once from the credential
// storage).

#include "mac/Error.h"
#include "mac/url/HttpTransfer.h"
#include "mac/url/UrlCredential.h"

#include <optional>
#include <set>
#include <string>

namespace mac {

// The protection space a 401 response asks credentials for, when it offers Basic; none otherwise.
std::optional<UrlProtectionSpace> basicChallengeSpace(const HttpResponseHead& head);
// Whether the space is the one of that URL's scheme, host and port.
bool spaceServesURL(const UrlProtectionSpace& space, const std::string& url);
// The URL error of a failed transfer, with the failing URL in its user info.
ErrorRef urlError(std::int64_t code, const std::string& url, const std::string& description = {});
ErrorRef urlError(const HttpTransferError& error, const std::string& url);

class AutomaticLoadPolicy {
public:
    // The exchange to send instead of taking this response, or none.
    std::optional<HttpExchange> followUp(HttpTransfer& transfer, const HttpResponseHead& head);

private:
    std::set<UrlProtectionSpace> answered_;
};

} // namespace mac
