/*
 * Runs HTTP read streams against canned servers on the main loop and checks what a client sees of
 * them: events, body bytes, status, response header and stream error. A StreamReader registers as
 * the stream's client and schedules it first; its run() then opens the stream and serves the loop
 * until the last event is an end or an error. The credential test goes one step further: it turns
 * a 401 response into an authentication object, applies credentials to a new request, and asks the
 * object afterwards whether the server accepted them. The last test checks how challenge headers
 * are read, without a server.
 */
#include "mac/url/HttpReadStream.h"

#include "mac/url/HttpMessage.h"
#include "mac/url/UrlTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace {

using mac::HttpAuthentication;
using mac::HttpMessage;
using mac::HttpReadStream;
using testsupport::CannedReply;
using urltest::serveUntil;

// Opens a stream for the request on the main loop and reads it to its end or error.
class StreamReader {
public:
    // The stream is scheduled here but not opened, so a test can still change its settings before
    // run(). The callback holds a bare pointer to the reader, so the reader must stay where it is
    // for as long as the stream can send events.
    explicit StreamReader(std::shared_ptr<HttpReadStream> stream) : stream_(std::move(stream)) {
        stream_->setClient(HttpReadStream::kEventHasBytesAvailable | HttpReadStream::kEventErrorOccurred |
                               HttpReadStream::kEventEndEncountered,
                           [this](HttpReadStream& s, HttpReadStream::Event event) {
                               events.push_back(event);
                               if (event == HttpReadStream::kEventHasBytesAvailable) {
                                   std::uint8_t buffer[7]; // small, so a body takes several reads
                                   // There is one read for each event, so the stream must signal
                                   // again while bytes are left. A body of 33 bytes takes at least
                                   // five reads of up to 7.
                                   long count = s.read(buffer, sizeof buffer);
                                   // A read can also give -1 on error, which must not be turned
                                   // into a size.
                                   if (count > 0)
                                       body.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(count));
                               }
                           });
        stream_->scheduleWithRunLoop(mac::MainLoop::main().shared_from_this(), mac::kCommonModes);
    }
    // True means that the stream came to an end or an error, not that the transfer succeeded;
    // tests look at the last event for that. False also covers a stream that would not open, in
    // which case the loop is not served at all.
    bool run() {
        if (!stream_->open())
            return false;
        return serveUntil([&] {
            return !events.empty() && (events.back() == HttpReadStream::kEventEndEncountered ||
                                       events.back() == HttpReadStream::kEventErrorOccurred);
        });
    }
    // Public, so that tests can ask for the status, the error and the response header after the
    // run.
    std::shared_ptr<HttpReadStream> stream_;
    std::vector<unsigned> events;
    std::string body;
};

std::shared_ptr<HttpMessage> request(const std::string& method, const std::string& url) {
    return HttpMessage::createRequest(method, url);
}

class HttpReadStreamTest : public urltest::UrlLoadingTest {};

TEST_F(HttpReadStreamTest, BodyIsReadPieceByPieceThenTheEnd) {
    server_.enqueue(CannedReply::make(200, "a body longer than one small read", "text/plain"));
    auto message = request("GET", server_.url("/x"));
    message->setHeaderFieldValue("X-Asked", "1");
    StreamReader reader(HttpReadStream::createForHTTPRequest(*message));
    ASSERT_TRUE(reader.run());
    EXPECT_EQ(reader.body, "a body longer than one small read");
    EXPECT_EQ(reader.events.back(), HttpReadStream::kEventEndEncountered);
    // The 33 bytes need at least five events for bytes, and the end comes on top, so a body
    // delivered in one piece would fail here.
    EXPECT_GT(reader.events.size(), 2u);
    EXPECT_EQ(reader.stream_->status(), HttpReadStream::Status::AtEnd);
    // The header can still be had after the body has been read to its end.
    std::shared_ptr<HttpMessage> response = reader.stream_->responseHeader();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->responseStatusCode(), 200);
    EXPECT_EQ(response->responseStatusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(response->headerFieldValue("content-type"), "text/plain");
    EXPECT_EQ(server_.requests()[0].header("X-Asked"), "1");
}

TEST_F(HttpReadStreamTest, EmptyBodyEndsWithoutBytes) {
    server_.enqueue(CannedReply::make(204));
    StreamReader reader(HttpReadStream::createForHTTPRequest(*request("GET", server_.url("/"))));
    ASSERT_TRUE(reader.run());
    // The whole list is compared: the end is the only event, with no event for bytes before it.
    EXPECT_EQ(reader.events, std::vector<unsigned>{HttpReadStream::kEventEndEncountered});
}

TEST_F(HttpReadStreamTest, RedirectsAreFollowedOnlyWhenAsked) {
    testsupport::CannedHttpServer other;
    // One reply is enough for both rounds, since only the round that follows the redirect gets as
    // far as this server.
    other.enqueue(CannedReply::echoed());
    for (bool follow : {false, true}) {
        SCOPED_TRACE(follow);
        // A 307 keeps the method and the body, so the echoing server must receive the same POST
        // and send the payload back.
        server_.enqueue(CannedReply::redirect(307, other.url("/there"), "moved"));
        auto message = request("POST", server_.url("/here"));
        message->setBody(urltest::bytes("payload"));
        message->setHeaderFieldValue("Authorization", mac::basicAuthorizationValue("admin", "secret"));
        auto stream = HttpReadStream::createForHTTPRequest(*message);
        // This has to be set before the reader opens the stream.
        stream->setAutoredirect(follow);
        StreamReader reader(stream);
        ASSERT_TRUE(reader.run());
        if (!follow) {
            // When it is not followed, the redirect is an ordinary response: its own body is
            // delivered and the stream ends normally.
            EXPECT_EQ(reader.body, "moved");
            EXPECT_EQ(stream->responseHeader()->responseStatusCode(), 307);
            continue;
        }
        EXPECT_EQ(reader.body, "payload");
        // The response carries the address that finally answered, not the one first asked for.
        EXPECT_EQ(stream->responseHeader()->url(), other.url("/there"));
        // The count is over both rounds, so it also shows that the first round never contacted the
        // other server.
        ASSERT_EQ(other.requestCount(), 1u);
        EXPECT_EQ(other.requests()[0].method, "POST");
        EXPECT_FALSE(other.requests()[0].hasHeader("Authorization")); // another server gets no credentials
    }
}

TEST_F(HttpReadStreamTest, StreamedBodyGoesInChunks) {
    server_.enqueue(CannedReply::echoed());
    auto message = request("POST", server_.url("/upload"));
    // The body comes from an input stream instead of the message, and it is sent in chunks, as the
    // check of the header below shows.
    auto stream = HttpReadStream::createForStreamedHTTPRequest(
        *message, mac::InputStream::withData(urltest::bytes("streamed body")));
    StreamReader reader(stream);
    ASSERT_TRUE(reader.run());
    EXPECT_EQ(reader.body, "streamed body");
    EXPECT_EQ(server_.requests()[0].header("Transfer-Encoding"), "chunked");
    // The 13 bytes are the length of the body alone; the framing of the chunks is not counted.
    EXPECT_EQ(stream->requestBytesWrittenCount(), 13u);
}

TEST_F(HttpReadStreamTest, FailuresAsStreamErrors) {
    struct Case {
        std::string url;
        // False when the failure is already known in open(). Then no event is sent, and the caller
        // learns the reason from the stream's error.
        bool opens;
        mac::StreamError error;
    };
    // An unreachable host and a malformed address fail at once in open(). A refused connection is
    // found only after opening, so it arrives as an error event.
    const Case cases[] = {
        {"http://10.1.1.1/", false, {mac::kStreamErrorDomainPOSIX, EHOSTUNREACH}},
        {"nonsense", false, {mac::kStreamErrorDomainHTTP, mac::kStreamErrorHTTPBadURL}},
        {"http://127.0.0.1:" + std::to_string(testsupport::CannedHttpServer::unusedPort()) + "/",
         true,
         {mac::kStreamErrorDomainPOSIX, ECONNREFUSED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        StreamReader reader(HttpReadStream::createForHTTPRequest(*request("GET", c.url)));
        if (!c.opens) {
            EXPECT_FALSE(reader.run());
            EXPECT_TRUE(reader.events.empty());
        } else {
            ASSERT_TRUE(reader.run());
            EXPECT_EQ(reader.events.back(), HttpReadStream::kEventErrorOccurred);
        }
        // Both ways of failing leave the stream in the same state, with the error kept for later
        // questions.
        EXPECT_EQ(reader.stream_->status(), HttpReadStream::Status::Error);
        EXPECT_EQ(reader.stream_->error(), c.error);
        std::uint8_t byte;
        // Reading from a failed stream gives -1 rather than 0, so a failure cannot be mistaken for
        // the end of the body.
        EXPECT_EQ(reader.stream_->read(&byte, 1), -1);
    }
}

TEST_F(HttpReadStreamTest, CloseStopsEveryEvent) {
    // The reply is held back so that the stream is closed before any of it can arrive.
    server_.enqueue(CannedReply::make(200, "late", "text/plain").after(std::chrono::milliseconds(50)));
    StreamReader reader(HttpReadStream::createForHTTPRequest(*request("GET", server_.url("/"))));
    ASSERT_TRUE(reader.stream_->open());
    reader.stream_->close();
    // Moving the clock on and draining the loop gives anything still pending its chance to run, so
    // an empty list means that close really stopped the events.
    mac::Clock::advance(1000);
    mac::MainLoop::main().drain();
    EXPECT_TRUE(reader.events.empty());
    EXPECT_EQ(reader.stream_->status(), HttpReadStream::Status::Closed);
}

TEST_F(HttpReadStreamTest, RefusedCredentialsMakeTheirAuthenticationInvalid) {
    // The default reply is what a request gets once its credentials are accepted; the others get a
    // 401.
    server_.requireBasicAuth("Router", "admin", "secret");
    server_.setDefaultReply(CannedReply::make(200, "inside", "text/plain"));

    // The first request carries no credentials. The 401 ends the stream normally and its header
    // supplies the challenge for the cases below.
    StreamReader first(HttpReadStream::createForHTTPRequest(*request("GET", server_.url("/"))));
    ASSERT_TRUE(first.run());
    std::shared_ptr<HttpMessage> challenge = first.stream_->responseHeader();
    ASSERT_EQ(challenge->responseStatusCode(), 401);
    std::shared_ptr<HttpAuthentication> authentication = HttpAuthentication::createFromResponse(*challenge);
    ASSERT_NE(authentication, nullptr);
    EXPECT_TRUE(authentication->isValid());
    EXPECT_EQ(authentication->realm(), "Router");
    EXPECT_TRUE(authentication->requiresUserNameAndPassword());

    struct Case {
        const char* user;
        const char* password;
        int status;
        // An empty error, with a domain of 0, stands for an authentication that is still valid.
        mac::StreamError validity;
    };
    // Both refusals come back as 401, but the reason kept differs: a wrong password for a named
    // user is a bad password, while empty credentials count as a bad user name.
    const Case cases[] = {
        {"admin", "wrong", 401, {mac::kStreamErrorDomainHTTP, mac::kStreamErrorHTTPAuthenticationBadPassword}},
        {"", "", 401, {mac::kStreamErrorDomainHTTP, mac::kStreamErrorHTTPAuthenticationBadUserName}},
        {"admin", "secret", 200, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        // Each case makes its own object from the same challenge, because a refusal makes the
        // object invalid and would spoil the next case.
        auto fresh = HttpAuthentication::createFromResponse(*challenge);
        auto message = request("GET", server_.url("/"));
        mac::Value credentials = mac::Value::dictionary(
            {{mac::kHTTPAuthenticationUsername, c.user}, {mac::kHTTPAuthenticationPassword, c.password}});
        // Applying succeeds even for wrong credentials; they are judged only by the server's
        // answer.
        ASSERT_TRUE(HttpAuthentication::applyCredentials(*message, fresh, credentials));
        StreamReader reader(HttpReadStream::createForHTTPRequest(*message));
        ASSERT_TRUE(reader.run());
        EXPECT_EQ(reader.stream_->responseHeader()->responseStatusCode(), c.status);
        mac::StreamError validity;
        // The stream was given only the message, yet its outcome shows in the authentication that
        // was applied to that message.
        EXPECT_EQ(fresh->isValid(&validity), c.validity.domain == 0);
        EXPECT_EQ(validity, c.validity);
    }
}

TEST(HttpAuthentication, ChallengesAndTheirSchemes) {
    struct Case {
        std::vector<std::string> challenges;
        bool made;
        // An object can be made and still not be valid, as with Digest alone, whose scheme is not
        // supported.
        bool valid;
        std::string method;
        std::optional<std::string> realm;
    };
    // Basic is chosen even when an unsupported scheme comes first, either in a header of its own
    // or before a comma in the same one, so commas between parameters and between challenges must
    // be told apart. Realms may be quoted, with escaped quotes resolved, or bare, and the method
    // keeps the spelling of the header. With no challenge there is no object.
    const Case cases[] = {
        {{"Basic realm=\"Home \\\"Router\\\"\""}, true, true, "Basic", "Home \"Router\""},
        {{"basic realm=plain"}, true, true, "basic", "plain"},
        {{"Digest realm=\"x\", nonce=\"abc\", qop=\"auth\""}, true, false, "Digest", "x"},
        {{"Negotiate", "Basic realm=\"second\""}, true, true, "Basic", "second"},
        {{"Digest realm=\"d\", Basic realm=\"b\""}, true, true, "Basic", "b"},
        {{}, false, false, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.challenges.empty() ? std::string("(none)") : c.challenges[0]);
        // Each challenge becomes a header line of its own, so a response can carry the same field
        // more than once.
        mac::HttpHeaderList headers;
        for (const std::string& value : c.challenges)
            headers.emplace_back("WWW-Authenticate", value);
        auto response =
            HttpMessage::createResponse(401, "HTTP/1.1 401 Unauthorized", "HTTP/1.1", "http://127.0.0.1/", headers);
        auto authentication = HttpAuthentication::createFromResponse(*response);
        ASSERT_EQ(authentication != nullptr, c.made);
        if (!authentication)
            continue;
        mac::StreamError validity;
        EXPECT_EQ(authentication->isValid(&validity), c.valid);
        if (!c.valid) {
            EXPECT_EQ(validity, (mac::StreamError{mac::kStreamErrorDomainHTTP,
                                                  mac::kStreamErrorHTTPAuthenticationTypeUnsupported}));
        }
        EXPECT_EQ(authentication->method(), c.method);
        EXPECT_EQ(authentication->realm(), c.realm);
        auto message = HttpMessage::createRequest("GET", "http://127.0.0.1/");
        // Credentials are taken only for a supported scheme. A user name without a password is
        // enough for them to be applied.
        EXPECT_EQ(HttpAuthentication::applyCredentials(
                      *message, authentication, mac::Value::dictionary({{mac::kHTTPAuthenticationUsername, "u"}})),
                  c.valid);
    }
    EXPECT_EQ(mac::basicAuthorizationValue("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

} // namespace
