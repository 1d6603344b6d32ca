/*
 * Decides how a load without a delegate answers a response, and builds the errors that loads
 * report. AutomaticLoadPolicy::followUp() tries a redirect first, then a Basic challenge, whose
 * protection space comes from basicChallengeSpace() and whose credential comes from the shared
 * storage. The set of answered spaces lasts as long as the policy object, so one policy should
 * serve one load.
 */
#include "mac/url/UrlLoading.h"

#include "mac/url/HttpMessage.h"

namespace mac {

std::optional<UrlProtectionSpace> basicChallengeSpace(const HttpResponseHead& head) {
    if (head.statusCode != 401)
        return std::nullopt;
    std::shared_ptr<HttpMessage> response =
        HttpMessage::createResponse(head.statusCode, head.statusLine, head.httpVersion, head.url, head.headers);
    std::shared_ptr<HttpAuthentication> authentication = HttpAuthentication::createFromResponse(*response);
    std::optional<UrlOrigin> origin = UrlOrigin::of(head.url);
    // A 401 without a usable challenge, or from a URL without an origin, gives no space, and the
    // caller then takes the response as it is.
    if (!authentication || !authentication->isValid() || !origin)
        return std::nullopt;
    return UrlProtectionSpace(origin->host, origin->port, origin->scheme, authentication->realm(),
                              kURLAuthenticationMethodHTTPBasic);
}

bool spaceServesURL(const UrlProtectionSpace& space, const std::string& url) {
    std::optional<UrlOrigin> origin = UrlOrigin::of(url);
    return origin && origin->scheme == space.protocol() && origin->host == space.host() && origin->port == space.port();
}

ErrorRef urlError(std::int64_t code, const std::string& url, const std::string& description) {
    Value userInfo(Dictionary{});
    userInfo.set(kURLErrorFailingURLErrorKey, url);
    userInfo.set(kURLErrorFailingURLStringErrorKey, url);
    // An empty description leaves the key out instead of storing an empty text.
    if (!description.empty())
        userInfo.set(kLocalizedDescriptionKey, description);
    return Error::make(kURLErrorDomain, code, std::move(userInfo));
}

ErrorRef urlError(const HttpTransferError& error, const std::string& url) {
    return urlError(urlErrorCode(error.kind), url, failureText(error.kind));
}

std::optional<HttpExchange> AutomaticLoadPolicy::followUp(HttpTransfer& transfer, const HttpResponseHead& head) {
    if (std::optional<std::string> target = redirectTarget(head))
        return redirectedExchange(transfer.currentExchange(), head, *target);
    std::optional<UrlProtectionSpace> space = basicChallengeSpace(head);
    // A second 401 for the same space means the stored credential was refused; returning none ends
    // the exchange there instead of sending it again without end.
    if (!space || answered_.count(*space))
        return std::nullopt;
    std::optional<UrlCredential> credential =
        UrlCredentialStorage::sharedCredentialStorage().defaultCredentialForProtectionSpace(*space);
    if (!credential)
        return std::nullopt;
    // Recorded only once a credential was found, just before the retry that uses it.
    answered_.insert(*space);
    HttpExchange retry = transfer.currentExchange();
    // Replaces an Authorization field the request already carried, so the retry holds exactly one.
    setHeaderValue(retry.headers, "Authorization", basicAuthorizationValue(credential->user(), credential->password()));
    return retry;
}

} // namespace mac
