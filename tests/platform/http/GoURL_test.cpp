/*
 * Checks how redirect links are put together and how a connection follows one. The link tests run
 * in a temporary root with a known system version and memory size, so whole query strings can be
 * compared. They share the "sid" value in the user defaults, which has to stay the same from one
 * link to the next. The connection tests run against a local server: a plain GET finds the
 * destination, and the caller's own request is then sent there.
 */
#include "platform/http/GoURL.h"

#include "mac/UserDefaults.h"
#include "mac/url/UrlTestSupport.h"
#include "platform/http/GoURLDidezezion.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

namespace {

using testsupport::CannedReply;

class GoURLTest : public ::testing::Test {
protected:
    testsupport::TempRoot root_; // OS X 10.8.5, 4 GiB, English
};

TEST_F(GoURLTest, QueryCarriesTheBuiltInFactsThenTheCallersParameters) {
    // Must come before the defaults are read, because the test expects the identifier to be stored
    // by then.
    GoURL go;
    const std::string sid = mac::UserDefaults::standard().stringForKey("sid");
    ASSERT_TRUE(std::regex_match(sid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << sid;
    // The number for k is 10 shifted left by 28 plus 8 shifted left by 20: 2684354560 + 8388608 =
    // 2692743168, so the 5 of 10.8.5 has no part in it. The number for k2 is 4 GiB in KB, 4 * 1024
    // * 1024. The braces around the identifier appear escaped, as %7B and %7D.
    const std::string builtins =
        "bit=" + std::to_string(sizeof(void*) * 8) + "&bt=kqm&k=2692743168&k2=4194304&lcid=1033&sid=%7B" + sid + "%7D";
    EXPECT_EQ(go.goUrlWithPath("redir/support/x"), "http://redir.tarvolk.lan/redir/support/x?" + builtins);
    // A leading slash is optional and does not end up doubled.
    EXPECT_EQ(go.goUrlWithPath("/redir/support/x"), go.goUrlWithPath("redir/support/x"));

    // The value comes first and the name second, so this adds x=1 after the built-in parameters.
    go.setValueForParam("1", "x");
    EXPECT_EQ(go.metricsURL(), "http://redir.tarvolk.lan/redir/metrics/devicesetup/?" + builtins + "&x=1");
    // No value means removal of the parameter, not an empty x=.
    go.setValueForParam(std::nullopt, "x");
    EXPECT_EQ(go.metricsURL(), "http://redir.tarvolk.lan/redir/metrics/devicesetup/?" + builtins);
    go.setValueForParam("a", "y");
    // Drops the caller's y=a but keeps the built-in parameters.
    go.reset();
    EXPECT_EQ(go.firewallSettingsURL(), "http://redir.tarvolk.lan/redir/support/firewallsetting/?" + builtins);
    EXPECT_EQ(go.getSpeedTestOoklaURL(), "http://redir.tarvolk.lan/redir/fenro/lantrove/internetspeedtest?" + builtins);

    // The same user keeps the identifier in every link, across runs.
    mac::UserDefaults::standard().reset();
    // The parameter holds plain braces; they are escaped only when the link is built.
    EXPECT_EQ(GoURL::goURL()->builtinParams()["sid"].asString(), "{" + sid + "}");
}

// The percent sign is among the characters that stay, so text that is already escaped passes
// through unchanged. Characters outside ASCII are escaped byte by byte: the two UTF-8 bytes of the
// last value become %C3%A9.
TEST_F(GoURLTest, ValuesAreEscapedForAUrlButReservedCharactersStay) {
    struct Case {
        const char* value;
        const char* escaped;
    };
    const Case cases[] = {
        {"plain-text_1.0", "plain-text_1.0"},   {"a b", "a%20b"},       {"{guid}", "%7Bguid%7D"},
        {"k=v&x?y/z:@+$,;", "k=v&x?y/z:@+$,;"}, {"100%#[]", "100%#[]"}, {"\"<>\\^`|", "%22%3C%3E%5C%5E%60%7C"},
        {"caf\xC3\xA9", "caf%C3%A9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(GoURL::escapedValue(c.value), c.escaped);
    }
}

TEST(GoURLFacts, OsVersionMemoryAndWidth) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    world.mutableDictionary()["Host"].set("OSVersion", "10.6.8");
    // The extra 512 bytes are half a KB and show that the size is rounded down to 2097152. The
    // world has to be changed before the root is built from it.
    world.mutableDictionary()["Host"].set("MemoryBytes", 2LL * 1024 * 1024 * 1024 + 512);
    testsupport::TempRoot root(world);
    EXPECT_EQ(GoURL::packedOsVersion(), (10u << 28) | (6u << 20));
    EXPECT_EQ(GoURL::systemMemoryInKB(), 2u * 1024 * 1024);
    EXPECT_EQ(GoURL::osBitness(), 64);
}

class GoURLDidezezionTest : public urltest::UrlLoadingTest {};

// The two replies are served in the order they are queued: the redirect for the first GET, then an
// echo for the request at /landing.
TEST_F(GoURLDidezezionTest, FirstAGetOfTheUrlThenTheCallersRequestAtTheRedirect) {
    server_.enqueue(CannedReply::redirect(302, "/landing"));
    server_.enqueue(CannedReply::echoed());
    mac::UrlRequest request = mac::UrlRequest::requestWithURL(server_.url("/go"));
    request.method = "POST";
    request.body = urltest::bytes("a=1&b=2");
    request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    auto delegate = std::make_shared<urltest::RecordingDelegate>();
    auto connection = GoURLDidezezion::connectionWithRequest(request, delegate);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(urltest::serveUntil([&] { return delegate->ended(); }));

    ASSERT_EQ(server_.requestCount(), 2u);
    EXPECT_EQ(server_.requests()[0].method, "GET");
    // The caller's body is held back from the redirecting server and goes only to the destination.
    EXPECT_EQ(server_.requests()[0].body, "");
    EXPECT_EQ(server_.requests()[1].method, "POST");
    EXPECT_EQ(server_.requests()[1].target, "/landing");
    EXPECT_EQ(server_.requests()[1].body, "a=1&b=2");
    // The connection answers redirects itself; everything else reaches the delegate.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"response 200", "data", "finish"}));
    EXPECT_EQ(delegate->text(), "a=1&b=2");
}

TEST_F(GoURLDidezezionTest, DelegateWithoutMethodsHearsNothing) {
    struct Silent : mac::UrlConnectionDelegate {};
    server_.enqueue(CannedReply::make(200, "page", "text/html"));
    auto delegate = std::make_shared<Silent>();
    auto connection =
        GoURLDidezezion::connectionWithRequest(mac::UrlRequest::requestWithURL(server_.url("/")), delegate);
    ASSERT_NE(connection, nullptr);
    // Waits until the request has arrived, so the load is under way before the test lets go of the
    // connection.
    ASSERT_TRUE(urltest::serveUntil([&] { return server_.requestCount() == 1; }));
    // The load keeps the connection alive until it ends; then it lets go of itself and its delegate.
    std::weak_ptr<GoURLDidezezion> loading = connection;
    connection.reset();
    ASSERT_TRUE(urltest::serveUntil([&] { return loading.expired(); }));
    // A request without a URL gives no connection at all.
    EXPECT_EQ(GoURLDidezezion::connectionWithRequest(mac::UrlRequest{}, delegate), nullptr);
}

} // namespace
