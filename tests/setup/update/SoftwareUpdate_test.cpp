// The software-update exchange: the request text byte for byte, the answer's reading, and one check
// against the maker's update service.
#include "setup/update/SoftwareUpdate.h"
#include "setup/update/UpdateSoap.h"

#include "UpdateWorld.h"
#include "mac/SecretDigest.h"

namespace {

using namespace updatetest;

// Checks the software-update exchange in three parts: the request text, the reading of an answer,
// and a whole check against the simulated maker. The text here is spelled out apart from the code
// under test, so a changed element order or an added space fails the comparison. Values go in as
// given, so a caller passes them already escaped. Overrides set in the stored preferences stay in
// force for the rest of a test, which makes the order of steps inside a test matter; the fixture
// resets them between tests.
std::string expectedRequest(const std::string& mac, const std::string& version, const std::string& language,
                            const std::string& country, const std::string& osName = "OSX_10_8") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body>"
           "<GetSoftwareByTypeRequest xmlns=\"http://update.tarvolk.lan/schemas\">"
           "<SerialNumber></SerialNumber><GUID>00000000-0000-0000-0000-000000000000</GUID><Name></Name>"
           "<Description></Description><MacAddress>" +
           mac +
           "</MacAddress><Hostname></Hostname><IPAddress></IPAddress><IPSubnetMask></IPSubnetMask>"
           "<GatewayMacAddress></GatewayMacAddress><OSVersion></OSVersion><OSServicePack></OSServicePack>"
           "<CPUSpeed></CPUSpeed><CPUVendor></CPUVendor><CPUName></CPUName><CPUFamily></CPUFamily>"
           "<InstalledSoftwareType>Ktx-Vd52</InstalledSoftwareType>"
           "<InstalledSoftwareUUID>00000000-0000-0000-0000-000000000000</InstalledSoftwareUUID>"
           "<InstalledSoftwareVersion>" +
           version +
           "</InstalledSoftwareVersion><InstalledSoftwareRevision></InstalledSoftwareRevision>"
           "<OSName>" +
           osName + "</OSName><LanguageCode>" + language + "</LanguageCode><CountryCode>" + country +
           "</CountryCode></GetSoftwareByTypeRequest></soap:Body></soap:Envelope>";
}

class SoftwareUpdateTest : public UpdateFixture {};

TEST_F(SoftwareUpdateTest, RequestIsOneExactLineWithOverridesEscapedWhenSet) {
    // With no override set, the MAC address is empty and the version is the bundle's own. This
    // comes first because the overrides below would change the result.
    EXPECT_EQ(SoftwareUpdateRequest(1033, "Vd52").request(), expectedRequest("", GetBundleVersionString(), "en", "US"));

    auto preferences = HSStoredPreferences::storedPreferences();
    preferences->setValue(mac::Value("00:11:22:33:44:55"), "UpdateMACAddressOverride");
    // The raw value holds all three characters to be escaped; the expected text below has them as
    // entities, because expectedRequest inserts its arguments unchanged.
    preferences->setValue(mac::Value("1.0<&>2"), "UpdateSoftwareVersionOverride");
    EXPECT_EQ(SoftwareUpdateRequest(1036, "Vd52").request(),
              expectedRequest("00:11:22:33:44:55", "1.0&lt;&amp;&gt;2", "fr", "FR"));
}

TEST_F(SoftwareUpdateTest, TheSystemNameCarriesTheMinorVersion) {
    const std::string versionFile = "/System/Library/CoreServices/SystemVersion.plist";
    struct Case {
        const char* version; // nullptr: the system version cannot be read
        // Only the first two parts of the version count: "10.10.3" gives OSX_10_10, with both
        // digits of the minor number kept. An unreadable version counts as minor 0.
        const char* osName;
    } cases[] = {{"10.10.3", "OSX_10_10"}, {"10.6", "OSX_10_6"}, {nullptr, "OSX_10_0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.osName);
        // Without this the nullptr case would still find the "10.6" file of the case before it.
        // The cases also rely on the version being read anew for each request.
        std::filesystem::remove(root_.host(versionFile));
        if (c.version) {
            ASSERT_TRUE(mac::writePlistFile(root_.host(versionFile),
                                            mac::Value::dictionary({{"ProductVersion", c.version}}),
                                            mac::PlistFormat::Xml));
        }
        EXPECT_EQ(SoftwareUpdateRequest(1033, "Vd52").request(),
                  expectedRequest("", GetBundleVersionString(), "en", "US", c.osName));
    }
}

TEST_F(SoftwareUpdateTest, AnswersAreReadByTheirPrefixedNames) {
    // Binds the chosen prefix to the same namespace address, so the "other prefix" case differs
    // from a good offer in its prefix alone. It expects no URL, which shows that names are matched
    // with the literal "ns:" and not by namespace.
    auto answer = [](const std::string& inner, const std::string& prefix = "ns") {
        return "<?xml version=\"1.0\"?><soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:" +
               prefix + "=\"http://update.tarvolk.lan/schemas\"><soapenv:Body><" + prefix +
               ":GetSoftwareByTypeResponse>" + inner + "</" + prefix +
               ":GetSoftwareByTypeResponse></soapenv:Body></soapenv:Envelope>";
    };
    struct Case {
        const char* name;
        std::string text;
        bool parsed;
        // nullopt means that no offer is reported, and that needs both elements: a DownloadURI
        // without a Checksum gives nullopt. A Checksum that is present but unreadable still lets
        // the URL through.
        std::optional<std::string> url;
        // Leading digits are taken and the rest is dropped, so "42abc" reads as 42, while "x1"
        // starts with no digit and reads as 0.
        std::uint32_t crc;
    } cases[] = {
        {"offer", answer("<ns:DownloadURI>http://d/p.zip</ns:DownloadURI><ns:Checksum>305419896</ns:Checksum>"), true,
         "http://d/p.zip", 305419896u},
        {"digits then letters", answer("<ns:DownloadURI>u</ns:DownloadURI><ns:Checksum>42abc</ns:Checksum>"), true, "u",
         42u},
        {"checksum without digits", answer("<ns:DownloadURI>u</ns:DownloadURI><ns:Checksum>x1</ns:Checksum>"), true,
         "u", 0u},
        {"no checksum", answer("<ns:DownloadURI>u</ns:DownloadURI>"), true, std::nullopt, 0u},
        {"no offer", answer(""), true, std::nullopt, 0u},
        {"other prefix", answer("<x:DownloadURI>u</x:DownloadURI><x:Checksum>1</x:Checksum>", "x"), true, std::nullopt,
         0u},
        {"not XML", "<soapenv:Envelope>", false, std::nullopt, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareUpdateResponseParser parser;
        // True says only that the text was read as XML. An answer without an offer also returns
        // true, so the URL has to be looked at separately.
        EXPECT_EQ(parser.parseResponse(c.text), c.parsed);
        EXPECT_EQ(parser.downloadURL(), c.url);
        EXPECT_EQ(parser.crc32(), c.crc);
    }
}

TEST_F(SoftwareUpdateTest, CheckPostsWithoutSOAPActionAndReportsTheOffer) {
    // The package must be stored before the check, since the checksum expected below is computed
    // from the stored zip.
    publishPackage(signedApplication());
    std::string url;
    std::uint32_t crc = 0;
    ASSERT_TRUE(CheckForSoftwareUpdate(1033, "Vd52", &url, &crc, 5.0, {}));
    EXPECT_EQ(url, "http://download.tarvolk.lan/" + std::string(kPackageName));
    EXPECT_EQ(crc, sim::files::crc32(*sim::files::read(kPackageName)));
    // A found update is logged at error level, so the mark is [Error] although the check
    // succeeded.
    EXPECT_TRUE(log_->contains("[Error] _CheckForSoftwareUpdate : Found a software update."));

    auto requests = maker_->requests("SoftwareUpdate");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["HTTPMethod"].asString(), "POST");
    EXPECT_EQ(requests[0]["Host"].asString(), "redir.tarvolk.lan");
    EXPECT_EQ(requests[0]["Path"].asString(), "/redir/update/fenro/lantrove/");
    EXPECT_EQ(requests[0]["Query"].asString(), "bt=kqm");
    EXPECT_FALSE(requests[0].contains("SOAPAction"));
    // The recorded body is compared by digest with a newly built request. That works only while
    // the preferences are those of the check, so it must stay ahead of the version override below.
    EXPECT_EQ(requests[0]["BodyDigest"].asString(), mac::secretDigest(SoftwareUpdateRequest(1033, "Vd52").request()));

    // Nothing newer for this version: a successful check that leaves the out values alone.
    HSStoredPreferences::storedPreferences()->setValue(mac::Value("2.0"), "UpdateSoftwareVersionOverride");
    // The override equals the version on offer, 2.0. The marker text would be lost if the check
    // cleared or filled the URL.
    std::string none = "kept";
    EXPECT_TRUE(CheckForSoftwareUpdate(1033, "Vd52", &none, &crc, 5.0, {}));
    EXPECT_EQ(none, "kept");
}

TEST_F(SoftwareUpdateTest, FailuresOfTheExchangeAreLogged) {
    struct Case {
        const char* name;
        simmaker::FaultKind kind;
        // A dropped and a stalled exchange end in the same line, as both fail while sending; a
        // malformed answer gets past that and fails in parsing.
        const char* line;
    } cases[] = {
        {"dropped", simmaker::FaultKind::Drop, "_CheckForSoftwareUpdate : Failed to send the software update request."},
        {"stalled past the time-out", simmaker::FaultKind::Stall,
         "_CheckForSoftwareUpdate : Failed to send the software update request."},
        {"malformed", simmaker::FaultKind::Malformed,
         "_CheckForSoftwareUpdate : Failed to parse the software update response."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults stay registered on the maker, which lives for the whole test, so the previous
        // case's fault is removed before the next is added.
        maker_->clearFaults();
        maker_->addFault({.service = "SoftwareUpdate", .call = 0, .kind = c.kind, .stallMs = 600000});
        const std::uint64_t start = mac::Clock::monotonicMs();
        std::string url;
        std::uint32_t crc = 0;
        EXPECT_FALSE(CheckForSoftwareUpdate(1033, "Vd52", &url, &crc, 5.0, {}));
        // The time-out of 5.0 s is 5000 ms, and 100 ms are left as slack. The clock is virtual, so
        // the 600000 ms stall costs no real waiting.
        EXPECT_LE(mac::Clock::monotonicMs() - start, 5100u);
        EXPECT_TRUE(log_->contains(c.line));
        EXPECT_TRUE(url.empty());
    }
}

} // namespace
