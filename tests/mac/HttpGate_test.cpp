#include "mac/HttpGate.h"

#include "mac/Value.h"
#include "mac/WorldState.h"
#include "support/CannedHttpServer.h"
#include "support/TempRoot.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::CannedHttpServer;
using testsupport::CannedReply;

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

class HttpGateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_ALL); }

    void mapEndpoints(mac::Dictionary endpoints) { mac::WorldState::write("Endpoints", mac::Value(endpoints)); }

    CurlHandle newHandle() {
        CurlHandle handle(curl_easy_init());
        curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &discard);
        curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, 5L);
        return handle;
    }

    static long status(CURL* handle) {
        long code = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    testsupport::TempRoot root_;
    CannedHttpServer server_;
};

TEST_F(HttpGateTest, AllowsLoopbackAndMappedDestinationsOnly) {
    mapEndpoints({{"192.168.1.1:80", "127.0.0.9:41000"},
                  {"update.tarvolk.test:80", "127.0.0.10:41001"},
                  {"10.9.9.9:80", "10.0.0.5:80"},
                  {"192.168.1.2:80", "127.0.0.1"}});
    struct Case {
        const char* url;
        bool allowed;
        const char* connectTo; // or a piece of the refusal
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/HNAP1/", true, ""},
        {"http://127.5.6.7/", true, ""},
        {"http://192.168.1.1/HNAP1/", true, "127.0.0.9:41000"},
        {"http://192.168.1.1:80/HNAP1/", true, "127.0.0.9:41000"},
        {"http://update.tarvolk.test/check?v=1", true, "127.0.0.10:41001"},
        {"http://Update.Tarvolk.TEST/check", true, "127.0.0.10:41001"},
        // The mapping is per port: the same router over https is another destination.
        {"https://192.168.1.1/HNAP1/", false, "192.168.1.1:443 is neither"},
        {"http://192.168.1.1:8080/HNAP1/", false, "192.168.1.1:8080 is neither"},
        {"http://192.168.0.1/HNAP1/", false, "192.168.0.1:80 is neither"},
        {"http://10.0.0.1/", false, "10.0.0.1:80 is neither"},
        {"http://user:secret@10.0.0.1/", false, "10.0.0.1:80 is neither"},
        // Numeric forms are read as libcurl reads them: 192.168.1.1 and 10.0.0.1 as one number.
        {"http://3232235777/HNAP1/", true, "127.0.0.9:41000"},
        {"http://167772161/", false, "10.0.0.1:80 is neither"},
        {"http://127.1:8080/", true, ""},
        {"http://localhost:8080/", false, "localhost:8080 is neither"},
        {"http://[::1]:8080/", false, "is neither"},
        {"http://0.0.0.0:8080/", false, "is neither"},
        {"http://10.9.9.9/", false, "not on loopback"},
        {"http://192.168.1.2/", false, "not on loopback"},
        {"ftp://127.0.0.1/", false, "scheme 'ftp' refused"},
        {"file:///etc/passwd", false, "scheme 'file' refused"},
        {"no url at all", false, "malformed URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        mac::HttpDestination destination = mac::HttpGate::resolve(c.url);
        EXPECT_EQ(destination.allowed, c.allowed);
        if (c.allowed)
            EXPECT_EQ(destination.connectTo, c.connectTo);
        else
            EXPECT_NE(destination.reason.find(c.connectTo), std::string::npos) << destination.reason;
    }
}

TEST_F(HttpGateTest, MappedDestinationKeepsItsAddressInUrlAndHostHeader) {
    mapEndpoints({{"192.168.1.1:80", server_.endpoint()}});
    server_.setDefaultReply(CannedReply::make(200, "ok", "text/plain"));
    CurlHandle handle = newHandle();
    mac::HttpGate gate;
    ASSERT_EQ(gate.configure(handle.get(), "http://192.168.1.1/HNAP1/"), CURLE_OK) << gate.error();
    ASSERT_EQ(curl_easy_perform(handle.get()), CURLE_OK);
    EXPECT_EQ(status(handle.get()), 200);
    char* effective = nullptr;
    curl_easy_getinfo(handle.get(), CURLINFO_EFFECTIVE_URL, &effective);
    EXPECT_STREQ(effective, "http://192.168.1.1/HNAP1/");
    ASSERT_EQ(server_.requestCount(), 1u);
    EXPECT_EQ(server_.requests()[0].header("Host"), "192.168.1.1");
    EXPECT_EQ(server_.requests()[0].target, "/HNAP1/");
}

TEST_F(HttpGateTest, RefusedDestinationFailsBeforeAnySocket) {
    mapEndpoints({});
    const char* urls[] = {"http://192.168.1.1/HNAP1/", "http://10.0.0.1/", "https://172.16.0.1/"};
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        CurlHandle handle = newHandle();
        mac::HttpGate gate;
        std::uint64_t refusedBefore = mac::HttpGate::refusedSocketCount();
        EXPECT_EQ(gate.configure(handle.get(), url), CURLE_COULDNT_CONNECT);
        EXPECT_NE(gate.error().find("refused"), std::string::npos) << gate.error();
        // The handle was never pointed anywhere, so libcurl has nothing to connect to.
        EXPECT_EQ(curl_easy_perform(handle.get()), CURLE_URL_MALFORMAT);
        EXPECT_EQ(mac::HttpGate::refusedSocketCount(), refusedBefore);
    }
}

// A handle whose options were changed behind the gate's back gets neither the lookup of an address
// the gate did not give it nor a socket off loopback.
std::uint64_t refusedSoFar() {
    return mac::HttpGate::refusedSocketCount() + mac::HttpGate::refusedLookupCount();
}

TEST_F(HttpGateTest, AHandleChangedBehindTheGatesBackGoesNowhereElse) {
    const char* urls[] = {"http://10.0.0.1:9/", "http://example.invalid/", "http://localhost:9/"};
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        CurlHandle handle = newHandle();
        mac::HttpGate gate;
        ASSERT_EQ(gate.configure(handle.get(), server_.url("/").c_str()), CURLE_OK);
        curl_easy_setopt(handle.get(), CURLOPT_URL, url);
        const std::uint64_t lookupsBefore = mac::HttpGate::refusedLookupCount();
        const CURLcode code = curl_easy_perform(handle.get());
        EXPECT_TRUE(code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT) << code;
        EXPECT_GT(mac::HttpGate::refusedLookupCount(), lookupsBefore) << "no lookup left the process";
    }
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(HttpGateTest, AMappedNameIsReachedWithoutAnyLookup) {
    mapEndpoints({{"router.lan:80", server_.endpoint()}});
    server_.setDefaultReply(CannedReply::make(200, "ok", "text/plain"));
    CurlHandle handle = newHandle();
    mac::HttpGate gate;
    ASSERT_EQ(gate.configure(handle.get(), "http://router.lan/HNAP1/"), CURLE_OK) << gate.error();
    const std::uint64_t before = mac::HttpGate::refusedLookupCount();
    ASSERT_EQ(curl_easy_perform(handle.get()), CURLE_OK);
    EXPECT_EQ(status(handle.get()), 200);
    EXPECT_EQ(mac::HttpGate::refusedLookupCount(), before);
}

TEST_F(HttpGateTest, NoMessageRepeatsTheCredentialsOfAUrl) {
    mapEndpoints({});
    const char* urls[] = {"http://admin:hunter2@10.0.0.1/", "http://admin:hunter2@127.0.0.1:99999/",
                          "http://admin:hunter2@[::1/", "http//admin:hunter2@127.0.0.1/",
                          "gopher://admin:hunter2@127.0.0.1/"};
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        CurlHandle handle = newHandle();
        mac::HttpGate gate;
        EXPECT_NE(gate.configure(handle.get(), url), CURLE_OK);
        EXPECT_FALSE(gate.error().empty());
        EXPECT_EQ(gate.error().find("hunter2"), std::string::npos) << gate.error();
        EXPECT_EQ(mac::HttpGate::resolve(url).reason.find("hunter2"), std::string::npos);
    }
    EXPECT_EQ(mac::HttpGate::loggableURL("http://u:p@h/x?y@z"), "http://***@h/x?y@z");
    EXPECT_EQ(mac::HttpGate::loggableURL("u:p@h/x"), "***@h/x");
    EXPECT_EQ(mac::HttpGate::loggableURL("http://h/x?y@z"), "http://h/x?y@z");
    EXPECT_EQ(mac::HttpGate::loggableURL("http://u:p/q@h/x"), "http://***@h/x");
    EXPECT_EQ(mac::HttpGate::loggableURL("http//u:p@h/x"), "***@h/x");
}

TEST_F(HttpGateTest, RedirectsAreNotFollowedUnlessTheGateAllowsTheTarget) {
    struct Case {
        const char* location;
        CURLcode follow;
        const char* refusal;
    };
    const Case cases[] = {
        {"http://10.0.0.1/evil", CURLE_COULDNT_CONNECT, "10.0.0.1:80 is neither"},
        {"http://192.168.1.1/HNAP1/", CURLE_COULDNT_CONNECT, "192.168.1.1:80 is neither"},
        {"ftp://127.0.0.1/file", CURLE_COULDNT_CONNECT, "scheme 'ftp' refused"},
        {"/next", CURLE_OK, ""},
    };
    mapEndpoints({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        size_t before = server_.requestCount();
        server_.enqueue(CannedReply::make(302, "moved", "text/plain").withHeader("Location", c.location));
        server_.enqueue(CannedReply::make(200, "there", "text/plain"));
        CurlHandle handle = newHandle();
        mac::HttpGate gate;
        ASSERT_EQ(gate.configure(handle.get(), server_.url("/start").c_str()), CURLE_OK);
        ASSERT_EQ(curl_easy_perform(handle.get()), CURLE_OK);
        EXPECT_EQ(status(handle.get()), 302);
        EXPECT_EQ(server_.requestCount(), before + 1);

        EXPECT_EQ(gate.followRedirect(handle.get()), c.follow);
        if (c.follow == CURLE_OK) {
            ASSERT_EQ(curl_easy_perform(handle.get()), CURLE_OK);
            EXPECT_EQ(status(handle.get()), 200);
            EXPECT_EQ(server_.requests().back().target, "/next");
        } else {
            EXPECT_NE(gate.error().find(c.refusal), std::string::npos) << gate.error();
            // The queued 200 is still waiting: drain it so the next case starts clean.
            ASSERT_EQ(gate.configure(handle.get(), server_.url("/drain").c_str()), CURLE_OK);
            ASSERT_EQ(curl_easy_perform(handle.get()), CURLE_OK);
        }
    }
}

TEST_F(HttpGateTest, AutomaticRedirectSwitchedOnBehindTheGatesBackStillStaysOnLoopback) {
    mapEndpoints({});
    server_.enqueue(CannedReply::make(302, "moved", "text/plain").withHeader("Location", "http://10.0.0.1:9/evil"));
    CurlHandle handle = newHandle();
    mac::HttpGate gate;
    ASSERT_EQ(gate.configure(handle.get(), server_.url("/start").c_str()), CURLE_OK);
    curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 1L);
    const std::uint64_t refusedBefore = refusedSoFar();
    const CURLcode code = curl_easy_perform(handle.get());
    EXPECT_TRUE(code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT) << code;
    EXPECT_GT(refusedSoFar(), refusedBefore);
}

} // namespace
