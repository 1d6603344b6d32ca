/*
 * Runs UrlConnection against a scripted local HTTP server: replies are queued first, a request is
 * started with a delegate that records its callbacks, and the test then compares the callback
 * order, the errors and the requests the server saw. load() makes a plain delegate and waits for
 * the end, while start() takes a delegate set up beforehand and leaves the waiting to the test.
 * The cases cover plain answers, failures, redirects, authentication, cancelling and the blocking
 * call. Credential storage and the endpoint map are shared state that some tests fill before they
 * send.
 */
#include "mac/url/UrlConnection.h"

#include "mac/WorldState.h"
#include "mac/url/HttpMessage.h"
#include "mac/url/UrlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using mac::UrlConnection;
using mac::UrlRequest;
using testsupport::CannedReply;
using urltest::bytes;
using urltest::RecordingDelegate;
using urltest::serveUntil;

class UrlConnectionTest : public urltest::UrlLoadingTest {
protected:
    // Comes back once the delegate has ended or the wait has given up. The checks are EXPECT
    // because gtest's ASSERT macros need a void function, so after a failed wait the caller still
    // goes on, with a delegate whose response may be empty.
    std::shared_ptr<RecordingDelegate> load(UrlRequest request) {
        auto delegate = std::make_shared<RecordingDelegate>();
        connection_ = UrlConnection::connectionWithRequest(request, delegate);
        EXPECT_NE(connection_, nullptr);
        EXPECT_TRUE(serveUntil([&] { return delegate->ended(); }));
        return delegate;
    }
    // Returns without waiting, so a test can act while the request is under way. The delegate is
    // passed in because flags such as refuseRedirects and takesChallenges must be set before the
    // first callback.
    std::shared_ptr<RecordingDelegate> start(UrlRequest request, std::shared_ptr<RecordingDelegate> delegate) {
        connection_ = UrlConnection::connectionWithRequest(request, delegate);
        return delegate;
    }

    // Keeps the latest connection reachable after load() or start() returns, which the cancel test
    // needs. A further start replaces it, so loops hold one connection at a time.
    std::shared_ptr<UrlConnection> connection_;
};

TEST_F(UrlConnectionTest, GetDeliversResponseBodyAndEndOnTheStartingThread) {
    server_.enqueue(CannedReply::make(200, "hello world", "text/plain").withHeader("X-Kind", "greeting"));
    auto delegate = load(UrlRequest::requestWithURL(server_.url("/page?x=1")));
    // The whole list is compared, so an extra, missing or misplaced callback fails as well.
    // willSend is asked for the first request too, not just for redirects.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willSend", "response 200", "data", "finish"}));
    EXPECT_EQ(delegate->text(), "hello world");
    ASSERT_TRUE(delegate->response);
    EXPECT_EQ(delegate->response->url, server_.url("/page?x=1"));
    EXPECT_EQ(delegate->response->allHeaderFields()["X-Kind"].asString(), "greeting");
    EXPECT_EQ(delegate->response->expectedContentLength(), 11);
    ASSERT_EQ(server_.requestCount(), 1u);
    EXPECT_EQ(server_.requests()[0].method, "GET");
    EXPECT_EQ(server_.requests()[0].target, "/page?x=1");
    EXPECT_EQ(elapsed(), 0u); // the answer came while the clock stood still
}

TEST_F(UrlConnectionTest, PostSendsBodyAndHeaders) {
    // The echo reply sends the request's body back and names its method in X-Echo-Method, so the
    // test sees both what was sent and what came back.
    server_.enqueue(CannedReply::echoed());
    UrlRequest request = UrlRequest::requestWithURL(server_.url("/echo"));
    request.method = "POST";
    request.body = bytes("<a>1</a>");
    request.setValueForHTTPHeaderField("text/xml", "Content-Type");
    request.setValueForHTTPHeaderField("yes", "X-Test");
    auto delegate = load(request);
    EXPECT_EQ(delegate->text(), "<a>1</a>");
    EXPECT_EQ(delegate->response->allHeaderFields()["X-Echo-Method"].asString(), "POST");
    EXPECT_EQ(server_.requests()[0].header("X-Test"), "yes");
    EXPECT_EQ(server_.requests()[0].header("Content-Type"), "text/xml");
}

TEST_F(UrlConnectionTest, ErrorStatusIsAnAnswerNotAFailure) {
    server_.enqueue(CannedReply::make(500, "broken", "text/plain"));
    auto delegate = load(UrlRequest::requestWithURL(server_.url("/")));
    // A 500 takes the same finish path as a 200, with its body delivered. Callers have to look at
    // statusCode to tell them apart.
    EXPECT_TRUE(delegate->finished);
    EXPECT_EQ(delegate->response->statusCode, 500);
    EXPECT_EQ(delegate->text(), "broken");
}

TEST_F(UrlConnectionTest, FailuresBeforeAnyAnswer) {
    struct Case {
        std::string url;
        std::int64_t code;
    };
    // None of these reach server_. Even text that cannot be parsed as a URL yields a connection
    // and a failure callback, which load() depends on.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(testsupport::CannedHttpServer::unusedPort()) + "/",
         mac::kURLErrorCannotConnectToHost},
        {"http://10.20.30.40/", mac::kURLErrorCannotConnectToHost}, // off loopback: refused by the gate
        {"ftp://127.0.0.1/file", mac::kURLErrorUnsupportedURL},
        {"not a url", mac::kURLErrorBadURL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto delegate = load(UrlRequest::requestWithURL(c.url));
        ASSERT_TRUE(delegate->failed);
        EXPECT_EQ(delegate->error->domain(), mac::kURLErrorDomain);
        EXPECT_EQ(delegate->error->code(), c.code);
        // The failing URL is reported exactly as it was given, including "not a url".
        EXPECT_EQ(delegate->error->userInfo()[mac::kURLErrorFailingURLErrorKey].asString(), c.url);
    }
    // A default-constructed request gives no connection at all. No callback would follow, so this
    // check cannot go through load().
    EXPECT_EQ(UrlConnection::connectionWithRequest(UrlRequest{}, std::make_shared<RecordingDelegate>()), nullptr);
}

TEST_F(UrlConnectionTest, RedirectsAskTheDelegateAndFollowThePlatformsMethodRules) {
    struct Case {
        int status;
        std::string method; // of the redirected request
        bool keepsBody;
    };
    // After a POST, 301, 302 and 303 turn the next request into a GET without a body, while 307
    // and 308 repeat the method and the body.
    const Case cases[] = {
        {301, "GET", false}, {302, "GET", false}, {303, "GET", false}, {307, "POST", true}, {308, "POST", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // A server for each case keeps requestCount() and requests()[1] free of traffic from the
        // case before.
        testsupport::CannedHttpServer server;
        server.enqueue(CannedReply::redirect(c.status, "/moved/here", "see there"));
        server.enqueue(CannedReply::echoed());
        UrlRequest request = UrlRequest::requestWithURL(server.url("/old"));
        request.method = "POST";
        request.body = bytes("payload");
        auto delegate = load(request);
        ASSERT_TRUE(delegate->finished);
        ASSERT_EQ(delegate->redirects.size(), 1u);
        EXPECT_EQ(delegate->redirects[0].statusCode, c.status);
        // The reply gives only the path "/moved/here". It is resolved against the old URL before
        // the delegate is asked, so the proposed request already holds a full URL.
        EXPECT_EQ(delegate->proposed[0].url, server.url("/moved/here"));
        EXPECT_EQ(delegate->proposed[0].method, c.method);
        ASSERT_EQ(server.requestCount(), 2u);
        EXPECT_EQ(server.requests()[1].method, c.method);
        EXPECT_EQ(server.requests()[1].target, "/moved/here");
        // For example, 303 must arrive as a GET with an empty body, and 307 as a POST with
        // "payload".
        EXPECT_EQ(server.requests()[1].body, c.keepsBody ? "payload" : "");
    }
}

TEST_F(UrlConnectionTest, RefusedRedirectEndsWithTheRedirectResponse) {
    server_.enqueue(CannedReply::redirect(302, "http://127.0.0.1:1/elsewhere", "moved away"));
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->refuseRedirects = true;
    start(UrlRequest::requestWithURL(server_.url("/")), delegate);
    ASSERT_TRUE(serveUntil([&] { return delegate->ended(); }));
    // Refusing a redirect is not an error: the 302 itself becomes the answer and its body is
    // delivered. The delegate is asked first, so "redirect" comes before "response 302".
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willSend", "redirect", "response 302", "data", "finish"}));
    EXPECT_EQ(delegate->text(), "moved away");
    EXPECT_EQ(server_.requestCount(), 1u);
}

TEST_F(UrlConnectionTest, RedirectTargetsGoThroughTheGate) {
    // A mapped host name reaches the server; an address off loopback is never contacted.
    mac::WorldState::write("Endpoints", mac::Value::dictionary({{"update.tarvolk.lan:80", server_.endpoint()}}));
    // The target names no port, so http's default of 80 applies and the lookup matches the key
    // "update.tarvolk.lan:80".
    server_.enqueue(CannedReply::redirect(302, "http://update.tarvolk.lan/next"));
    server_.enqueue(CannedReply::make(200, "mapped", "text/plain"));
    auto delegate = load(UrlRequest::requestWithURL(server_.url("/")));
    EXPECT_EQ(delegate->text(), "mapped");
    // The mapping changes only where the connection goes; the Host header keeps the name from the
    // URL.
    EXPECT_EQ(server_.requests()[1].header("Host"), "update.tarvolk.lan");

    // Both earlier replies are used up by now, so this redirect is the next one served.
    server_.enqueue(CannedReply::redirect(302, "http://192.168.77.1/router"));
    delegate = load(UrlRequest::requestWithURL(server_.url("/")));
    ASSERT_TRUE(delegate->failed);
    EXPECT_EQ(delegate->error->code(), mac::kURLErrorCannotConnectToHost);
    // The error names the redirect target that was refused, not the URL the caller asked for.
    EXPECT_EQ(delegate->error->userInfo()[mac::kURLErrorFailingURLErrorKey].asString(), "http://192.168.77.1/router");
}

TEST_F(UrlConnectionTest, EndlessRedirectsFail) {
    // A default reply does not run out as queued ones do, so each new request is redirected again.
    server_.setDefaultReply(CannedReply::redirect(302, "/again"));
    auto delegate = load(UrlRequest::requestWithURL(server_.url("/")));
    ASSERT_TRUE(delegate->failed);
    EXPECT_EQ(delegate->error->code(), mac::kURLErrorHTTPTooManyRedirects);
    // One original request and 16 followed redirects make 17. The seventeenth answer is one more
    // redirect, and it ends the load instead of being followed.
    EXPECT_EQ(server_.requestCount(), 17u);
}

TEST_F(UrlConnectionTest, ChallengeAnsweredWithACredentialRetriesAndStoresIt) {
    server_.requireBasicAuth("Router", "admin", "secret");
    // The 401 does not use up a queued reply, so this 200 is still there for the retry that
    // carries the credential.
    server_.enqueue(CannedReply::make(200, "inside", "text/plain"));
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->takesChallenges = true;
    delegate->onChallenge = [](const mac::UrlAuthenticationChallengeRef& challenge) {
        // ForSession matters here: the end of the test looks for this credential in the shared
        // storage.
        challenge->useCredential(mac::UrlCredential("admin", "secret", mac::UrlCredentialPersistence::ForSession));
    };
    start(UrlRequest::requestWithURL(server_.url("/private")), delegate);
    ASSERT_TRUE(serveUntil([&] { return delegate->ended(); }));
    EXPECT_EQ(delegate->text(), "inside");
    ASSERT_EQ(delegate->challenges.size(), 1u);
    // Host, port, protocol, realm and method together say who is asking. The same value is the key
    // for the storage lookup below.
    const mac::UrlProtectionSpace& space = delegate->challenges[0]->protectionSpace();
    EXPECT_EQ(space.host(), "127.0.0.1");
    EXPECT_EQ(space.port(), server_.port());
    EXPECT_EQ(space.protocol(), "http");
    EXPECT_EQ(space.realm(), "Router");
    EXPECT_EQ(space.authenticationMethod(), mac::kURLAuthenticationMethodHTTPBasic);
    EXPECT_EQ(delegate->challenges[0]->failureResponse().statusCode, 401);
    // Nothing was stored for this space beforehand, so the challenge has no credential to propose.
    EXPECT_FALSE(delegate->challenges[0]->proposedCredential());
    // requests()[0] is the attempt that got the 401; the retry at index 1 is the one that carries
    // the header.
    EXPECT_EQ(server_.requests()[1].header("Authorization"), mac::basicAuthorizationValue("admin", "secret"));

    auto stored = mac::UrlCredentialStorage::sharedCredentialStorage().defaultCredentialForProtectionSpace(space);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->user(), "admin");
}

TEST_F(UrlConnectionTest, ChallengeAnswers) {
    struct Case {
        const char* name;
        std::function<void(const mac::UrlAuthenticationChallengeRef&)> answer;
        std::vector<std::string> calls;
        // Counts the first request plus one for each credential tried. Cancelling or continuing
        // without a credential sends nothing more.
        std::size_t requests;
    };
    const Case cases[] = {
        {"wrong credential twice, then cancel",
         [](const mac::UrlAuthenticationChallengeRef& c) {
             // The first challenge has count 0 and sends the wrong password, which makes request
             // two. Its refusal brings a challenge with count 1, which is cancelled and ends in
             // error -1012.
             if (c->previousFailureCount() > 0)
                 c->cancel();
             else
                 c->useCredential(mac::UrlCredential("admin", "wrong", mac::UrlCredentialPersistence::None));
         },
         {"willSend", "challenge 0", "challenge 1", "fail -1012"},
         2},
        {"continue without credential",
         [](const mac::UrlAuthenticationChallengeRef& c) { c->continueWithoutCredential(); },
         {"willSend", "challenge 0", "response 401", "data", "finish"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No reply is queued, because neither case gets past the authentication check and the
        // server makes the 401 itself.
        testsupport::CannedHttpServer server;
        server.requireBasicAuth("Router", "admin", "secret");
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->takesChallenges = true;
        delegate->onChallenge = c.answer;
        start(UrlRequest::requestWithURL(server.url("/")), delegate);
        ASSERT_TRUE(serveUntil([&] { return delegate->ended(); }));
        EXPECT_EQ(delegate->calls, c.calls);
        EXPECT_EQ(server.requestCount(), c.requests);
    }
}

TEST_F(UrlConnectionTest, WithoutAChallengeHandlerTheStoredCredentialAnswersOnce) {
    server_.requireBasicAuth("Router", "admin", "secret");
    server_.setDefaultReply(CannedReply::make(200, "inside", "text/plain"));
    // Must equal the space built from the server's 401, port and realm included, or the stored
    // credential would not be found.
    mac::UrlProtectionSpace space("127.0.0.1", server_.port(), "http", "Router",
                                  mac::kURLAuthenticationMethodHTTPBasic);
    auto& storage = mac::UrlCredentialStorage::sharedCredentialStorage();

    // Nothing stored: the 401 is the answer.
    auto delegate = load(UrlRequest::requestWithURL(server_.url("/")));
    EXPECT_EQ(delegate->response->statusCode, 401);
    EXPECT_EQ(delegate->text(), "unauthorized");

    storage.setCredential(mac::UrlCredential("admin", "secret", mac::UrlCredentialPersistence::ForSession), space);
    delegate = load(UrlRequest::requestWithURL(server_.url("/")));
    EXPECT_EQ(delegate->text(), "inside");

    // A stored credential the server refuses is tried once, then the 401 is the answer.
    storage.setDefaultCredential(mac::UrlCredential("admin", "old", mac::UrlCredentialPersistence::ForSession), space);
    // The earlier loads went to the same server, so only the difference counts: one request
    // without the credential and one with the old password make 2. A third would mean the refused
    // credential was tried again.
    const std::size_t before = server_.requestCount();
    delegate = load(UrlRequest::requestWithURL(server_.url("/")));
    EXPECT_EQ(delegate->response->statusCode, 401);
    EXPECT_EQ(server_.requestCount() - before, 2u);
}

TEST_F(UrlConnectionTest, CredentialsNeverFollowARedirectToAnotherServer) {
    testsupport::CannedHttpServer other;
    other.enqueue(CannedReply::echoed());
    server_.requireBasicAuth("Router", "admin", "secret");
    // Both servers are on the local machine, so a different port is enough to make this another
    // server.
    server_.enqueue(CannedReply::redirect(307, other.url("/elsewhere")));
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->takesChallenges = true;
    delegate->onChallenge = [](const mac::UrlAuthenticationChallengeRef& c) {
        c->useCredential(mac::UrlCredential("admin", "secret", mac::UrlCredentialPersistence::None));
    };
    UrlRequest request = UrlRequest::requestWithURL(server_.url("/"));
    // Gives the request an Authorization header of its own, so the test covers the caller's header
    // as well as the credential from the challenge.
    request.setValueForHTTPHeaderField("Basic c2VsZjpzZWxm", "Authorization");
    start(request, delegate);
    ASSERT_TRUE(serveUntil([&] { return delegate->ended(); }));
    EXPECT_TRUE(delegate->finished);
    ASSERT_EQ(other.requestCount(), 1u);
    // The pair of checks belongs together: the last request to server_ did carry the header, so
    // its absence here comes from the redirect and not from a header that was never sent.
    EXPECT_FALSE(other.requests()[0].hasHeader("Authorization"));
    EXPECT_TRUE(server_.requests().back().hasHeader("Authorization"));
}

TEST_F(UrlConnectionTest, CancelStopsEveryDelegateCall) {
    server_.enqueue(CannedReply::stalled());
    auto delegate = std::make_shared<RecordingDelegate>();
    start(UrlRequest::requestWithURL(server_.url("/")), delegate);
    // Waits until the server is holding the request, so the cancel lands while an answer is still
    // due.
    ASSERT_TRUE(serveUntil([&] { return server_.stallingCount() == 1; }));
    connection_->cancel();
    server_.releaseStalls();
    // The released reply and 120 seconds of clock time both get a chance to cause a late callback,
    // and the drain would deliver it.
    mac::Clock::advance(120'000);
    mac::MainLoop::main().drain();
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"willSend"});
}

TEST_F(UrlConnectionTest, RefusingTheFirstRequestSendsNothing) {
    // Answers the first willSend question with nullopt, which means do not send. It records
    // "refused" in place of the base class's "willSend".
    struct Refuser : RecordingDelegate {
        std::optional<UrlRequest> connectionWillSendRequest(UrlConnection&, const UrlRequest&,
                                                            const mac::UrlResponse*) override {
            calls.push_back("refused");
            return std::nullopt;
        }
    };
    auto delegate = std::make_shared<Refuser>();
    start(UrlRequest::requestWithURL(server_.url("/")), delegate);
    // Draining is enough, since no network answer is due. Neither finish nor fail follows a
    // refusal, so waiting on ended() would not work here.
    mac::MainLoop::main().drain();
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"refused"});
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(UrlConnectionTest, SynchronousSendFollowsRedirectsAndAnswersFromStorage) {
    server_.requireBasicAuth("Router", "admin", "secret");
    // The blocking call takes no delegate that could answer a challenge, so the credential has to
    // be in storage before it starts.
    mac::UrlCredentialStorage::sharedCredentialStorage().setCredential(
        mac::UrlCredential("admin", "secret", mac::UrlCredentialPersistence::ForSession),
        mac::UrlProtectionSpace("127.0.0.1", server_.port(), "http", "Router", mac::kURLAuthenticationMethodHTTPBasic));
    server_.enqueue(CannedReply::redirect(302, "/final"));
    server_.enqueue(CannedReply::make(200, "done", "text/plain"));
    mac::UrlResponse response;
    mac::ErrorRef error;
    std::optional<mac::Data> body =
        UrlConnection::sendSynchronousRequest(UrlRequest::requestWithURL(server_.url("/start")), &response, &error);
    ASSERT_TRUE(body);
    EXPECT_EQ(std::string(body->begin(), body->end()), "done");
    EXPECT_EQ(response.statusCode, 200);
    // The response describes the last hop, so its URL is the redirect target and not "/start".
    EXPECT_EQ(response.url, server_.url("/final"));
    EXPECT_EQ(error, nullptr);

    // Reuses the same out-parameters. error was null after the first call, so a value now comes
    // from this one.
    body = UrlConnection::sendSynchronousRequest(
        UrlRequest::requestWithURL("http://127.0.0.1:" + std::to_string(testsupport::CannedHttpServer::unusedPort())),
        &response, &error);
    EXPECT_FALSE(body);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), mac::kURLErrorCannotConnectToHost);
}

} // namespace
