// The firmware-update exchange: the request text, the answer read for the GUID sent and a newer
// version only, the check against the maker's service, and the firmware download's CRC test.
#include "setup/update/FirmwareUpdate.h"

#include "UpdateWorld.h"

#include <regex>

namespace {

using namespace updatetest;

class FirmwareUpdateTest : public UpdateFixture {
protected:
    // Makes one firmware entry the maker's whole offer, replacing any earlier one. The image's
    // bytes contain the version, so each version has its own CRC. Without a guid the entry carries
    // none, and the answer then counts for whatever GUID the thread sent; a given guid makes the
    // answer name another device.
    void offerFirmware(const std::string& version, const std::string& guid = {}) {
        sim::files::put("firmware/Tw373.bin", "firmware image " + version);
        maker_->updateSection([&](mac::Value& s) {
            mac::Value entry = mac::Value::dictionary(
                {{"Model", "Tw373"}, {"HardwareVersion", "A1"}, {"Version", version}, {"File", "firmware/Tw373.bin"}});
            if (!guid.empty())
                entry.set("GUID", guid);
            mac::Value update = s["Update"];
            update.set("Firmware", mac::Value(mac::Array{entry}));
            s.set("Update", update);
        });
    }
    FirmwareInputs inputs(const std::string& current = "1.0.2.6") { return {"Tw373", "A1", current, "US", "EN"}; }
};

// The whole text is compared, so element order, empty elements and fixed values such as the zero
// UUID are all held in place. The model and hardware version contain markup characters to show the
// escaping: Tw<373> becomes Tw&lt;373&gt; and A&1 becomes A&amp;1. The language and country codes
// occur twice, empty at the top and filled in only inside Device.
TEST_F(FirmwareUpdateTest, RequestIsOneExactLine) {
    // This stored override is what the request shows as MacAddress, which keeps the expected text
    // the same on any machine.
    HSStoredPreferences::storedPreferences()->setValue(mac::Value("AA:BB"), "UpdateMACAddressOverride");
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body>"
        "<GetFirmwareRequest xmlns=\"http://update.tarvolk.lan/schemas\"><LanguageCode></LanguageCode>"
        "<CountryCode></CountryCode><ServiceProvider></ServiceProvider><DeviceList><Device>"
        "<MacAddress>AA:BB</MacAddress><HardwareVersion>A&amp;1</HardwareVersion><IsGateway>false</IsGateway>"
        "<Name></Name><Description></Description><Hostname></Hostname><IPAddress></IPAddress>"
        "<IPSubnetMask></IPSubnetMask><IsOnline>false</IsOnline><SerialNumber></SerialNumber><ModelNo>Tw&lt;373&gt;</"
        "ModelNo>"
        "<CurrentFirmwareName></CurrentFirmwareName><CurrentFirmwareVersion>1.0</CurrentFirmwareVersion>"
        "<CurrentFirmwareRevision></CurrentFirmwareRevision><UUID>00000000-0000-0000-0000-000000000000</UUID>"
        "<Manufacturer></Manufacturer><ManufacturerWebsite></ManufacturerWebsite><IsWireless>false</IsWireless>"
        "<PlayerID></PlayerID><FirmwareDate>0000-00-00T00:00:00Z</FirmwareDate><GUID>G-1</GUID><SubType></SubType>"
        "<GatewayMacAddress></GatewayMacAddress><LanguageCode>EN</LanguageCode><CountryCode>US</CountryCode>"
        "</Device></DeviceList></GetFirmwareRequest></soap:Body></soap:Envelope>";
    EXPECT_EQ(FirmwareUpdateRequest("Tw<373>", "A&1", "1.0", "US", "EN", "G-1").request(), expected);
}

TEST_F(FirmwareUpdateTest, AnOfferCountsOnlyForTheGUIDSentAndANewerVersion) {
    // The answer uses the prefixes soapenv and ns, unlike the request's own, so the parser has to
    // find the elements whatever prefix they carry.
    auto answer = [](const std::string& guid, const std::string& firmware) {
        return "<soapenv:Envelope xmlns:soapenv=\"s\" xmlns:ns=\"n\"><soapenv:Body><ns:GetFirmwareResponse>"
               "<ns:DeviceList><ns:Device><ns:GUID>" +
               guid + "</ns:GUID><ns:FirmwareList><ns:Firmware>" + firmware +
               "</ns:Firmware></ns:FirmwareList></ns:Device></ns:DeviceList></ns:GetFirmwareResponse></soapenv:Body>"
               "</soapenv:Envelope>";
    };
    auto firmware = [](const std::string& version, bool checksum = true) {
        return "<ns:Version>" + version + "</ns:Version><ns:DownloadURI>http://d/f.bin</ns:DownloadURI>" +
               (checksum ? "<ns:Checksum>77</ns:Checksum>" : "");
    };
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> version;
    } cases[] = {
        {"newer", answer("G-1", firmware("1.0.3")), "1.0.3"},
        {"build form is newer", answer("G-1", firmware("1.0.2 build 7")), "1.0.2 build 7"},
        {"equal", answer("G-1", firmware("1.0.2.6")), std::nullopt},
        {"older", answer("G-1", firmware("1.0.1")), std::nullopt},
        {"does not parse", answer("G-1", firmware("new")), std::nullopt},
        {"GUID differs", answer("G-2", firmware("1.0.3")), std::nullopt},
        {"GUID differs in case", answer("g-1", firmware("1.0.3")), std::nullopt},
        {"no checksum", answer("G-1", firmware("1.0.3", false)), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareUpdateResponseParser parser("1.0.2.6", "G-1");
        // True means only that the text was well formed. A refused offer shows in the getters
        // instead: no version, no URL and a CRC of 0.
        EXPECT_TRUE(parser.parseResponse(c.text));
        EXPECT_EQ(parser.downloadFirmwareVersion(), c.version);
        EXPECT_EQ(parser.downloadURL().has_value(), c.version.has_value());
        EXPECT_EQ(parser.crc32(), c.version ? 77u : 0u);
    }
    // Wrongly nested tags are a parse failure, unlike an answer that merely offers nothing usable.
    FirmwareUpdateResponseParser broken("1.0", "G-1");
    EXPECT_FALSE(broken.parseResponse("<a><b></a>"));
}

TEST_F(FirmwareUpdateTest, CheckAgainstTheServiceSendsAFreshGUIDAndReadsTheOffer) {
    offerFirmware("1.0.3");
    auto thread = std::make_shared<CheckFirmwareUpdateThread>(inputs());
    ASSERT_TRUE(runToCompletion(thread));
    EXPECT_TRUE(thread->succeeded());
    EXPECT_EQ(thread->updateVersion(), "1.0.3");
    EXPECT_EQ(thread->updateDownloadURL(), "http://download.tarvolk.lan/firmware/Tw373.bin");
    EXPECT_EQ(thread->updateCRC(), sim::files::crc32("firmware image 1.0.3"));
    EXPECT_TRUE(log_->contains("checkForUpdateWithModelName : Found a firmware update."));
    auto requests = maker_->requests("FirmwareUpdate");
    ASSERT_EQ(requests.size(), 1u);
    // The GUID is made for the request, so only its form can be checked: upper-case hex digits in
    // groups of 8, 4, 4, 4 and 12.
    EXPECT_TRUE(std::regex_match(requests[0]["Members"]["DeviceList"]["Device"]["GUID"].asString(),
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));

    // In the first case the version alone rules the offer out; in the second 1.0.3 is newer and
    // only the GUID does.
    struct Case {
        const char* name;
        std::string offered;
        std::string guid;
    } none[] = {{"same version", "1.0.2.6", ""},
                {"another device's GUID", "1.0.3", "11111111-2222-3333-4444-555555555555"}};
    for (const Case& c : none) {
        SCOPED_TRACE(c.name);
        offerFirmware(c.offered, c.guid);
        // The version is filled beforehand to show that the call leaves its outputs alone when
        // there is nothing to offer. Finding no update still returns true.
        std::string version = "kept", url, kept;
        std::uint32_t crc = 0;
        EXPECT_TRUE(CheckFirmwareUpdateThread::checkForUpdate(inputs(), &version, &url, &crc));
        EXPECT_EQ(version, "kept");
        EXPECT_TRUE(url.empty());
    }
    // An answer that cannot be parsed returns false, so callers can tell a failed check from one
    // that found nothing.
    maker_->addFault({.service = "FirmwareUpdate", .kind = simmaker::FaultKind::Malformed});
    std::string version, url;
    std::uint32_t crc = 0;
    EXPECT_FALSE(CheckFirmwareUpdateThread::checkForUpdate(inputs(), &version, &url, &crc));
    EXPECT_TRUE(log_->contains("checkForUpdateWithModelName : Failed to parser the firmware update response."));
}

// The thread reports a mismatch as a failure but leaves the file at the destination, so the file's
// presence does not prove a good download; callers must look at succeeded().
TEST_F(FirmwareUpdateTest, FirmwareDownloadChecksTheCRCAndKeepsAMismatchedFile) {
    offerFirmware("1.0.3");
    const std::string destination = std::string(kFirmwareUpdateFolderPath) + "Tw373.bin";
    const std::uint32_t crc = sim::files::crc32("firmware image 1.0.3");
    struct Case {
        const char* name;
        std::uint32_t expected;
        bool succeeded;
        const char* line;
    } cases[] = {
        {"matching", crc, true, "_DownloadFile : Successfully downloaded update to"},
        {"mismatched", crc ^ 1u, false, "_DownloadFile : crc check failed on downloaded file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case expects crc ^ 1u, which flips the lowest bit and so always differs from
        // the real CRC.
        auto thread = std::make_shared<DownloadUpdateThread>("http://download.tarvolk.lan/firmware/Tw373.bin",
                                                             c.expected, destination);
        ASSERT_TRUE(runToCompletion(thread));
        EXPECT_EQ(thread->succeeded(), c.succeeded);
        EXPECT_TRUE(log_->contains(c.line));
        EXPECT_EQ(root_.readFile(destination), "firmware image 1.0.3");
    }
}

} // namespace
