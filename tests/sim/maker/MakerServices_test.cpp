// What each of the maker's services answers, and what the journal keeps of it, over http and https.

#include "MakerTestClient.h"

#include "RouterSim.h"
#include "mac/SecretDigest.h"
#include "mac/WorldState.h"
#include "mac/sysconfig/NetworkWorld.h"
#include "world/Files.h"

#include <gtest/gtest.h>

namespace simmaker::test {
namespace {

constexpr const char* kMarker = "Your computer is connected to the Internet.";
const std::string kCheck = std::string("http://") + kWeb + "/internetcheck/index.html";

// An empty journal yields a default Value, because back() on an empty container is undefined. The
// journal is read anew on each call, so call this after the request it should describe.
mac::Value lastEntry(MakerSim& maker) {
    auto journal = maker.journal();
    return journal.empty() ? mac::Value() : journal.back();
}

// The Internet check follows the router simulator's Internet state and the Mac's primary route.
TEST(MakerInternetCheck, FollowsThePrimaryRouteAndTheRoutersInternetLive) {
    // The fixture is built before the router and destroyed after it, so its temporary root lasts
    // for the router's whole life.
    MakerFixture f;
    simrouter::RouterOptions o;
    o.state = simrouter::loadScenario("factory-fresh.plist");
    // The fixture sets the same option on the maker. The later steps change the router while both
    // run and expect the maker's next answer to follow.
    o.worldState = true;
    simrouter::RouterSim router(o);
    router.start();

    // The Mac's primary route goes through 10.0.1.1, which is no simulated router.
    FetchReply reply = get(kCheck);
    EXPECT_FALSE(reply.ok()) << "the default offline answer drops the connection";
    EXPECT_EQ(lastEntry(f.maker())["Outcome"].asString(), "Offline");
    EXPECT_EQ(lastEntry(f.maker())["Router"].asString(), "10.0.1.1");

    // Cabled to the router: online, with the marker.
    ASSERT_TRUE(mac::sysconfig::setInterfaceIPv4("en0", {"192.168.0.100"}, {"255.255.255.0"}, "192.168.0.1"));
    reply = get(kCheck);
    ASSERT_TRUE(reply.ok()) << reply.error;
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find(kMarker), std::string::npos);
    EXPECT_EQ(lastEntry(f.maker())["Outcome"].asString(), "Online");

    // The ISP goes away: offline at the next request.
    router.updateState([](mac::Value& s) { s.mutableDictionary()["ISP"].set("Internet", false); });
    // Nothing is restarted between the state change and this request, so a maker that kept its
    // earlier online answer would fail here.
    EXPECT_FALSE(get(kCheck).ok());
    // The client sees the same failed fetch here as with no primary route, so the journal's Reason
    // is what tells the two apart.
    EXPECT_EQ(lastEntry(f.maker())["Reason"].asString(), "the router has no Internet");

    // And back.
    router.updateState([](mac::Value& s) { s.mutableDictionary()["ISP"].set("Internet", true); });
    EXPECT_TRUE(get(kCheck).ok());

    // No primary route at all.
    ASSERT_TRUE(mac::sysconfig::setInterfaceIPv4("en0", {}, {}, std::nullopt));
    EXPECT_FALSE(get(kCheck).ok());
    EXPECT_EQ(lastEntry(f.maker())["Reason"].asString(), "no primary route");
}

// No router simulator runs here, so the check is offline and the Offline setting alone decides how
// that looks to the client. A client that trusts the status would take two of the three variants
// for a working connection.
TEST(MakerInternetCheck, OfflineVariantsNeverCarryTheMarker) {
    struct Case {
        const char* offline;
        bool connected;
        long status;
        std::size_t visited;
    };
    // Drop gives status 0 because no response arrives, yet it counts one visited address, since
    // fetch() records the requested URL before the transfer. Redirect counts two: the check page
    // and the captive page it leads to.
    const Case cases[] = {{"Drop", false, 0, 1}, {"Captive", true, 200, 1}, {"Redirect", true, 200, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offline);
        // The offline behaviour is part of the world the fixture builds, so each case gets a
        // fixture of its own, torn down at the end of the pass.
        MakerFixture f(mac::Value::dictionary({{"InternetCheck", mac::Value::dictionary({{"Offline", c.offline}})}}));
        FetchRequest request{kCheck};
        // Without this the Redirect case would stop at the 3xx answer with one visited address,
        // not at the 200 of the captive page.
        request.followRedirects = true;
        FetchReply reply = fetch(request);
        EXPECT_EQ(reply.ok(), c.connected) << reply.error;
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.visited.size(), c.visited);
        EXPECT_EQ(reply.body.find(kMarker), std::string::npos);
        if (c.visited == 2) {
            EXPECT_EQ(reply.visited[1], std::string("http://") + kWeb + "/captive/");
        }
    }
}

// With Online set to true the page is served although no router simulator is running, and the
// configured Marker appears in the body under both schemes.
TEST(MakerInternetCheck, TheWorldCanSayOnlineAndChangeTheMarker) {
    MakerFixture f(mac::Value::dictionary(
        {{"InternetCheck", mac::Value::dictionary({{"Online", true}, {"Marker", "Tarvolk reaches you."}})}}));
    for (const char* scheme : {"http", "https"}) {
        SCOPED_TRACE(scheme);
        FetchReply reply = get(std::string(scheme) + "://" + kWeb + "/internetcheck/index.html");
        ASSERT_TRUE(reply.ok()) << reply.error;
        EXPECT_NE(reply.body.find("Tarvolk reaches you."), std::string::npos);
    }
}

TEST(MakerMetrics, EveryApplicationIsAnsweredAndJournalledPairByPair) {
    MakerFixture f;
    const std::string base = std::string("http://") + kRedirect;
    struct Case {
        const char* path;
        const char* application;
    };
    // The last path ends in a slash, and its application is still expected as "devicesetup",
    // without the slash.
    const Case cases[] = {{"/redir/metrics/fenro/fenrosetup", "fenrosetup"},
                          {"/redir/metrics/fenro/adaptersetup", "adaptersetup"},
                          {"/redir/metrics/fenro/lantrove", "lantrove"},
                          {"/redir/metrics/devicesetup/", "devicesetup"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The four cases share one maker. Clearing the journal keeps an entry of the previous case
        // from being taken for this one.
        f.maker().clearJournal();
        // The query mixes the awkward forms: an escaped space, a two-byte UTF-8 character, a name
        // with an empty value and a name with no equals sign.
        const std::string query = std::string("?appid=") + c.application +
                                  "&phase=start&bt=kqm&mn=Vd%2052&osv1=osx10.10&x=%C3%A9&empty=&bare";
        FetchReply reply = get(base + c.path + query);
        ASSERT_TRUE(reply.ok()) << reply.error;
        EXPECT_EQ(reply.status, 200);
        const mac::Value e = lastEntry(f.maker());
        EXPECT_EQ(e["Service"].asString(), "Metrics");
        EXPECT_EQ(e["Application"].asString(), c.application);
        // Query keeps the text as it was sent, escapes included and without the question mark,
        // hence substr(1). Only Pairs holds decoded values, so "mn=Vd%2052" stays as it is here
        // and becomes "Vd 52" there.
        EXPECT_EQ(e["Query"].asString(), query.substr(1));
        // The order is part of what is checked, as the loop below compares by index. Both "empty="
        // and "bare" are expected to give a pair with an empty value, and neither may be dropped.
        const std::pair<const char*, const char*> pairs[] = {
            {"appid", c.application}, {"phase", "start"}, {"bt", "kqm"}, {"mn", "Vd 52"},
            {"osv1", "osx10.10"},     {"x", "\xC3\xA9"},  {"empty", ""}, {"bare", ""}};
        // This must be fatal, since the loop below indexes the journal's pairs by the expected
        // count.
        ASSERT_EQ(e["Pairs"].size(), std::size(pairs));
        for (std::size_t i = 0; i < std::size(pairs); ++i) {
            EXPECT_EQ(e["Pairs"].at(i)["Key"].asString(), pairs[i].first);
            EXPECT_EQ(e["Pairs"].at(i)["Value"].asString(), pairs[i].second);
        }
    }
}

TEST(MakerUpdate, SoftwareIsOfferedFromTheCatalogueByTypeAndVersion) {
    MakerFixture f;
    // The file comes from the world that the fixture has just set up, so this has to follow it.
    // The checksum is computed from the content and written in decimal, so a change to the file
    // needs no change here.
    const std::string crc = std::to_string(sim::files::crc32(*sim::files::read("updates/Rurarud-1.5.zip")));
    struct Case {
        const char* type;
        const char* version;
        bool offered;
    };
    const Case cases[] = {{"Ktx-Vd52", "1.4", true},  {"Ktx-Vd52", "1.4.9.9", true}, {"Ktx-Vd52", "1.5", false},
                          {"Ktx-Vd52", "2.0", false}, {"Ktx-Vd51", "1.0", false},    {"Ktx-Vd52", "", true}};
    for (const char* scheme : {"http", "https"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(scheme) + " " + c.type + " " + c.version);
            FetchReply reply =
                post(std::string(scheme) + "://" + kRedirect + kUpdatePath, softwareRequest(c.type, c.version));
            ASSERT_TRUE(reply.ok()) << reply.error;
            EXPECT_EQ(reply.status, 200);
            const bool hasUri = reply.body.find("<ns:DownloadURI>http://download.tarvolk.lan/updates/Rurarud-1.5.zip"
                                                "</ns:DownloadURI>") != std::string::npos;
            // Comparing with the flag checks both directions: an offer must carry the address and
            // checksum, and a refusal must carry neither.
            EXPECT_EQ(hasUri, c.offered);
            EXPECT_EQ(reply.body.find("<ns:Checksum>" + crc + "</ns:Checksum>") != std::string::npos, c.offered);
            // The response element is expected in both outcomes. Having no update is a normal
            // answer with status 200, not a fault.
            EXPECT_NE(reply.body.find("<ns:GetSoftwareByTypeResponse xmlns:ns=\"http://update.tarvolk.lan/schemas\""),
                      std::string::npos);
            const mac::Value e = lastEntry(f.maker());
            EXPECT_EQ(e["Service"].asString(), "SoftwareUpdate");
            EXPECT_EQ(e["Outcome"].asString(), c.offered ? "Update" : "NoUpdate");
            EXPECT_EQ(e["Method"].asString(), "GetSoftwareByTypeRequest");
            EXPECT_EQ(e["Members"]["InstalledSoftwareType"].asString(), c.type);
            EXPECT_EQ(e["Members"]["GUID"].asString(), "00000000-0000-0000-0000-000000000000");
            // post() adds only a Content-Type header here, so no SOAPAction was sent. The journal
            // must then leave the key out, not store an empty one.
            EXPECT_FALSE(e.contains("SOAPAction"));
        }
    }
}

TEST(MakerUpdate, TheRedirectToTheHttpsUpdateHostKeepsThePost) {
    // An override replaces the whole Update section, so the test starts from the base one. A
    // section with RedirectToHttps alone would lose the catalogue, and the offer expected below
    // with it.
    mac::Value update = MakerFixture::baseSection()["Update"];
    update.set("RedirectToHttps", true);
    MakerFixture f(mac::Value::dictionary({{"Update", update}}));
    const std::string body = softwareRequest("Ktx-Vd52", "1.0");
    // The request is built by hand because post() offers no way to turn on followRedirects.
    FetchRequest request{
        std::string("http://") + kRedirect + kUpdatePath, "POST", body, {"Content-Type: text/xml; charset=utf-8"}};
    request.followRedirects = true;
    FetchReply reply = fetch(request);
    ASSERT_TRUE(reply.ok()) << reply.error;
    ASSERT_EQ(reply.visited.size(), 2u);
    EXPECT_EQ(reply.visited[1], std::string("https://") + kUpdate + kUpdatePath);
    EXPECT_NE(reply.body.find("<ns:DownloadURI>"), std::string::npos);
    auto journal = f.maker().journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0]["Service"].asString(), "UpdateRedirect");
    // A 307 obliges the client to repeat the same method and body at the new address, whereas
    // after a 302 a client may switch to GET and lose the SOAP request.
    EXPECT_EQ(journal[0]["Status"].asInteger(), 307);
    EXPECT_EQ(journal[1]["Service"].asString(), "SoftwareUpdate");
    EXPECT_EQ(journal[1]["Scheme"].asString(), "https");
    EXPECT_EQ(journal[1]["Host"].asString(), kUpdate);
    EXPECT_EQ(journal[1]["HTTPMethod"].asString(), "POST");
    // The digest and the length together show that the second host received the same body as was
    // first posted, not an empty or shortened one.
    EXPECT_EQ(journal[1]["BodyDigest"].asString(), mac::secretDigest(body));
    EXPECT_EQ(journal[1]["BodyBytes"].asInteger(), static_cast<std::int64_t>(body.size()));
}

TEST(MakerUpdate, FirmwareIsOfferedWhenNewerWithTheRequestsGuid) {
    MakerFixture f;
    struct Case {
        const char* model;
        const char* hardware;
        const char* firmware;
        bool offered;
    };
    // The catalogue has 2.1.40.140000 for Tw373 with hardware version 2. In the first case 38 < 40
    // decides at the third part. The second is already current, the third has other hardware and
    // the fourth is an unlisted model, so old firmware alone is not enough.
    const Case cases[] = {{"Tw373", "2", "2.1.38.138879", true},
                          {"Tw373", "2", "2.1.40.140000", false},
                          {"Tw373", "1", "1.0", false},
                          {"Rq880", "2", "1.0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.firmware);
        FetchReply reply = post(std::string("https://") + kUpdate + kUpdatePath,
                                firmwareRequest(c.model, c.hardware, c.firmware, "G-1"));
        ASSERT_TRUE(reply.ok()) << reply.error;
        // The device and its GUID from the request come back whether or not there is an offer. The
        // search text includes line breaks, so it also fixes the layout of these elements.
        EXPECT_NE(reply.body.find("<ns:DeviceList>\n<ns:Device>\n<ns:GUID>G-1</ns:GUID>"), std::string::npos);
        EXPECT_EQ(reply.body.find("<ns:Version>2.1.40.140000</ns:Version>") != std::string::npos, c.offered);
        EXPECT_EQ(reply.body.find("<ns:DownloadURI>http://download.tarvolk.lan/firmware/Tw373-2.1.40.bin"
                                  "</ns:DownloadURI>") != std::string::npos,
                  c.offered);
        const mac::Value e = lastEntry(f.maker());
        EXPECT_EQ(e["Service"].asString(), "FirmwareUpdate");
        // Members follows the nesting of the request's XML, so the model is reached through
        // DeviceList and Device.
        EXPECT_EQ(e["Members"]["DeviceList"]["Device"]["ModelNo"].asString(), c.model);
    }
}

TEST(MakerUpdate, CatalogueVariantsChecksumTextGuidAndAlways) {
    mac::Value update = MakerFixture::baseSection()["Update"];
    // This entry names a full URI and a ready-made Checksum in place of a world File. Both are
    // expected in the reply exactly as written, even a checksum such as "12ab" that is no decimal
    // number.
    update.set("Software", mac::Value::array({mac::Value::dictionary({{"Type", "Ktx-Vd52"},
                                                                      {"Version", "1.5"},
                                                                      {"URI", "https://download.tarvolk.lan/x.zip"},
                                                                      {"Checksum", "12ab"}})}));
    // No HardwareVersion is given, so the entry is expected to match hardware 9 below. Always
    // makes the offer even to a device that already has 2.0, and GUID takes the place of the one
    // in the request.
    update.set("Firmware", mac::Value::array({mac::Value::dictionary(
                               {{"Model", "Tw373"}, {"Version", "2.0"}, {"Always", true}, {"GUID", "OTHER"}})}));
    MakerFixture f(mac::Value::dictionary({{"Update", update}}));
    FetchReply software = post(std::string("http://") + kRedirect + kUpdatePath, softwareRequest("Ktx-Vd52", "1.0"));
    EXPECT_NE(software.body.find("<ns:DownloadURI>https://download.tarvolk.lan/x.zip</ns:DownloadURI>"),
              std::string::npos);
    EXPECT_NE(software.body.find("<ns:Checksum>12ab</ns:Checksum>"), std::string::npos);
    // The request reports 2.0, the very version in the catalogue, so without Always there would be
    // no offer. It sends G-2, and the reply must say OTHER.
    FetchReply firmware =
        post(std::string("http://") + kRedirect + kUpdatePath, firmwareRequest("Tw373", "9", "2.0", "G-2"));
    EXPECT_NE(firmware.body.find("<ns:GUID>OTHER</ns:GUID>"), std::string::npos);
    EXPECT_NE(firmware.body.find("<ns:Version>2.0</ns:Version>"), std::string::npos);
    EXPECT_NE(firmware.body.find("<ns:Checksum>0</ns:Checksum>"), std::string::npos) << "no such world file";
}

TEST(MakerUpdate, BadRequestsGetASoapFault) {
    MakerFixture f;
    const std::string url = std::string("http://") + kRedirect + kUpdatePath;
    struct Case {
        const char* name;
        std::string body;
        const char* reason;
    };
    // Each body gets one step further than the one before: unreadable XML, readable XML with the
    // wrong root, an envelope with a foreign namespace, and the right namespace with an unknown
    // method. A case thus fails for its own reason and not an earlier one.
    const Case cases[] = {
        {"not XML", "<soap:Envelope", "malformed XML"},
        {"not an envelope", "<x/>", "not a SOAP envelope"},
        {"other namespace", soapEnvelope("GetSoftwareByTypeRequest", "http://other/schemas", ""), "unknown namespace"},
        {"unknown method", soapEnvelope("GetCoffeeRequest", kUpdateNamespace, ""), "unknown method"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FetchReply reply = post(url, c.body);
        ASSERT_TRUE(reply.ok());
        // SOAP 1.1 over HTTP sends faults with status 500, even when the fault code puts the blame
        // on the client.
        EXPECT_EQ(reply.status, 500);
        EXPECT_NE(reply.body.find("<faultcode>soapenv:Client</faultcode>"), std::string::npos);
        EXPECT_EQ(lastEntry(f.maker())["Outcome"].asString(), "BadRequest");
        EXPECT_NE(lastEntry(f.maker())["Reason"].asString().find(c.reason), std::string::npos);
    }
    // A GET is turned away by its HTTP method, before there is a SOAP body to find fault with.
    EXPECT_EQ(get(url).status, 405);
}

TEST(MakerDownload, TheWorldsFilesComeWithTheirLengthAndChecksum) {
    MakerFixture f;
    for (const char* scheme : {"http", "https"}) {
        SCOPED_TRACE(scheme);
        FetchReply offer =
            post(std::string(scheme) + "://" + kRedirect + kUpdatePath, softwareRequest("Ktx-Vd52", "1.0"));
        // 16 is the length of "<ns:DownloadURI>", so uriAt points at the first character of the
        // address, and the next '<' ends it.
        const auto uriAt = offer.body.find("<ns:DownloadURI>") + 16;
        const std::string uri = offer.body.substr(uriAt, offer.body.find('<', uriAt) - uriAt);
        // The address is taken from the offer, so this follows the path of a real client. The
        // catalogue's addresses are http even when the offer was requested over https; the
        // download over https is checked at the end of the test.
        FetchReply file = get(uri);
        ASSERT_TRUE(file.ok()) << file.error;
        EXPECT_EQ(file.status, 200);
        EXPECT_EQ(file.header("content-length"), std::to_string(file.body.size()));
        EXPECT_EQ(file.header("content-type"), "application/zip");
        EXPECT_EQ(file.body, *sim::files::read("updates/Rurarud-1.5.zip"));
        EXPECT_NE(offer.body.find("<ns:Checksum>" + std::to_string(sim::files::crc32(file.body)) + "</ns:Checksum>"),
                  std::string::npos);
        const mac::Value e = lastEntry(f.maker());
        EXPECT_EQ(e["Service"].asString(), "Download");
        EXPECT_EQ(e["Length"].asInteger(), static_cast<long long>(file.body.size()));
    }
    FetchReply missing = get(std::string("http://") + kDownload + "/updates/none.zip");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(lastEntry(f.maker())["Outcome"].asString(), "NotFound");

    // The file is added while the maker is running and must be served at once, so the maker cannot
    // work from a list of files made at its start.
    sim::files::put("firmware/late.bin", "late");
    EXPECT_EQ(get(std::string("https://") + kDownload + "/firmware/late.bin").body, "late");
}

TEST(MakerUpgradeCheck, RedirectsWhenNewerAndAnswersWhenNot) {
    MakerFixture f;
    struct Case {
        const char* query;
        long firstStatus;
    };
    // Only the first case is older than the catalogue's 2.1.40.140000. An equal version, an
    // unknown model with an escaped space and an empty query must each be answered directly.
    const Case cases[] = {{"model=Tw373&modelversion=2&fwversion=2.1.38.138879", 302},
                          {"model=Tw373&modelversion=2&fwversion=2.1.40.140000", 200},
                          {"model=A%20B&modelversion=1&fwversion=1.0", 200},
                          {"", 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        FetchRequest request{std::string("http://") + kRedirect + "/redir/update/dunmar/upgradecheck?" + c.query};
        request.followRedirects = true;
        FetchReply reply = fetch(request);
        ASSERT_TRUE(reply.ok()) << reply.error;
        // fetch() returns the status of the last hop, which is 200 in every case. The status of
        // the first answer therefore has to come from the journal, below.
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.visited.size(), c.firstStatus == 302 ? 2u : 1u);
        if (c.firstStatus == 302) {
            EXPECT_EQ(reply.visited[1], "http://www.tarvolk.lan/dunmar/Tw373/2.1.40.140000");
        }
        // A followed redirect makes a second request, so the last entry of the whole journal need
        // not be the check itself. Picking by service finds it, and back() is the current case
        // because the journal is not cleared between cases.
        auto checks = f.maker().requests("UpgradeCheck");
        ASSERT_FALSE(checks.empty());
        EXPECT_EQ(checks.back()["Status"].asInteger(), c.firstStatus);
    }
}

TEST(MakerRegistration, TheThreeRequestsAreAnsweredOverHttpsAndRemembered) {
    MakerFixture f;
    const std::string url = std::string("https://") + kServices + kRegistrationPath;
    // The action is the namespace, a slash and the method, all inside double quotes. The quotes
    // are part of the header's value, and a request without them is refused.
    auto action = [](const char* method) {
        return std::string("SOAPAction: \"") + kRegistrationNamespace + "/" + method + "\"";
    };
    const std::string user = "<username>a&amp;b@example.com</username>";
    // The user has to be created first, since setAttributes for an unknown user is answered with a
    // fault.
    FetchReply created =
        post(url, soapEnvelope("createStubUser", kRegistrationNamespace, user), {action("createStubUser")});
    ASSERT_TRUE(created.ok()) << created.error;
    EXPECT_EQ(created.status, 200);
    EXPECT_NE(created.body.find("<ns:createStubUserResponse"), std::string::npos);

    const std::string attributes =
        user + "<clientTypeCode>7D90F3A6B2C1E8D5</clientTypeCode><attributes><stringAttributes><StringAttribute>"
               "<name>HS_SERIAL_NUMBER</name><value></value></StringAttribute></stringAttributes><numberAttributes>"
               "<NumberAttribute><name>HS_LOCALE_ID</name><value>1033</value></NumberAttribute><NumberAttribute>"
               "<name>TIME_ZONE_OFFSET_IN_MINUTES</name><value>-330</value></NumberAttribute></numberAttributes>"
               "<dateAttributes><DateAttribute><name>USER_CREATED_DATE</name><value>2014-05-06T07:08:09Z</value>"
               "</DateAttribute></dateAttributes></attributes>";
    FetchReply set =
        post(url, soapEnvelope("setAttributes", kRegistrationNamespace, attributes), {action("setAttributes")});
    EXPECT_EQ(set.status, 200);
    FetchReply mail =
        post(url,
             soapEnvelope("setEmailNotification", kRegistrationNamespace,
                          user + "<notificationTopic>MARKETING</notificationTopic><enabled>true</enabled>"),
             {action("setEmailNotification")});
    EXPECT_EQ(mail.status, 200);

    const mac::Value who = f.maker().registrations()["a&b@example.com"];
    EXPECT_EQ(who["Attributes"]["string"]["HS_SERIAL_NUMBER"].asString(), "");
    // Numbers are kept as the text that was sent, sign included, whereas the notification's "true"
    // below becomes a boolean.
    EXPECT_EQ(who["Attributes"]["number"]["TIME_ZONE_OFFSET_IN_MINUTES"].asString(), "-330");
    EXPECT_EQ(who["Attributes"]["date"]["USER_CREATED_DATE"].asString(), "2014-05-06T07:08:09Z");
    EXPECT_TRUE(who["Notifications"]["MARKETING"].asBool());

    auto calls = f.maker().requests("Registration");
    // The calls are in the order they were made, so index 1 below is setAttributes. The count has
    // to be fatal to protect that index.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1]["SOAPAction"].asString(), std::string("\"") + kRegistrationNamespace + "/setAttributes\"");
    // An element that occurs twice is kept as a list, so neither of the two number attributes
    // overwrites the other.
    EXPECT_EQ(calls[1]["Members"]["attributes"]["numberAttributes"]["NumberAttribute"].size(), 2u);
    // The client code never reaches the journal.
    EXPECT_EQ(calls[1]["Members"]["clientTypeCode"].asString(), "(hidden)");
    // The search covers the text of the whole entry, so the code may not turn up under some other
    // key either.
    EXPECT_EQ(calls[1].description().find("7D90F3A6B2C1E8D5"), std::string::npos);
    // A service name followed by a slash and a method narrows the list to the calls of that
    // method.
    EXPECT_EQ(f.maker().requests("Registration/setEmailNotification").size(), 1u);
}

TEST(MakerRegistration, FaultsForWrongActionsUnknownUsersAndClientCodes) {
    MakerFixture f;
    const std::string url = std::string("https://") + kServices + kRegistrationPath;
    // This is a correct action for setAttributes. It is wrong only where a case pairs it with
    // createStubUser.
    const std::string quoted = std::string("SOAPAction: \"") + kRegistrationNamespace + "/setAttributes\"";
    struct Case {
        const char* name;
        std::string method;
        std::string members;
        std::string header;
    };
    const Case cases[] = {
        {"unquoted action", "createStubUser", "<username>u@x</username>",
         std::string("SOAPAction: ") + kRegistrationNamespace + "/createStubUser"},
        {"no action", "createStubUser", "<username>u@x</username>", ""},
        {"action of another method", "createStubUser", "<username>u@x</username>", quoted},
        {"unknown user", "setAttributes", "<username>nobody@x</username>", quoted},
        {"no username", "createStubUser", "",
         std::string("SOAPAction: \"") + kRegistrationNamespace + "/createStubUser\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> headers;
        // The "no action" case must send no SOAPAction at all, which differs from sending one with
        // an empty value.
        if (!c.header.empty())
            headers.push_back(c.header);
        FetchReply reply = post(url, soapEnvelope(c.method, kRegistrationNamespace, c.members), headers);
        EXPECT_EQ(reply.status, 500);
        EXPECT_NE(reply.body.find("<soapenv:Fault>"), std::string::npos);
    }
    // The user is registered properly first, so that the client code is the only thing left to
    // refuse in the next request.
    post(url, soapEnvelope("createStubUser", kRegistrationNamespace, "<username>u@x</username>"),
         {std::string("SOAPAction: \"") + kRegistrationNamespace + "/createStubUser\""});
    FetchReply wrongCode = post(url,
                                soapEnvelope("setAttributes", kRegistrationNamespace,
                                             "<username>u@x</username><clientTypeCode>0</clientTypeCode>"),
                                {quoted});
    EXPECT_EQ(wrongCode.status, 500);
    EXPECT_NE(wrongCode.body.find("unknown client type"), std::string::npos);
}

TEST(MakerPages, RedirectsLeadToPagesOnTheWebAndSupportHosts) {
    // A page is keyed by host and path, with neither scheme nor query. Only Pages is overridden,
    // so the base section's redirect to the printers page stays in force.
    MakerFixture f(mac::Value::dictionary(
        {{"Pages", mac::Value::dictionary({{"support.tarvolk.lan/support/printers", "<html>printers</html>"}})}}));
    struct Case {
        const char* url;
        const char* landed;
        const char* contains;
    };
    // The first address has a redirect of its own in the base section. The next two have none and
    // go to the www host with "/redir" removed. In all three the query is carried over unchanged,
    // so %7B stays escaped. The last two are fetched directly and land where they started.
    const Case cases[] = {
        {"http://redir.tarvolk.lan/redir/support/fenro/lantrove/wirelessprinter?lcid=1033",
         "http://support.tarvolk.lan/support/printers?lcid=1033", "printers"},
        {"http://redir.tarvolk.lan/redir/fenro/lantrove/productregistration?lcid=0",
         "http://www.tarvolk.lan/fenro/lantrove/productregistration?lcid=0", "www.tarvolk.lan/fenro/lantrove"},
        {"http://redir.tarvolk.lan/redir/support/firewallsetting/?bt=kqm&sid=%7BX%7D",
         "http://www.tarvolk.lan/support/firewallsetting/?bt=kqm&sid=%7BX%7D", "firewallsetting"},
        {"http://support.tarvolk.lan/support/Vd52?lcid=1033", "http://support.tarvolk.lan/support/Vd52?lcid=1033",
         "support.tarvolk.lan/support/Vd52"},
        {"http://vd.support.tarvolk.lan/support", "http://vd.support.tarvolk.lan/support", "/support"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        FetchRequest request{c.url};
        request.followRedirects = true;
        FetchReply reply = fetch(request);
        ASSERT_TRUE(reply.ok()) << reply.error;
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.visited.back(), c.landed);
        EXPECT_NE(reply.body.find(c.contains), std::string::npos) << reply.body;
    }
    // Three of the five cases start on the redir host, and each is expected to be redirected
    // exactly once.
    EXPECT_EQ(f.maker().requests("Redirect").size(), 3u);
}

TEST(MakerPages, UnknownPathsAndHostsAreNotFound) {
    MakerFixture f;
    EXPECT_EQ(get(std::string("http://") + kServices + "/elsewhere").status, 404);
    EXPECT_EQ(lastEntry(f.maker())["Outcome"].asString(), "NotFound");
    EXPECT_EQ(get(std::string("http://") + kRedirect + "/other").status, 404);
    // A loopback request naming none of the maker's hosts.
    EXPECT_EQ(get("http://" + f.maker().loopback() + ":" + std::to_string(f.maker().httpPort()) + "/").status, 404);
    // Both kinds of miss give the client a 404, so the journal's Outcome is what separates an
    // unknown host from an unknown path on a known one.
    EXPECT_EQ(lastEntry(f.maker())["Outcome"].asString(), "UnknownHost");
}

} // namespace
} // namespace simmaker::test
