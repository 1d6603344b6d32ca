/*
 * Runs single HTTP requests against a local server with prepared replies and checks both ends:
 * what the delegate is told, in order, and what the server received. Most tests queue replies and
 * call run(), which waits until the delegate has got its data or an error. After a 401 the
 * connection uses the credentials set by the delegate and sends the request again, or ends with an
 * error. Two tests look at smaller pieces: the translation of stream errors, and the credential
 * object with its printed description.
 */
#include "platform/http/TeskHTTPDidezezion.h"

#include "mac/url/UrlTestSupport.h"
#include "platform/http/TeskHTTPCredential.h"
#include "support/AppLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using mac::UrlRequest;
using testsupport::CannedReply;
using urltest::bytes;
using urltest::serveUntil;

// Writes each callback down as a short string, so one comparison checks both kind and order. Only
// data and failure set ended; a response code or a request for credentials leaves the wait
// running.
class Recorder : public TeskHTTPDidezezionDelegate {
public:
    std::vector<std::string> calls;
    std::optional<mac::Data> data;
    mac::ErrorRef error;
    bool ended = false;
    std::function<void(TeskHTTPDidezezion&)> onCredentials;

    void TeskHTTPDidezezionReceivedResponseCode(TeskHTTPDidezezion&, int code, const mac::Value&) override {
        calls.push_back("code " + std::to_string(code));
    }
    void TeskHTTPDidezezionDownloadedData(TeskHTTPDidezezion&, const std::optional<mac::Data>& body) override {
        calls.push_back(body ? "data" : "data nil");
        data = body;
        ended = true;
    }
    // The error must not be null, as it is read before it is stored.
    void TeskHTTPDidezezionDidFailWithError(TeskHTTPDidezezion&, const mac::ErrorRef& e) override {
        calls.push_back("fail " + e->domain() + " " + std::to_string(e->code()));
        error = e;
        ended = true;
    }
    void TeskHTTPDidezezionRequiresAuthenticationForRealm(TeskHTTPDidezezion& connection,
                                                          const std::optional<std::string>& realm,
                                                          const std::string& url) override {
        calls.push_back("credentials " + realm.value_or("(none)") + " " + url);
        // Runs inside the callback, so the connection is resumed before this method returns. With
        // no function set nothing is resumed, which is how a delegate that gives nothing is
        // played.
        if (onCredentials)
            onCredentials(connection);
    }
    std::string text() const { return data ? std::string(data->begin(), data->end()) : std::string(); }
};

// Gives the user name and password, and resumes.
std::function<void(TeskHTTPDidezezion&)> answerWith(std::string user, std::string password) {
    // The strings are captured by value because the function is called long after answerWith() has
    // returned. Name and password are set before resuming, since the retry is built from them.
    return [user, password](TeskHTTPDidezezion& connection) {
        connection.setUserName(user);
        connection.setPassword(password);
        connection.resumeWithCredentials();
    };
}

CannedReply challenge(const std::string& value, const std::string& body = {}) {
    return CannedReply::make(401, body, "text/plain").withHeader("WWW-Authenticate", value);
}

class TeskHTTPDidezezionTest : public urltest::UrlLoadingTest {
protected:
    // Keeps the connection and the recorder as members, so a test can still query them after the
    // call; a second run replaces both. If the wait fails, that is recorded but the recorder is
    // returned all the same, so callers check error before using it.
    std::shared_ptr<Recorder> run(const UrlRequest& request,
                                  const std::shared_ptr<TeskHTTPCredential>& credential = nullptr,
                                  std::function<void(TeskHTTPDidezezion&)> onCredentials = {}) {
        auto recorder = std::make_shared<Recorder>();
        // Set before the connection is created, so that no challenge can arrive without its
        // answer.
        recorder->onCredentials = std::move(onCredentials);
        connection_ = TeskHTTPDidezezion::initWithRequest(request, credential, recorder);
        EXPECT_TRUE(serveUntil([&] { return recorder->ended; }));
        recorder_ = recorder;
        return recorder;
    }
    UrlRequest post(const std::string& path, const std::string& body = "payload") {
        UrlRequest request = UrlRequest::requestWithURL(server_.url(path));
        request.method = "POST";
        request.body = bytes(body);
        return request;
    }

    testsupport::AppLog log_;
    std::shared_ptr<TeskHTTPDidezezion> connection_;
    std::shared_ptr<Recorder> recorder_;
};

// The method is matched without regard to case and sent in capitals: "Post" arrives as POST with
// its body. A GET loses the body although the request has one, but keeps its Content-Type header.
TEST_F(TeskHTTPDidezezionTest, BodyGoesOnlyWithPost) {
    struct Case {
        const char* method;
        const char* sentMethod;
        const char* sentBody;
    };
    const Case cases[] = {{"POST", "POST", "payload"}, {"Post", "POST", "payload"}, {"GET", "GET", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        server_.enqueue(CannedReply::echoed());
        UrlRequest request = post("/echo");
        request.method = c.method;
        request.setValueForHTTPHeaderField("text/xml", "Content-Type");
        auto recorder = run(request);
        // The last entry follows what was recorded, so this line fixes the code and the number of
        // calls; the echoed text below decides about the body.
        EXPECT_EQ(recorder->calls, (std::vector<std::string>{"code 200", recorder->data ? "data" : "data nil"}));
        EXPECT_EQ(recorder->text(), c.sentBody);
        EXPECT_EQ(server_.requests().back().method, c.sentMethod);
        EXPECT_EQ(server_.requests().back().header("Content-Type"), "text/xml");
    }
    // The 7 bytes are the length of "payload" as echoed by the server.
    EXPECT_TRUE(log_.contains("[Verbose] => read 7 bytes from HTTP request"));
    EXPECT_TRUE(log_.contains("[Verbose] did end"));
}

// The delegate is still told that the download ended, but with no data object instead of an empty
// one.
TEST_F(TeskHTTPDidezezionTest, EmptyBodyIsDownloadedAsNil) {
    server_.enqueue(CannedReply::make(204));
    auto recorder = run(post("/"));
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"code 204", "data nil"}));
    EXPECT_EQ(connection_->availableData(), std::nullopt);
}

// The delegate hears of the 401 first, is then asked for the realm, and after it resumes gets the
// code and data of the second request. The challenge has no body, so the connection has to go on
// to the question without any data arriving.
TEST_F(TeskHTTPDidezezionTest, ChallengeWithAnEmptyBodyIsAnsweredAndTheRetryRunsToItsEnd) {
    server_.enqueue(challenge("Basic realm=\"Router\""));
    server_.enqueue(CannedReply::echoed());
    auto recorder = run(post("/hnap"), nullptr, answerWith("admin", "secret"));
    const std::string url = server_.url("/hnap");
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"code 401", "credentials Router " + url, "code 200", "data"}));
    EXPECT_EQ(recorder->text(), "payload");
    ASSERT_EQ(server_.requestCount(), 2u);
    EXPECT_FALSE(server_.requests()[0].hasHeader("Authorization"));
    EXPECT_EQ(server_.requests()[1].header("Authorization"), mac::basicAuthorizationValue("admin", "secret"));
    // The retry sends the whole body again, not just the headers.
    EXPECT_EQ(server_.requests()[1].body, "payload");

    // The answer given by the delegate stays on the connection as a credential, together with the
    // realm it was made for.
    std::shared_ptr<TeskHTTPCredential> credential = connection_->HTTPCredential();
    ASSERT_NE(credential, nullptr);
    EXPECT_EQ(credential->userName(), "admin");
    EXPECT_EQ(credential->password(), "secret");
    EXPECT_EQ(credential->HTTPAuthentication()->realm(), "Router");
}

// A credential passed in at the start is sent with the very first request, without waiting for a
// challenge. When it is refused, the delegate is asked, so there are two requests: one with "old"
// and one with "new".
TEST_F(TeskHTTPDidezezionTest, CredentialThatBroughtWrongPasswordIsDroppedAndTheDelegateAsked) {
    // Built by hand because a credential needs the authentication object that is made from a
    // challenge's header.
    auto challengeResponse =
        mac::HttpMessage::createResponse(401, "HTTP/1.1 401 Unauthorized", "HTTP/1.1", server_.url("/"),
                                         {{"WWW-Authenticate", "Basic realm=\"Router\""}});
    auto stale =
        std::make_shared<TeskHTTPCredential>(mac::HttpAuthentication::createFromResponse(*challengeResponse),
                                             mac::Value::dictionary({{mac::kHTTPAuthenticationUsername, "admin"},
                                                                     {mac::kHTTPAuthenticationPassword, "old"}}));
    server_.requireBasicAuth("Router", "admin", "new");
    // Stays queued while the old password is refused and is served once the right one arrives.
    server_.enqueue(CannedReply::make(200, "inside", "text/plain"));
    auto recorder = run(post("/"), stale, answerWith("admin", "new"));
    EXPECT_EQ(recorder->text(), "inside");
    ASSERT_EQ(server_.requestCount(), 2u);
    EXPECT_EQ(server_.requests()[0].header("Authorization"), mac::basicAuthorizationValue("admin", "old"));
    EXPECT_EQ(server_.requests()[1].header("Authorization"), mac::basicAuthorizationValue("admin", "new"));
}

// Each row sets up a server and a delegate that cannot succeed together, and gives the error code
// and the number of requests made before giving up. With wrong credentials that number is 3: one
// without credentials, one after the first answer and one after the second. Where no retry is
// possible, it is 1.
TEST_F(TeskHTTPDidezezionTest, ChallengesThatEndInFailure) {
    struct Case {
        const char* name;
        std::function<void(testsupport::CannedHttpServer&)> serve;
        std::function<void(TeskHTTPDidezezion&)> delegate;
        std::int64_t code;
        std::size_t requests;
    };
    const Case cases[] = {
        {"delegate gives nothing",
         [](testsupport::CannedHttpServer& s) { s.requireBasicAuth("Router", "admin", "secret"); }, nullptr,
         mac::kURLErrorUserCancelledAuthentication, 1},
        {"delegate resumes without a password",
         [](testsupport::CannedHttpServer& s) { s.requireBasicAuth("Router", "admin", "secret"); },
         [](TeskHTTPDidezezion& c) { c.resumeWithCredentials(); }, mac::kStreamErrorHTTPAuthenticationBadUserName, 3},
        // Refused, asked again, refused again: the request fails instead of asking for ever.
        {"wrong credentials each time",
         [](testsupport::CannedHttpServer& s) { s.requireBasicAuth("Router", "admin", "secret"); },
         answerWith("admin", "wrong"), mac::kStreamErrorHTTPAuthenticationBadPassword, 3},
        {"a scheme other than Basic",
         [](testsupport::CannedHttpServer& s) { s.setDefaultReply(challenge("Digest realm=\"x\", nonce=\"1\"")); },
         answerWith("admin", "secret"), mac::kStreamErrorHTTPAuthenticationTypeUnsupported, 1},
        {"no challenge at all", [](testsupport::CannedHttpServer& s) { s.setDefaultReply(CannedReply::make(401)); },
         answerWith("admin", "secret"), mac::kURLErrorUserAuthenticationRequired, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each row, so that the required login or default reply of one row does not
        // reach the next and the request count starts at zero.
        testsupport::CannedHttpServer server;
        c.serve(server);
        UrlRequest request = UrlRequest::requestWithURL(server.url("/p"));
        request.method = "POST";
        auto recorder = run(request, nullptr, c.delegate);
        // Fatal, because the following lines dereference the error; one missing error therefore
        // also ends the remaining rows.
        ASSERT_NE(recorder->error, nullptr);
        EXPECT_EQ(recorder->error->domain(), mac::kURLErrorDomain);
        EXPECT_EQ(recorder->error->code(), c.code);
        EXPECT_EQ(recorder->error->userInfo()[mac::kURLErrorFailingURLErrorKey].asString(), server.url("/p"));
        EXPECT_EQ(server.requestCount(), c.requests);
    }
}

TEST_F(TeskHTTPDidezezionTest, TransferFailuresReachTheDelegate) {
    // Nothing listens on an unused port, so the connection attempt is refused at once.
    UrlRequest refused = UrlRequest::requestWithURL(
        "http://127.0.0.1:" + std::to_string(testsupport::CannedHttpServer::unusedPort()) + "/");
    refused.method = "POST";
    auto recorder = run(refused);
    ASSERT_NE(recorder->error, nullptr);
    EXPECT_EQ(recorder->error->domain(), mac::kPOSIXErrorDomain);
    EXPECT_EQ(recorder->error->code(), ECONNREFUSED);
    // The number 111 is ECONNREFUSED on Linux. It is written out here because the log holds the
    // text of the error, while the check above uses the constant.
    EXPECT_TRUE(log_.contains("[Error] got error Error Domain=NSPOSIXErrorDomain Code=111"));

    // A destination off loopback fails as the stream opens.
    UrlRequest offLoopback = UrlRequest::requestWithURL("http://192.168.9.9/");
    offLoopback.method = "POST";
    recorder = run(offLoopback);
    ASSERT_NE(recorder->error, nullptr);
    EXPECT_EQ(recorder->error->domain(), mac::kPOSIXErrorDomain);
    EXPECT_EQ(recorder->error->code(), EHOSTUNREACH);
    // The failure comes before any part of the request is sent.
    EXPECT_EQ(connection_->bytesWritten(), 0u);
}

// POSIX and system status codes pass through under the matching error domain. In the HTTP domain a
// positive code keeps a domain of its own, -1 to -4 are translated to URL error codes such as
// -1011, and a code like -1002 is taken over as it is. An SSL error or a code of 0 gives no error
// object.
TEST(TeskHTTPDidezezionErrors, StreamErrorsBecomeErrorObjects) {
    struct Case {
        mac::StreamError stream;
        const char* domain; // null: no error object
        std::int64_t code;
    };
    const Case cases[] = {
        {{mac::kStreamErrorDomainPOSIX, 61}, mac::kPOSIXErrorDomain, 61},
        {{mac::kStreamErrorDomainMacOSStatus, -36}, mac::kOSStatusErrorDomain, -36},
        {{mac::kStreamErrorDomainHTTP, 5}, kTeskStreamErrorDomainHTTP, 5},
        {{mac::kStreamErrorDomainHTTP, -1}, mac::kURLErrorDomain, -1011},
        {{mac::kStreamErrorDomainHTTP, -2}, mac::kURLErrorDomain, -1007},
        {{mac::kStreamErrorDomainHTTP, -3}, mac::kURLErrorDomain, -1000},
        {{mac::kStreamErrorDomainHTTP, -4}, mac::kURLErrorDomain, -1005},
        {{mac::kStreamErrorDomainHTTP, -1002}, mac::kURLErrorDomain, -1002},
        {{mac::kStreamErrorDomainSSL, -9807}, nullptr, 0},
        {{mac::kStreamErrorDomainPOSIX, 0}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stream.domain) + "/" + std::to_string(c.stream.error));
        mac::ErrorRef error = TeskHTTPDidezezion::errorFromStreamError(c.stream);
        // Rows without a domain expect null, so they must skip the checks that dereference the
        // error.
        if (!c.domain) {
            EXPECT_EQ(error, nullptr);
            continue;
        }
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->domain(), c.domain);
        EXPECT_EQ(error->code(), c.code);
        // The plain conversion adds no details; the failing URL that the challenge test finds is
        // put in elsewhere.
        EXPECT_TRUE(error->userInfo().dictionaryValue().empty());
    }
}

// Covers the accessors on a connection that was never challenged, then the text and the copy of a
// credential. Before anything is set, the user name reads as absent rather than empty.
TEST_F(TeskHTTPDidezezionTest, CredentialsAccessorsAndDescriptions) {
    server_.enqueue(CannedReply::make(200, "x", "text/plain"));
    run(post("/"));
    EXPECT_EQ(connection_->HTTPCredential(), nullptr); // no authentication was asked for
    EXPECT_EQ(connection_->userName(), std::nullopt);
    // Setting no name is not the same as leaving it unset: it reads back as an empty string from
    // now on.
    connection_->setUserName(std::nullopt);
    connection_->setPassword("pw");
    EXPECT_EQ(connection_->userName(), "");
    EXPECT_EQ(connection_->password(), "pw");
    // Setting a name and password does not bring a domain with it.
    EXPECT_EQ(connection_->domain(), std::nullopt);

    auto response = mac::HttpMessage::createResponse(401, "HTTP/1.1 401 Unauthorized", "HTTP/1.1", server_.url("/"),
                                                     {{"WWW-Authenticate", "Basic realm=\"Router\""}});
    TeskHTTPCredential credential(mac::HttpAuthentication::createFromResponse(*response),
                                  mac::Value::dictionary({{mac::kHTTPAuthenticationUsername, "admin"},
                                                          {mac::kHTTPAuthenticationPassword, "hunter2-secret"}}));
    const std::string text = credential.description();
    // A result of 0 from rfind() with start position 0 means that the text begins with this
    // prefix.
    EXPECT_EQ(text.rfind("<TeskHTTPCredential:0x", 0), 0u) << text;
    EXPECT_NE(text.find("admin"), std::string::npos) << text;
    EXPECT_NE(text.find("Router"), std::string::npos) << text;
    // The description shows name and realm but must keep the password out, and even its key,
    // because such text can end up in a log.
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    EXPECT_EQ(text.find(mac::kHTTPAuthenticationPassword), std::string::npos) << text;
    auto copy = credential.copy();
    // The copy still holds the real password, so leaving it out concerns only the printed text.
    EXPECT_EQ(copy->password(), "hunter2-secret");
    EXPECT_EQ(copy->HTTPAuthentication(), credential.HTTPAuthentication());
}

} // namespace
