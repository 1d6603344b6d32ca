#pragma once
// One request to the maker's cloud registration service: the platform's asynchronous URL connection,
// started on the calling thread's run loop, with its traffic logged and its events handed on to a
// delegate. The three subclasses write the service's three SOAP requests and, when their request ends,
// post their notification on the default notification centre (no object on success, the error on
// failure).
//
// The connection keeps the object alive until the load has finished, failed or been cancelled; the
// object lets the connection and the request go at that moment.

#include "mac/Error.h"
#include "mac/Value.h"
#include "mac/url/UrlConnection.h"
#include "mac/url/UrlRequest.h"

#include <memory>
#include <optional>
#include <string>

inline constexpr const char* kCreateZorvaStubUserNotification = "CreateZorvaStubUserNotification";
inline constexpr const char* kSetZorvaAttributesNotification = "SetZorvaAttributesNotification";
inline constexpr const char* kSetZorvaEmailNotification = "SetZorvaEmailNotification";

class OmbDidezezion : public mac::UrlConnectionDelegate, public std::enable_shared_from_this<OmbDidezezion> {
public:
    // Starts a connection for the request at once on the calling thread's run loop; none when the
    // platform refuses to make it. The delegate (may be none) hears every event of the connection.
    static std::shared_ptr<OmbDidezezion> connectionWithRequest(const mac::UrlRequest& request,
                                                                std::shared_ptr<mac::UrlConnectionDelegate> delegate);
    ~OmbDidezezion() override;
    OmbDidezezion(const OmbDidezezion&) = delete;
    OmbDidezezion& operator=(const OmbDidezezion&) = delete;

    // Cancels the connection and lets it and the request go; no event follows.
    void cancel();
    // The connection is still held: the request has not ended.
    bool isLoading() const { return m_connection != nullptr; }

    // A POST of the body to the URL for the service's method: the cache is ignored and the one header
    // field set is "SOAPAction", the quoted namespace, "/" and the method.
    static mac::UrlRequest registrationRequest(const std::string& url, const std::string& method,
                                               const std::string& body);
    // The request's text as the log shows it: the value of "clientTypeCode" left out.
    static std::string loggedBody(const std::string& body);

    std::optional<mac::UrlRequest> connectionWillSendRequest(mac::UrlConnection& connection,
                                                             const mac::UrlRequest& request,
                                                             const mac::UrlResponse* redirectResponse) override;
    void connectionDidReceiveResponse(mac::UrlConnection& connection, const mac::UrlResponse& response) override;
    void connectionDidReceiveData(mac::UrlConnection& connection, const mac::Data& data) override;
    bool respondsToDidReceiveAuthenticationChallenge() const override;
    void connectionDidReceiveAuthenticationChallenge(mac::UrlConnection& connection,
                                                     const mac::UrlAuthenticationChallengeRef& challenge) override;
    void connectionDidCancelAuthenticationChallenge(mac::UrlConnection& connection,
                                                    const mac::UrlAuthenticationChallengeRef& challenge) override;
    std::optional<mac::CachedUrlResponse>
    connectionWillCacheResponse(mac::UrlConnection& connection, const mac::CachedUrlResponse& cachedResponse) override;
    void connectionDidFailWithError(mac::UrlConnection& connection, const mac::ErrorRef& error) override;
    void connectionDidFinishLoading(mac::UrlConnection& connection) override;

protected:
    OmbDidezezion(mac::UrlRequest request, std::shared_ptr<mac::UrlConnectionDelegate> delegate);
    // Makes the platform connection for the object; the object when it was made, else none.
    template <class T> static std::shared_ptr<T> started(std::shared_ptr<T> object) {
        return object && object->start() ? object : nullptr;
    }

private:
    bool start();
    void release();

    std::shared_ptr<mac::UrlConnection> m_connection;
    std::optional<mac::UrlRequest> m_request;
    std::shared_ptr<mac::UrlConnectionDelegate> m_delegate;
};

// Makes the stub user named by the e-mail address.
class Omb_CreateZorvaStubUserDidezezion : public OmbDidezezion {
public:
    static std::shared_ptr<Omb_CreateZorvaStubUserDidezezion>
    connectionWithURL(const std::string& url, const std::string& email,
                      std::shared_ptr<mac::UrlConnectionDelegate> delegate);
    static std::string CreateZorvaStubUserRequest(const std::string& email);

    void connectionDidFailWithError(mac::UrlConnection& connection, const mac::ErrorRef& error) override;
    void connectionDidFinishLoading(mac::UrlConnection& connection) override;

private:
    using OmbDidezezion::OmbDidezezion;
};

// Stores attributes of the user: a dictionary whose "string", "number" and "date" entries each map
// attribute names to value texts (a missing group, or one that is no dictionary, is sent empty).
class Omb_SetZorvaAttributesDidezezion : public OmbDidezezion {
public:
    static std::shared_ptr<Omb_SetZorvaAttributesDidezezion>
    connectionWithURL(const std::string& url, const std::string& email, const mac::Value& attributes,
                      std::shared_ptr<mac::UrlConnectionDelegate> delegate);
    // The serial number, the language, the creation time and the zone's offset as the sequence sends them.
    static std::shared_ptr<Omb_SetZorvaAttributesDidezezion>
    connectionWithURL(const std::string& url, const std::string& email, int locale, const std::string& serial,
                      const std::string& userCreatedTime, int timezoneOffset,
                      std::shared_ptr<mac::UrlConnectionDelegate> delegate);
    static mac::Value attributesFor(int locale, const std::string& serial, const std::string& userCreatedTime,
                                    int timezoneOffset);
    static std::string SetZorvaAttributesRequest(const std::string& email, const mac::Value& attributes);

    void connectionDidFailWithError(mac::UrlConnection& connection, const mac::ErrorRef& error) override;
    void connectionDidFinishLoading(mac::UrlConnection& connection) override;

private:
    using OmbDidezezion::OmbDidezezion;
};

// Switches on e-mail notification for the marketing topic.
class Omb_SetZorvaEmailDidezezion : public OmbDidezezion {
public:
    static std::shared_ptr<Omb_SetZorvaEmailDidezezion>
    connectionWithURL(const std::string& url, const std::string& email,
                      std::shared_ptr<mac::UrlConnectionDelegate> delegate);
    static std::string SetZorvaEmailRequest(const std::string& email);

    void connectionDidFailWithError(mac::UrlConnection& connection, const mac::ErrorRef& error) override;
    void connectionDidFinishLoading(mac::UrlConnection& connection) override;

private:
    using OmbDidezezion::OmbDidezezion;
};
