// The registration requests as the service reads them, byte for byte, and one request's connection:
// its traffic in the log, its events handed on, a redirect sent as the first request again, and its
// notification at the end.

#include "services/OmbDidezezion.h"

#include "mac/NotificationCenter.h"
#include "mac/url/UrlTestSupport.h"
#include "services/ServiceSettings.h"
#include "support/AppLog.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::CannedReply;

// The bodies are compared as whole strings, so the line breaks, the indentation and the order of
// the attributes here are part of what is expected.
const std::string kFrameHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                               "<soap:Envelope\n"
                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
                               "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"\n"
                               "soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
                               "  <soap:Body>\n";

// The children must bring their own indentation and end with a line break, because the closing
// method tag is appended straight after them. Nothing follows the closing envelope tag, not even a
// line break.
std::string framed(const std::string& method, const std::string& children) {
    return kFrameHead + "    <" + method + " xmlns=\"http://services.tarvolk.lan/schemas\">\n" + children + "    </" +
           method + ">\n  </soap:Body>\n</soap:Envelope>";
}

// The value goes in as given, so a caller passes it already escaped: the attribute "A&B" is
// expected through "A&amp;B".
std::string entry(const std::string& kind, const std::string& name, const std::string& value) {
    return "          <" + kind + ">\n            <name>" + name + "</name>\n            <value>" + value +
           "</value>\n          </" + kind + ">\n";
}

// Only the ampersand and the angle brackets are escaped; both kinds of quote pass unchanged. The
// three attribute groups are written in a fixed order even when the dictionary lacks one or holds
// something else in its place, and such a group then becomes an opening and a closing tag with
// nothing between.
TEST(RegistrationRequests, BodiesAreByteExact) {
    struct Case {
        const char* what;
        std::string body;
        std::string expected;
    };
    // The builder takes the creation date as finished text and writes it unchanged, so this test
    // needs no clock.
    const std::string created = "2023-11-14T22:13:20Z";
    const Case cases[] = {
        {"stub user, markup characters escaped",
         Omb_CreateZorvaStubUserDidezezion::CreateZorvaStubUserRequest("a&b<c>\"d'@example.com"),
         framed("createStubUser", "      <username>a&amp;b&lt;c&gt;\"d'@example.com</username>\n")},
        {"attributes of the sequence, empty serial number, a zone west of Greenwich",
         Omb_SetZorvaAttributesDidezezion::SetZorvaAttributesRequest(
             "u@x.com", Omb_SetZorvaAttributesDidezezion::attributesFor(1033, "", created, -330)),
         framed("setAttributes", "      <username>u@x.com</username>\n"
                                 "      <clientTypeCode>7D90F3A6B2C1E8D5</clientTypeCode>\n"
                                 "      <attributes>\n"
                                 "        <stringAttributes>\n" +
                                     entry("StringAttribute", "HS_SERIAL_NUMBER", "") +
                                     "        </stringAttributes>\n"
                                     "        <numberAttributes>\n" +
                                     entry("NumberAttribute", "HS_LOCALE_ID", "1033") +
                                     entry("NumberAttribute", "TIME_ZONE_OFFSET_IN_MINUTES", "-330") +
                                     "        </numberAttributes>\n"
                                     "        <dateAttributes>\n" +
                                     entry("DateAttribute", "USER_CREATED_DATE", created) +
                                     "        </dateAttributes>\n"
                                     "      </attributes>\n")},
        {"attributes with a missing group and one that is no dictionary",
         Omb_SetZorvaAttributesDidezezion::SetZorvaAttributesRequest(
             "u@x.com",
             mac::Value::dictionary({{"string", mac::Value::dictionary({{"S/N", "A&B"}})}, {"number", "not a group"}})),
         framed("setAttributes", "      <username>u@x.com</username>\n"
                                 "      <clientTypeCode>7D90F3A6B2C1E8D5</clientTypeCode>\n"
                                 "      <attributes>\n"
                                 "        <stringAttributes>\n" +
                                     entry("StringAttribute", "S/N", "A&amp;B") +
                                     "        </stringAttributes>\n"
                                     "        <numberAttributes>\n"
                                     "        </numberAttributes>\n"
                                     "        <dateAttributes>\n"
                                     "        </dateAttributes>\n"
                                     "      </attributes>\n")},
        {"e-mail notification", Omb_SetZorvaEmailDidezezion::SetZorvaEmailRequest("x>y@z.org"),
         framed("setEmailNotification", "      <username>x&gt;y@z.org</username>\n"
                                        "      <notificationTopic>MARKETING</notificationTopic>\n"
                                        "      <enabled>true</enabled>\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.body, c.expected);
    }
}

// The quotes belong to the header's value, which is the schema namespace, a slash and the method
// name. The body is passed through as it is, so a fragment such as "<b/>" is enough here.
TEST(RegistrationRequests, TheRequestIsAPostWithTheQuotedActionOnly) {
    const mac::UrlRequest request =
        OmbDidezezion::registrationRequest(kRegistrationURLSetting, "setAttributes", "<b/>");
    EXPECT_EQ(request.url, "https://services.tarvolk.lan/client_service/services/registration");
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.cachePolicy, mac::UrlCachePolicy::ReloadIgnoringLocalCacheData);
    // The count is asserted before the first header is read, and it also shows that the request
    // sets no other header itself.
    ASSERT_EQ(request.headers.size(), 1u);
    EXPECT_EQ(request.headers[0].first, "SOAPAction");
    EXPECT_EQ(request.headers[0].second, "\"http://services.tarvolk.lan/schemas/setAttributes\"");
    ASSERT_TRUE(request.body.has_value());
    EXPECT_EQ(std::string(request.body->begin(), request.body->end()), "<b/>");
}

// The element's tags stay in the logged text and only what lies between them goes, for each
// occurrence. Where the closing tag is missing, everything behind the opening tag is dropped, so a
// body cut off in the middle of the code does not bring part of it into the log.
TEST(RegistrationRequests, TheLoggedBodyLeavesOutTheClientTypeCode) {
    struct Case {
        std::string body;
        std::string logged;
    };
    const Case cases[] = {
        {"<a><clientTypeCode>7D90F3A6B2C1E8D5</clientTypeCode><b/></a>",
         "<a><clientTypeCode></clientTypeCode><b/></a>"},
        {"<clientTypeCode>1</clientTypeCode><clientTypeCode>2</clientTypeCode>",
         "<clientTypeCode></clientTypeCode><clientTypeCode></clientTypeCode>"},
        {"<clientTypeCode>never closed", "<clientTypeCode>"},
        {"<username>u</username>", "<username>u</username>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(OmbDidezezion::loggedBody(c.body), c.logged);
    }
    // The table uses small fragments; this checks a body as the real builder makes it, against the
    // setting itself, so the check still holds when the code's value changes. The attributes are a
    // null value, since only the code matters here.
    const std::string whole = Omb_SetZorvaAttributesDidezezion::SetZorvaAttributesRequest("u", mac::Value());
    EXPECT_EQ(OmbDidezezion::loggedBody(whole).find(kRegistrationClientTypeCodeSetting), std::string::npos);
}

// Counts the notifications of one name and keeps the last object.
struct NotificationCatcher {
    // The observer captures this, so a catcher has to stay at its address while it is registered.
    // Create it before the connection starts, or an early notification would not be counted.
    explicit NotificationCatcher(const char* name) {
        token = mac::NotificationCenter::defaultCenter().addObserver(name, [this](const mac::Notification& n) {
            ++count;
            object = n.object;
        });
    }
    // Without the removal the center would go on calling a lambda whose captured object is gone,
    // and a later test posting the same name would write into dead memory.
    ~NotificationCatcher() { mac::NotificationCenter::defaultCenter().removeObserver(token); }
    mac::ObserverToken token = 0;
    int count = 0;
    std::any object;
};

// The base class brings the local server; the log member is there for each test from before its
// first request, so the lines about sending are captured too.
class RegistrationConnectionTest : public urltest::UrlLoadingTest {
protected:
    testsupport::AppLog log_;
};

// The two queued replies are used in order: the first request gets the 307, the one to the new
// target gets the 200. The delegate and the observer see a single end for both, which shows that
// the redirect is handled inside the connection.
TEST_F(RegistrationConnectionTest, ARedirectSendsTheFirstRequestAgainAndEventsAreHandedOn) {
    server_.enqueue(CannedReply::redirect(307, "/moved"));
    server_.enqueue(CannedReply::make(200, "<answer>ok</answer>"));
    NotificationCatcher ended(kSetZorvaEmailNotification);
    auto delegate = std::make_shared<urltest::RecordingDelegate>();
    auto connection = Omb_SetZorvaEmailDidezezion::connectionWithURL(server_.url("/registration"), "u@x.org", delegate);
    ASSERT_TRUE(connection);
    // No start call is needed: the connection is already loading when the factory returns it.
    EXPECT_TRUE(connection->isLoading());
    ASSERT_TRUE(urltest::serveUntil([&] { return delegate->ended(); }));
    EXPECT_TRUE(delegate->finished);
    EXPECT_EQ(std::string(delegate->body.begin(), delegate->body.end()), "<answer>ok</answer>");
    EXPECT_EQ(ended.count, 1);
    // An empty object means success; after a failure the same notification carries the error.
    EXPECT_FALSE(ended.object.has_value());
    EXPECT_FALSE(connection->isLoading());

    // Exactly two requests must have arrived, which also makes the index used below valid. The
    // loop then holds both to the same method, body and action, so the redirected request may lose
    // none of them.
    ASSERT_EQ(server_.requestCount(), 2u);
    const std::string body = Omb_SetZorvaEmailDidezezion::SetZorvaEmailRequest("u@x.org");
    for (const auto& request : server_.requests()) {
        SCOPED_TRACE(request.target);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.body, body);
        EXPECT_EQ(request.header("SOAPAction"), "\"http://services.tarvolk.lan/schemas/setEmailNotification\"");
    }
    EXPECT_EQ(server_.requests()[1].target, "/moved");
    // The phrases searched for must match the log output letter by letter, spelling included. Each
    // of the two targets has its own sending line, while the status line is looked for with the
    // final one.
    const std::string text = log_.text();
    EXPECT_NE(text.find("Sending: POST " + server_.url("/registration") + "\n"), std::string::npos);
    EXPECT_NE(text.find("Sending: POST " + server_.url("/moved") + "\n"), std::string::npos);
    EXPECT_NE(text.find("Recieved: " + server_.url("/moved") + " - status: 200"), std::string::npos);
    EXPECT_NE(text.find("<answer>ok</answer>\n"), std::string::npos);
}

// The request goes to port 1 of the loopback host and not to the test server, so it ends with a
// connection error. There is no delegate, so the notification is the only event the test can wait
// for.
TEST_F(RegistrationConnectionTest, AFailureIsLoggedAndCarriedByTheNotification) {
    server_.setDefaultReply(CannedReply::stalled());
    NotificationCatcher ended(kCreateZorvaStubUserNotification);
    auto connection =
        Omb_CreateZorvaStubUserDidezezion::connectionWithURL("http://127.0.0.1:1/registration", "u@x.org", nullptr);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(urltest::serveUntil([&] { return ended.count > 0; }));
    // The any_cast below throws when the object is empty or of another type, so its presence is
    // asserted first. The error it yields is then used to build the expected log line, which keeps
    // the test independent of the system's wording.
    ASSERT_TRUE(ended.object.has_value());
    const auto error = std::any_cast<mac::ErrorRef>(ended.object);
    ASSERT_TRUE(error);
    EXPECT_FALSE(connection->isLoading());
    EXPECT_TRUE(log_.contains("[Error] OmbDidezezion didFailWithError! Error: " + error->localizedDescription()));
}

// The stalled reply keeps the request open, and the wait makes sure that the server has received
// it, so the cancel hits a request under way and not one still to be sent.
TEST_F(RegistrationConnectionTest, ACancelledRequestSaysNothingMore) {
    server_.setDefaultReply(CannedReply::stalled());
    NotificationCatcher ended(kSetZorvaAttributesNotification);
    auto delegate = std::make_shared<urltest::RecordingDelegate>();
    auto connection =
        Omb_SetZorvaAttributesDidezezion::connectionWithURL(server_.url("/r"), "u", 1033, "SN", "t", 60, delegate);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(urltest::serveUntil([&] { return server_.requestCount() == 1; }));
    connection->cancel();
    EXPECT_FALSE(connection->isLoading());
    // Runs what is still queued on the main loop, so that an event delivered late would show up in
    // the checks that follow.
    mac::MainLoop::main().drain();
    EXPECT_EQ(ended.count, 0);
    EXPECT_FALSE(delegate->ended());
    // The attributes body carries the client type code and has been sent by now, so the log had
    // its chance to show it.
    EXPECT_FALSE(log_.contains("7D90F3A6B2C1E8D5"));
}

// An empty URL gives a null pointer in place of a connection, so callers have to test the result
// before using it.
TEST(RegistrationRequests, NoConnectionWithoutAURL) {
    EXPECT_EQ(Omb_SetZorvaEmailDidezezion::connectionWithURL("", "u@x.org", nullptr), nullptr);
}

} // namespace
