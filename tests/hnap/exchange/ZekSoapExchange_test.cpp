#include "hnap/exchange/ZekSoapExchange.h"

#include "hnap/KitLogCapture.h"
#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/core/ZekParser.h"
#include "hnap/exchange/ZekHttpTransport.h"
#include "hnap/exchange/ZekMethodStubs.h"
#include "support/CannedHttpServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::CannedHttpServer;
using testsupport::CannedReply;

constexpr int32_t kUntouched = 77;

std::string envelope(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>" +
           inner + "</soap:Body></soap:Envelope>\n";
}

std::string isDeviceReadyResponse(const char* result) {
    return envelope("<IsDeviceReadyResponse xmlns=\"http://kelmarstrand.lan/HNAP1/\"><IsDeviceReadyResult>" +
                    std::string(result) + "</IsDeviceReadyResult></IsDeviceReadyResponse>");
}

std::string deviceSettingsResponse(const std::string& deviceName) {
    return envelope("<GetDeviceSettingsResponse xmlns=\"http://kelmarstrand.lan/HNAP1/\">"
                    "<GetDeviceSettingsResult>OK</GetDeviceSettingsResult><Type>GatewayWithWiFi</Type>"
                    "<DeviceName>" +
                    deviceName +
                    "</DeviceName><VendorName>Tarvolk</VendorName>"
                    "<ModelDescription>Router</ModelDescription><ModelName>TR-900</ModelName>"
                    "<FirmwareVersion>1.0.2</FirmwareVersion><PresentationURL>http://192.168.1.1/</PresentationURL>"
                    "<SOAPActions><string>http://kelmarstrand.lan/HNAP1/IsDeviceReady</string></SOAPActions>"
                    "<SubDeviceURLs></SubDeviceURLs><Tasks></Tasks></GetDeviceSettingsResponse>");
}

// A root node that frees what it holds at the end of the test.
struct Node {
    Node() { Zek_Struct_Init(&node); }
    ~Node() { Zek_Struct_Clear(&node); }
    Zek_Struct node;
};

// Tests change the process-wide domain switch; it is off again afterwards whatever happens.
struct AlternateDomain {
    AlternateDomain() { Zek_SetAlternateNamespaceDomain(true); }
    ~AlternateDomain() { Zek_SetAlternateNamespaceDomain(false); }
};

class ZekSoapExchange : public KitLogCapture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Zek_HttpInit()); }
    static void TearDownTestSuite() { Zek_HttpCleanup(); }

    Zek_CallContext context() {
        url_ = server_.url("/HNAP1/");
        return Zek_CallContext{url_.c_str(), "admin", "pw"};
    }

    CannedHttpServer server_;
    std::string url_;
};

TEST_F(ZekSoapExchange, GetDeviceSettingsIsAPlainGet) {
    server_.enqueue(CannedReply::make(200, deviceSettingsResponse("Den")));
    Zek_CallContext call = context();
    Node response;
    int32_t result = kUntouched;
    EXPECT_EQ(Zek_HNAP1_GetDeviceSettings(&call, 5, &response.node, &result), Zek_Client_OK);
    EXPECT_EQ(result, Zek_Result_OK);
    EXPECT_STREQ(Zek_GetEx_String(&response.node, Zek_El_HNAP1_ModelName, ""), "TR-900");

    ASSERT_EQ(server_.requestCount(), 1u);
    const auto request = server_.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/HNAP1/");
    EXPECT_FALSE(request.hasHeader("SOAPAction"));
    EXPECT_FALSE(request.hasHeader("Content-Type"));
    EXPECT_EQ(request.body, "");
    EXPECT_EQ(request.header("Authorization"), "Basic YWRtaW46cHc=");

    std::string log = written();
    EXPECT_EQ(log.find("request data:"), std::string::npos);
    EXPECT_NE(log.find("[Info] Request to " + url_ + " with SOAP action  completed with HTTP status 200\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[Info] http://kelmarstrand.lan/HNAP1/GetDeviceSettings completed with result OK\n"),
              std::string::npos);
}

TEST_F(ZekSoapExchange, PostCarriesSoapActionAndEnvelopeAndTheLogMasksSecrets) {
    server_.enqueue(CannedReply::make(
        200, envelope("<SetDeviceSettingsResponse xmlns=\"http://kelmarstrand.lan/HNAP1/\"><SetDeviceSettingsResult>"
                      "REBOOT</SetDeviceSettingsResult></SetDeviceSettingsResponse>")));
    Zek_CallContext call = context();
    Node request;
    Zek_Set_String(&request.node, Zek_El_HNAP1_DeviceName, "Den");
    Zek_Set_String(&request.node, Zek_El_HNAP1_AdminPassword, "hunter2&<");
    int32_t result = kUntouched;
    EXPECT_EQ(Zek_HNAP1_SetDeviceSettings(&call, 5, &request.node, &result), Zek_Client_OK);
    EXPECT_EQ(result, Zek_Result_REBOOT);
    EXPECT_EQ(request.node.element, Zek_El_HNAP1_SetDeviceSettings);

    ASSERT_EQ(server_.requestCount(), 1u);
    const auto sent = server_.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("SOAPAction"), "\"http://kelmarstrand.lan/HNAP1/SetDeviceSettings\"");
    EXPECT_EQ(sent.header("Content-Type"), "text/xml; charset=\"utf-8\"");
    const std::string expectedBody = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                     "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
                                     "<soap:Body>\n"
                                     "<SetDeviceSettings xmlns=\"http://kelmarstrand.lan/HNAP1/\">\n"
                                     "<DeviceName>Den</DeviceName>\n"
                                     "<AdminPassword>hunter2&amp;&lt;</AdminPassword>\n"
                                     "</SetDeviceSettings>\n"
                                     "</soap:Body>\n"
                                     "</soap:Envelope>\n";
    EXPECT_EQ(sent.body, expectedBody);

    std::string log = written();
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    EXPECT_NE(log.find("[Verbose] " + url_ +
                       " SOAP action http://kelmarstrand.lan/HNAP1/SetDeviceSettings request data:\n"
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("<AdminPassword>********</AdminPassword>\n"), std::string::npos);
    EXPECT_NE(log.find("[Info] http://kelmarstrand.lan/HNAP1/SetDeviceSettings completed with result REBOOT\n"),
              std::string::npos);
}

TEST_F(ZekSoapExchange, EachOutcomeMapsToItsClientResult) {
    const std::string fault = envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Boom</faultstring>"
                                       "</soap:Fault>");
    struct Case {
        const char* name;
        CannedReply reply;
        int32_t clientResult;
        int32_t result;
        const char* logged;
    };
    const Case cases[] = {
        {"200 OK", CannedReply::make(200, isDeviceReadyResponse("OK")), Zek_Client_OK, Zek_Result_OK,
         "[Info] http://kelmarstrand.lan/HNAP1/IsDeviceReady completed with result OK\n"},
        {"200 ERROR", CannedReply::make(200, isDeviceReadyResponse("ERROR")), Zek_Client_OK, Zek_Result_ERROR,
         "[Warning] http://kelmarstrand.lan/HNAP1/IsDeviceReady completed with result ERROR\n"},
        {"200 without Result",
         CannedReply::make(200, envelope("<IsDeviceReadyResponse xmlns=\"http://kelmarstrand.lan/HNAP1/\"/>")),
         Zek_Client_OK, Zek_Result_ERROR,
         "[Warning] http://kelmarstrand.lan/HNAP1/IsDeviceReady completed with result ERROR\n"},
        {"200 malformed", CannedReply::make(200, "<soap:Envelope><unclosed>"), Zek_Client_ParseError, kUntouched,
         "completed with HTTP status 200\n"},
        {"200 not XML at all", CannedReply::make(200, "Router ready", "text/plain"), Zek_Client_ParseError, kUntouched,
         "completed with HTTP status 200\n"},
        {"401 with a body that does not parse", CannedReply::make(401, "<html>Unauthorized", "text/html"),
         Zek_Client_AuthFailure, kUntouched, "completed with HTTP status 401\n"},
        {"404", CannedReply::make(404, "Not Found", "text/plain"), Zek_Client_HttpError, kUntouched,
         "completed with HTTP status 404\n"},
        {"302", CannedReply::make(302, "").withHeader("Location", "http://10.0.0.1/"), Zek_Client_HttpError, kUntouched,
         "completed with HTTP status 302\n"},
        {"500 with a valid Fault", CannedReply::make(500, fault), Zek_Client_SoapFault, kUntouched,
         "[Error] SOAP Fault:\n    faultcode: soap:Server\n    faultstring: Boom\n    faultactor: \n    detail: \n"},
        {"500 with a response instead of a Fault", CannedReply::make(500, isDeviceReadyResponse("OK")),
         Zek_Client_ParseError, kUntouched, "completed with HTTP status 500\n"},
        {"500 malformed", CannedReply::make(500, "Internal error", "text/plain"), Zek_Client_ParseError, kUntouched,
         "completed with HTTP status 500\n"},
    };
    Zek_CallContext call = context();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        server_.enqueue(c.reply);
        int32_t result = kUntouched;
        EXPECT_EQ(Zek_HNAP1_IsDeviceReady(&call, 5, &result), c.clientResult);
        EXPECT_EQ(result, c.result);
        EXPECT_NE(written().find(c.logged), std::string::npos) << written();
    }
}

TEST_F(ZekSoapExchange, NoStatusIsAConnectionError) {
    std::string refusedURL = "http://127.0.0.1:" + std::to_string(CannedHttpServer::unusedPort()) + "/HNAP1/";
    std::string unmappedURL = "http://192.168.1.1/HNAP1/";
    for (const std::string& url : {refusedURL, unmappedURL}) {
        SCOPED_TRACE(url);
        Zek_CallContext call{url.c_str(), "admin", "pw"};
        int32_t result = kUntouched;
        EXPECT_EQ(Zek_HNAP1_IsDeviceReady(&call, 5, &result), Zek_Client_ConnectionError);
        EXPECT_EQ(result, kUntouched);
    }
}

TEST_F(ZekSoapExchange, StalledRouterTimesOutAsAConnectionError) {
    server_.enqueue(CannedReply::stalled());
    Zek_CallContext call = context();
    int32_t result = kUntouched;
    EXPECT_EQ(Zek_HNAP1_IsDeviceReady(&call, 1, &result), Zek_Client_ConnectionError);
    server_.releaseStalls();
    EXPECT_NE(written().find("failed with CURL error 28 ("), std::string::npos);
}

TEST_F(ZekSoapExchange, RebootWithAnIncompleteResponseIsAParseErrorThatKeepsTheResult) {
    server_.enqueue(CannedReply::make(
        200, envelope("<GetDeviceSettingsResponse xmlns=\"http://kelmarstrand.lan/HNAP1/\"><GetDeviceSettingsResult>"
                      "REBOOT</GetDeviceSettingsResult></GetDeviceSettingsResponse>")));
    Zek_CallContext call = context();
    Node response;
    int32_t result = kUntouched;
    EXPECT_EQ(Zek_HNAP1_GetDeviceSettings(&call, 5, &response.node, &result), Zek_Client_ParseError);
    EXPECT_EQ(result, Zek_Result_REBOOT);
}

TEST_F(ZekSoapExchange, InvalidRequestIsNotSent) {
    Zek_CallContext call = context();
    Node request;
    Zek_Set_String(&request.node, Zek_El_HNAP1_DeviceName, "Den"); // AdminPassword is required
    int32_t result = kUntouched;
    EXPECT_EQ(Zek_HNAP1_SetDeviceSettings(&call, 5, &request.node, &result), Zek_Client_OK);
    EXPECT_EQ(result, Zek_Result_ERROR);
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(ZekSoapExchange, AlternateDomainChangesExtensionMethodsOnly) {
    AlternateDomain alternate;
    Zek_CallContext call = context();
    for (const char* replyDomain : {"zorva.lan", "tarvolk.lan"}) {
        SCOPED_TRACE(replyDomain);
        forget();
        size_t before = server_.requestCount();
        server_.enqueue(CannedReply::make(
            200, envelope(std::string("<SetPPPCredentialsResponse xmlns=\"http://") + replyDomain +
                          "/HNAPExt/DSLRouter/\"><SetPPPCredentialsResult>OK</SetPPPCredentialsResult>"
                          "</SetPPPCredentialsResponse>")));
        Node request;
        Zek_Set_String(&request.node, Zek_El_DSLRouter_Username, "user");
        Zek_Set_String(&request.node, Zek_El_DSLRouter_Password, "ppp-secret");
        int32_t result = kUntouched;
        EXPECT_EQ(Zek_DSLRouter_SetPPPCredentials(&call, 5, &request.node, &result), Zek_Client_OK);
        EXPECT_EQ(result, Zek_Result_OK);
        ASSERT_EQ(server_.requestCount(), before + 1);
        const auto sent = server_.requests().back();
        EXPECT_EQ(sent.header("SOAPAction"), "\"http://tarvolk.lan/HNAPExt/DSLRouter/SetPPPCredentials\"");
        EXPECT_NE(sent.body.find("<SetPPPCredentials xmlns=\"http://tarvolk.lan/HNAPExt/DSLRouter/\">"),
                  std::string::npos)
            << sent.body;
        // The completion line is built while parsing, so it names the primary domain.
        EXPECT_NE(written().find("http://zorva.lan/HNAPExt/DSLRouter/SetPPPCredentials completed with result OK"),
                  std::string::npos)
            << written();
        EXPECT_EQ(written().find("ppp-secret"), std::string::npos);
    }

    server_.enqueue(CannedReply::make(200, isDeviceReadyResponse("OK")));
    int32_t result = kUntouched;
    EXPECT_EQ(Zek_HNAP1_IsDeviceReady(&call, 5, &result), Zek_Client_OK);
    EXPECT_EQ(server_.requests().back().header("SOAPAction"), "\"http://kelmarstrand.lan/HNAP1/IsDeviceReady\"");
}

TEST(ZekSOAPAction, LongestActionFitsItsBufferExactly) {
    Zek_Element longest = Zek_El_DSLRouter_GetRegionalWANDidezezionDetectionStatus;
    char buffer[Zek_SOAPActionBufferSize + 8];
    EXPECT_EQ(Zek_BuildSOAPAction(longest, buffer, Zek_SOAPActionBufferSize), 1);
    EXPECT_STREQ(buffer, "http://zorva.lan/HNAPExt/DSLRouter/GetRegionalWANDidezezionDetectionStatus");
    {
        AlternateDomain alternate;
        Zek_SetMessageDirection(Zek_MessageBuilding);
        ASSERT_EQ(Zek_BuildSOAPAction(longest, buffer, Zek_SOAPActionBufferSize), 1);
        EXPECT_EQ(std::strlen(buffer), Zek_SOAPActionBufferSize - 1);
        EXPECT_STREQ(buffer, "http://tarvolk.lan/HNAPExt/DSLRouter/GetRegionalWANDidezezionDetectionStatus");
        EXPECT_EQ(Zek_BuildSOAPAction(longest, buffer, Zek_SOAPActionBufferSize - 1), 0);
        // While parsing, the alternate domain is read back as the primary one.
        Zek_SetMessageDirection(Zek_MessageParsing);
        ASSERT_EQ(Zek_BuildSOAPAction(longest, buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, "http://zorva.lan/HNAPExt/DSLRouter/GetRegionalWANDidezezionDetectionStatus");
        Zek_SetMessageDirection(Zek_MessageBuilding);
        ASSERT_EQ(Zek_BuildSOAPAction(Zek_El_HNAP1_Reboot, buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, "http://kelmarstrand.lan/HNAP1/Reboot");
    }
    EXPECT_EQ(Zek_BuildSOAPAction(longest, buffer, 0), 0);
    EXPECT_EQ(Zek_BuildSOAPAction(Zek_ElementCount, buffer, sizeof buffer), 0);
}

TEST(ZekTextBuffer, AppendsKeepTheTextTerminated) {
    Zek_TextBuffer buffer{nullptr, 0, 0};
    Zek_TextBuffer_Append(&buffer, "abc", 3);
    EXPECT_EQ(buffer.capacity, 4u);
    Zek_TextBuffer_Append(&buffer, "", 0);
    Zek_TextBuffer_Append(&buffer, "de", 2);
    EXPECT_EQ(buffer.length, 5u);
    EXPECT_EQ(buffer.capacity, 6u);
    EXPECT_STREQ(buffer.data, "abcde");
    Zek_TextBuffer_Free(&buffer);
    EXPECT_EQ(buffer.data, nullptr);
}

// What the body receiver hands the parser, piece by piece.
struct FeedLog {
    std::string fed;
    std::vector<size_t> pieces;
    int failAfter = -1; // the feed with this index reports a parse error
};

int recordFeed(void* context, const char* data, size_t length) {
    auto* log = static_cast<FeedLog*>(context);
    log->pieces.push_back(length);
    log->fed.append(data, length);
    return static_cast<int>(log->pieces.size()) - 1 == log->failAfter ? Zek_ParseMalformed : Zek_ParseOK;
}

TEST(ZekReceiveBody, BrokenUtf8BecomesQuestionMarksAndSplitCharactersWaitForTheirRest) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::string fed;
        std::string stillHeld;
    };
    const Case cases[] = {
        {"plain text", {"<a>x</a>"}, "<a>x</a>", ""},
        {"lone lead between plain bytes", {"\x41\xC3\x41"}, "\x41\x3F\x41", ""},
        {"invalid byte", {"\xFF"}, "?", ""},
        {"stray continuation", {"\xC3\xA9\x80"}, "\xC3\xA9?", ""},
        {"two-byte character split", {"x\xC3", "\xA9y"}, "x\xC3\xA9y", ""},
        {"four-byte character over three chunks", {"\xF0", "\x9F", "\x98\x80!"}, "\xF0\x9F\x98\x80!", ""},
        {"cut sequence broken by the next chunk", {"\xE2\x82", "\x41"}, "??A", ""},
        {"only the start of a character", {"\xE2\x82"}, "", "\xE2\x82"},
        {"held lead broken, next held lead completes", {"\xE2", "\xC3\xA9z"}, "?\xC3\xA9z", ""},
        {"short chunk joins the hold", {"ab\xF0\x9F", "\x41", "BC"}, "ab??ABC", ""},
        {"held lead broken, later held lead cut again", {"\xE2\xF0", "\x9F", "\x98\x80"}, "?\xF0\x9F\x98\x80", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char hold[4] = {};
        uint32_t holdCount = 0;
        int result = Zek_ParseOK;
        FeedLog log;
        for (std::string chunk : c.chunks)
            EXPECT_EQ(Zek_RepairUtf8AndFeed(hold, &holdCount, &result, chunk.data(), chunk.size(), &recordFeed, &log),
                      chunk.size());
        EXPECT_EQ(log.fed, c.fed);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(hold), holdCount), c.stillHeld);
        for (size_t piece : log.pieces)
            EXPECT_GT(piece, 0u); // a zero-byte feed would end the document
    }
}

// Long plain runs around broken and whole characters, at every offset within a word, in one piece
// and split in two after every byte.
TEST(ZekReceiveBody, PlainRunsAroundCharactersAtEveryOffset) {
    for (size_t offset = 0; offset < 18; ++offset) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        const std::string plain(offset, 'a');
        const std::string input = plain + "\xFF" + std::string(9, 'b') + "\xC3\xA9" + plain + "\x80" +
                                  std::string(offset % 8, 'c') + "\xE2\x82";
        const std::string fed =
            plain + "?" + std::string(9, 'b') + "\xC3\xA9" + plain + "?" + std::string(offset % 8, 'c');
        for (size_t cut = 0; cut <= input.size(); cut += offset + 1) {
            SCOPED_TRACE("cut " + std::to_string(cut));
            unsigned char hold[4] = {};
            uint32_t holdCount = 0;
            int result = Zek_ParseOK;
            FeedLog log;
            for (std::string chunk : {input.substr(0, cut), input.substr(cut)})
                if (!chunk.empty()) {
                    EXPECT_EQ(
                        Zek_RepairUtf8AndFeed(hold, &holdCount, &result, chunk.data(), chunk.size(), &recordFeed, &log),
                        chunk.size());
                }
            EXPECT_EQ(log.fed, fed);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(hold), holdCount), "\xE2\x82");
        }
    }
}

TEST(ZekReceiveBody, ParseErrorStopsTheTransfer) {
    unsigned char hold[4] = {};
    uint32_t holdCount = 0;
    int result = Zek_ParseOK;
    FeedLog log;
    log.failAfter = 0;
    std::string first = "<bad", second = "more";
    EXPECT_EQ(Zek_RepairUtf8AndFeed(hold, &holdCount, &result, first.data(), first.size(), &recordFeed, &log), 0u);
    EXPECT_EQ(result, Zek_ParseMalformed);
    EXPECT_EQ(Zek_RepairUtf8AndFeed(hold, &holdCount, &result, second.data(), second.size(), &recordFeed, &log), 0u);
    EXPECT_EQ(log.pieces.size(), 1u);
}

TEST(ZekReceiveBody, SplitCharactersParseAsIfTheyArrivedWhole) {
    const std::string name = "Caf\xC3\xA9 \xE2\x98\x95 \xF0\x9F\x98\x80";
    const std::string body = deviceSettingsResponse(name);
    auto parse = [](const std::vector<std::string>& pieces, std::string* deviceName) {
        Node response;
        Zek_ParseContext context{};
        if (Zek_ParseBegin(nullptr, &context, &response.node) != Zek_ParseOK)
            return -1;
        for (std::string piece : pieces)
            if (Zek_ReceiveBody(&context, piece.data(), piece.size()) != piece.size())
                break;
        int result = context.receiveResult;
        if (result == Zek_ParseOK)
            result = Zek_ParseFeed(&context, nullptr, 0);
        Zek_ParseEnd(&context);
        *deviceName = Zek_GetEx_String(&response.node, Zek_El_HNAP1_DeviceName, "");
        return result;
    };
    std::string whole;
    ASSERT_EQ(parse({body}, &whole), Zek_ParseOK);
    EXPECT_EQ(whole, name);
    size_t start = body.find(name);
    for (size_t cut = start; cut <= start + name.size(); ++cut) {
        SCOPED_TRACE(cut - start);
        std::string split;
        EXPECT_EQ(parse({body.substr(0, cut), body.substr(cut)}, &split), Zek_ParseOK);
        EXPECT_EQ(split, name);
    }
    // The four-byte character over three pieces, the middle one holding only its second byte.
    size_t emoji = body.find("\xF0\x9F");
    std::string split;
    EXPECT_EQ(parse({body.substr(0, emoji + 1), body.substr(emoji + 1, 1), body.substr(emoji + 2)}, &split),
              Zek_ParseOK);
    EXPECT_EQ(split, name);
}

} // namespace
