#include "hnap/exchange/ZekHttpTransport.h"

#include "hnap/KitLogCapture.h"
#include "mac/WorldState.h"
#include "support/CannedHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::CannedHttpServer;
using testsupport::CannedReply;
using Headers = std::vector<std::pair<std::string, std::string>>;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

Headers normalised(Headers headers) {
    for (auto& [name, value] : headers)
        name = lower(name);
    std::sort(headers.begin(), headers.end());
    return headers;
}

size_t acceptAll(void*, char*, size_t length) {
    return length;
}
size_t refuseAll(void*, char*, size_t) {
    return 0;
}
size_t collectLines(void* context, char* data, size_t length) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(data, length);
    return length;
}
size_t collectBody(void* context, char* data, size_t length) {
    static_cast<std::string*>(context)->append(data, length);
    return length;
}

class ZekHttpTransport : public KitLogCapture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Zek_HttpInit()); }
    static void TearDownTestSuite() { Zek_HttpCleanup(); }

    int32_t send(Zek_Request* request, std::string* body = nullptr) {
        std::string ignored;
        return Zek_Request_Send(request, &acceptAll, nullptr, &collectBody, body ? body : &ignored);
    }

    CannedHttpServer server_;
};

TEST_F(ZekHttpTransport, SendsExactlyTheRequestItWasGiven) {
    // The router's address is mapped to the test server, so the Host header keeps the address.
    mac::WorldState::write("Endpoints", mac::Value(mac::Dictionary{{"192.168.1.1:80", server_.endpoint()}}));
    const std::string soapBody = "<?xml version=\"1.0\"?>\n<a>" + std::string(3000, 'x') + "</a>\n";
    struct Case {
        const char* name;
        int get;
        const char* method;
        Headers extra;
        Headers expected;
        std::string body;
    };
    const Case cases[] = {
        {"GET ignores its body and sends no body headers",
         1,
         "GET",
         {},
         {{"accept", "*/*"}, {"authorization", "Basic YWRtaW46cHc="}, {"host", "192.168.1.1"}},
         ""},
        {"POST sends its header lines and the body byte for byte",
         0,
         "POST",
         {{"SOAPAction", "\"http://kelmarstrand.lan/HNAP1/IsDeviceReady\""},
          {"Content-Type", "text/xml; charset=\"utf-8\""}},
         {{"accept", "*/*"},
          {"authorization", "Basic YWRtaW46cHc="},
          {"content-length", std::to_string(soapBody.size())},
          {"content-type", "text/xml; charset=\"utf-8\""},
          {"host", "192.168.1.1"},
          {"soapaction", "\"http://kelmarstrand.lan/HNAP1/IsDeviceReady\""}},
         soapBody},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = server_.requestCount();
        Zek_Request* request = Zek_Request_Create("http://192.168.1.1/HNAP1/", c.get);
        ASSERT_NE(request, nullptr);
        ASSERT_TRUE(Zek_Request_SetBasicAuth(request, "admin", "pw"));
        ASSERT_TRUE(Zek_Request_SetTimeout(request, 5));
        for (const auto& [name, value] : c.extra)
            ASSERT_TRUE(Zek_Request_AddHeader(request, (name + ": " + value).c_str()));
        // Pieces of odd sizes, so the body buffer grows several times.
        for (size_t at = 0, piece = 1; at < soapBody.size(); at += piece, piece = piece * 3 + 1)
            Zek_Request_WriteBody(request, soapBody.data() + at, std::min(piece, soapBody.size() - at));
        EXPECT_EQ(send(request), 200);
        Zek_Request_Free(request);

        ASSERT_EQ(server_.requestCount(), before + 1);
        const auto recorded = server_.requests().back();
        EXPECT_EQ(recorded.method, c.method);
        EXPECT_EQ(recorded.target, "/HNAP1/");
        EXPECT_EQ(recorded.version, "HTTP/1.1");
        EXPECT_EQ(normalised(recorded.headers), c.expected);
        EXPECT_EQ(recorded.body, c.body);
    }
}

TEST_F(ZekHttpTransport, BasicAuthenticationTreatsNullAsEmpty) {
    struct Case {
        const char* user;
        const char* password;
        const char* header;
    };
    const Case cases[] = {
        {nullptr, nullptr, "Basic Og=="}, // ":"
        {"admin", nullptr, "Basic YWRtaW46"},
        {nullptr, "pw", "Basic OnB3"},
        {"", "", "Basic Og=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        Zek_Request* request = Zek_Request_Create(server_.url("/HNAP1/").c_str(), 1);
        ASSERT_NE(request, nullptr);
        ASSERT_TRUE(Zek_Request_SetBasicAuth(request, c.user, c.password));
        EXPECT_EQ(send(request), 200);
        Zek_Request_Free(request);
        EXPECT_EQ(server_.requests().back().header("Authorization"), c.header);
    }
}

TEST_F(ZekHttpTransport, EmptyPostSendsAnEmptyBody) {
    // Without body data libcurl would take the body from the process's standard input.
    Zek_Request* request = Zek_Request_Create(server_.url("/HNAP1/").c_str(), 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(send(request), 200);
    Zek_Request_Free(request);
    ASSERT_EQ(server_.requestCount(), 1u);
    EXPECT_EQ(server_.requests()[0].method, "POST");
    EXPECT_EQ(server_.requests()[0].header("Content-Length"), "0");
    EXPECT_EQ(server_.requests()[0].body, "");
}

TEST_F(ZekHttpTransport, ReceiversGetEveryPieceAndTheEmptyHeaderLineIsNotTraced) {
    server_.enqueue(CannedReply::make(200, "<r>body</r>").withHeader("X-Router", "sim"));
    Zek_Request* request = Zek_Request_Create(server_.url("/HNAP1/").c_str(), 1);
    ASSERT_NE(request, nullptr);
    std::vector<std::string> lines;
    std::string body;
    EXPECT_EQ(Zek_Request_Send(request, &collectLines, &lines, &collectBody, &body), 200);
    Zek_Request_Free(request);

    EXPECT_EQ(body, "<r>body</r>");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(lines.back(), "\r\n");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "X-Router: sim\r\n"), lines.end());
    std::string log = written();
    EXPECT_NE(log.find("[Verbose] Received header 'HTTP/1.1 200 OK'\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[Verbose] Received header 'X-Router: sim'\n"), std::string::npos);
    EXPECT_EQ(log.find("Received header ''"), std::string::npos);
    EXPECT_NE(log.find("[Verbose] Received 11 bytes of data\n"), std::string::npos);
    EXPECT_NE(log.find("completed with STATUS 200\n"), std::string::npos);
}

TEST_F(ZekHttpTransport, ReceiverThatRefusesDataStillYieldsTheStatus) {
    for (int status : {200, 500}) {
        SCOPED_TRACE(status);
        server_.enqueue(CannedReply::make(status, "<r>refused</r>"));
        Zek_Request* request = Zek_Request_Create(server_.url("/HNAP1/").c_str(), 1);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(Zek_Request_Send(request, &acceptAll, nullptr, &refuseAll, nullptr), status);
        Zek_Request_Free(request);
    }
    EXPECT_EQ(written().find("curl_easy_perform"), std::string::npos);
}

TEST_F(ZekHttpTransport, TransferFailuresGiveMinusOneWithCurlAndOsError) {
    // A refused connection: a loopback port nobody listens on.
    std::string refusedURL = "http://127.0.0.1:" + std::to_string(CannedHttpServer::unusedPort()) + "/HNAP1/";
    Zek_Request* request = Zek_Request_Create(refusedURL.c_str(), 1);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(send(request), -1);
    Zek_Request_Free(request);
    std::string log = written();
    EXPECT_NE(log.find("[Error] curl_easy_perform("), std::string::npos) << log;
    EXPECT_NE(log.find("failed with CURL error 7 ('Couldn't connect to server') and OS error 111\n"), std::string::npos)
        << log;

    // A router that never answers, with a short real time-out.
    forget();
    server_.enqueue(CannedReply::stalled());
    request = Zek_Request_Create(server_.url("/HNAP1/").c_str(), 1);
    ASSERT_NE(request, nullptr);
    ASSERT_TRUE(Zek_Request_SetTimeout(request, 1));
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(send(request), -1);
    auto elapsed = std::chrono::steady_clock::now() - started;
    Zek_Request_Free(request);
    server_.releaseStalls();
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_NE(written().find("failed with CURL error 28 ("), std::string::npos) << written();
}

TEST_F(ZekHttpTransport, DestinationsOffLoopbackAreRefusedAtCreation) {
    mac::WorldState::write("Endpoints", mac::Value(mac::Dictionary{}));
    for (const char* url : {"http://192.168.1.1/HNAP1/", "http://10.0.0.1/HNAP1/", "https://192.168.0.1/HNAP1/"}) {
        SCOPED_TRACE(url);
        forget();
        EXPECT_EQ(Zek_Request_Create(url, 0), nullptr);
        std::string log = written();
        EXPECT_NE(log.find(std::string("[Error] Request for URL '") + url + "' refused: HTTP gate: "),
                  std::string::npos)
            << log;
    }
}

TEST_F(ZekHttpTransport, CredentialsNeverReachTheLog) {
    std::string url = "http://admin:urlsecret@127.0.0.1:" + std::to_string(server_.port()) + "/HNAP1/";
    Zek_Request* request = Zek_Request_Create(url.c_str(), 1);
    ASSERT_NE(request, nullptr);
    ASSERT_TRUE(Zek_Request_SetBasicAuth(request, "admin", "s3cr3t-pass"));
    EXPECT_EQ(send(request), 200);
    Zek_Request_Free(request);
    std::string log = written();
    EXPECT_EQ(log.find("s3cr3t-pass"), std::string::npos);
    EXPECT_EQ(log.find("YWRtaW46czNjcjN0LXBhc3M="), std::string::npos); // the Authorization value
    EXPECT_EQ(log.find("urlsecret"), std::string::npos);
    EXPECT_NE(log.find("for URL 'http://***@127.0.0.1:"), std::string::npos) << log;
}

TEST(ZekLoggableURL, HidesOnlyTheCredentialsOfAURL) {
    struct Case {
        const char* url;
        const char* shown;
    };
    const Case cases[] = {
        {"http://192.168.1.1/HNAP1/", "http://192.168.1.1/HNAP1/"},
        {"https://admin:pw@192.168.1.1/HNAP1/", "https://***@192.168.1.1/HNAP1/"},
        {"http://admin@192.168.1.1:8080/HNAP1/", "http://***@192.168.1.1:8080/HNAP1/"},
        {"http://192.168.1.1/HNAP1/?mail=a@b", "http://192.168.1.1/HNAP1/?mail=a@b"},
        {"no scheme@all", "***@all"}, // what could be credentials is hidden even without a scheme
    };
    for (const auto& c : cases)
        EXPECT_EQ(Zek_LoggableURL(c.url), c.shown) << c.url;
    EXPECT_EQ(Zek_LoggableURL(nullptr), "");
}

} // namespace
