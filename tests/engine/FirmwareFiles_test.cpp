// Firmware files and the upgrade check: CRC-32 of files beneath the platform root, image file names,
// the minimum firmware table, the router's firmware identity and upload against the router simulator,
// and the maker's upgrade-check redirects (found, none, a stalled service, a redirect loop).

#include "engine/FirmwareFiles.h"

#include "WanWorld.h"
#include "engine/SafeFileName.h"
#include "hnap/object/ZekDevice.h"
#include "mac/PlatformRoot.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace enginetest;

// Fixture that adds files beneath the platform root and entries in the maker's catalogue to the
// WAN world. Both are set up before the engine function under test is called, and the log is read
// afterwards.
class FirmwareFiles : public WanWorld {
protected:
    // Writes a file at a Mac path beneath the root.
    static void writeFile(const std::string& macPath, const std::string& bytes) {
        // The engine is given Mac paths while the test writes to the host's disk, so the path goes
        // through the same root mapping. The folders are made first because a stream does not
        // create them.
        const std::filesystem::path host = mac::PlatformRoot::map(macPath);
        std::filesystem::create_directories(host.parent_path());
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before the engine reads them. Opening it truncates, which lets a table test reuse one
        // path.
        std::ofstream(host, std::ios::binary) << bytes;
    }
    static std::string pattern(std::size_t size) {
        std::string bytes(size, '\0');
        // Gives 3, 10, 17 and so on, wrapping at 256: index 36 holds 255 and index 37 holds 6. As
        // 7 is odd, all 256 byte values occur before the pattern repeats, so a block that is
        // skipped or swapped within a period changes the sum.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        return bytes;
    }
    // The maker's catalogue offers this firmware for the model (PageURL: where its check redirects).
    void offerFirmware(const std::string& model, const std::string& version, const std::string& pageURL = {}) {
        mac::Value entry = mac::Value::dictionary({{"Model", model}, {"Version", version}});
        // The key is left out altogether when no page is given, so the maker's simulator uses its
        // own page.
        if (!pageURL.empty())
            entry.set("PageURL", pageURL);
        maker_->updateSection([&](mac::Value& section) {
            mac::Value update = section["Update"];
            // The list is replaced by this single entry, so a second offer in one test takes the
            // place of the first. The changed dictionary is then set back into the section.
            update.set("Firmware", mac::Value::array({entry}));
            section.set("Update", update);
        });
    }
    bool logged(const std::string& line) const { return logText().find(line) != std::string::npos; }
};

// The first row is the published check value of CRC-32. The patterns probe the block edge: 1024
// bytes end exactly on it, so the next read brings nothing, and 1500 leave a second part of 476
// bytes.
TEST_F(FirmwareFiles, CrcOfFilesFollowsTheStandardCrc32) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t crc;
    } cases[] = {
        {"check value", "123456789", 0xCBF43926u},
        {"empty", "", 0},
        {"exactly one block, then an empty one", pattern(1024), 0x5D3DE8EDu},
        {"a block and a part", pattern(1500), 0xB849BFC6u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("/Library/Application Support/Tarvolk/Tarvolk Rurarud/Update/package.zip", c.bytes);
        // A junk start value shows that the result is overwritten and not used as a seed; the
        // empty file must still come out as 0.
        std::uint32_t crc = 0x12345678u;
        ASSERT_TRUE(ComputeFileCRC32(L"/Library/Application Support/Tarvolk/Tarvolk Rurarud/Update/package.zip", &crc));
        EXPECT_EQ(crc, c.crc);
    }
}

TEST_F(FirmwareFiles, CrcOfWhatCannotBeReadIsRefused) {
    writeFile("/Users/Shared/inside.bin", "abc");
    // The target lies beside the root, under a name built from the root's own, so roots with
    // different names in one folder do not share it.
    const std::filesystem::path outside = mac::PlatformRoot::path().parent_path() /
                                          (mac::PlatformRoot::path().filename().string() + "-outside-firmware.bin");
    std::ofstream(outside) << "outside";
    // The link itself is inside the root and its name maps there like any other; it is the place
    // it leads to that must make the read fail.
    std::filesystem::create_symlink(outside, mac::PlatformRoot::map("/Users/Shared/link.bin"));
    std::uint32_t crc = 0;
    EXPECT_FALSE(ComputeFileCRC32(nullptr, &crc));
    EXPECT_FALSE(ComputeFileCRC32(L"/Users/Shared/inside.bin", nullptr));
    EXPECT_FALSE(ComputeFileCRC32(L"/Users/Shared/missing.bin", &crc));
    EXPECT_FALSE(ComputeFileCRC32(L"/Users/Shared", &crc)) << "a folder";
    EXPECT_FALSE(ComputeFileCRC32(L"/Users/Shared/link.bin", &crc)) << "a link out of the root";
    // The file is outside the root, so it is removed by hand. The checks above are EXPECTs, which
    // lets this line run even when one of them fails.
    std::filesystem::remove(outside);
}

TEST_F(FirmwareFiles, FirmwareFileNamesStayOneSafeName) {
    // Model, hardware and firmware are joined without separators and each unsafe character becomes
    // one underscore: "../Tw373", "1/.." and "x" give ".._Tw3731_..x.bin". The last row holds a
    // NUL, hence the explicit length of 3; its literal is split so that the 2 is not read as part
    // of the escape.
    struct Case {
        std::wstring model, hardware, firmware;
        std::wstring name;
    } cases[] = {
        {L"Tw373", L"1", L"1.0:2", L"Tw37311.0_2.bin"},
        {L"Rq230", L"1.0", L"1.0.04", L"Rq2301.01.0.04.bin"},
        {L"../Tw373", L"1/..", L"x", L".._Tw3731_..x.bin"},
        {L"Tw",
         std::wstring(L"1\0"
                      L"2",
                      3),
         L"3", L"Tw1_23.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text::wideToUtf8(c.name));
        std::wstring name = L"stale";
        ASSERT_TRUE(MakeFirmwareFileName(c.model, c.hardware, c.firmware, &name));
        EXPECT_EQ(name, c.name);
    }

    struct Safe {
        std::wstring in;
        bool ok;
        std::wstring out;
    } safe[] = {
        {L".", false, L"."}, {L"..", false, L".."},  {L"", false, L""},
        {L"/", true, L"_"},  {L"...", true, L"..."}, {L"a/b", true, L"a_b"},
    };
    // Taken by value because MakeSafeFileName rewrites its argument in place. A refused name comes
    // back unchanged, while "..." passes, being no special folder name.
    for (Safe s : safe) {
        SCOPED_TRACE(text::wideToUtf8(s.in));
        EXPECT_EQ(MakeSafeFileName(s.in), s.ok);
        EXPECT_EQ(s.in, s.out);
    }
}

// Hardware and firmware go in and come out. On success the hardware becomes the table's own and
// the firmware is raised to the minimum, so 1.0.0 turns into 1.1.38.138879 but 3.0 stays. On
// failure both keep their values. The model has to match exactly, including case and trailing
// space.
TEST_F(FirmwareFiles, MinimumFirmwareByModel) {
    struct Case {
        const char *model, *hardware, *firmware;
        SetupResultCode code;
        const char *hardwareAfter, *firmwareAfter;
    } cases[] = {
        {"Rq880", "1.0", "1.0", kSetupResultUnknownFirmwareModel, "1.0", "1.0"},
        {"Rq880", "2.0", "1.0", 0, "2", "2.1.38.138879"},
        {"Tw272", "3", "1.0.0", 0, "1", "1.1.38.138879"},
        {"Tw373", "", "3.0", 0, "2", "3.0"},
        {"Tw171", "9", "1.1.38.138879", 0, "1", "1.1.38.138879"},
        {"Tw373 ", "2", "1.0", kSetupResultUnknownFirmwareModel, "2", "1.0"},
        {"tw373", "2", "1.0", kSetupResultUnknownFirmwareModel, "2", "1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + "/" + c.hardware + "/" + c.firmware);
        Qel::String hardware = Qel::String::FromUtf8(c.hardware);
        Qel::String firmware = Qel::String::FromUtf8(c.firmware);
        EXPECT_EQ(GetFirmwareUrl(Qel::String::FromUtf8(c.model), hardware, firmware), c.code);
        EXPECT_EQ(hardware.ToNSString(), c.hardwareAfter);
        EXPECT_EQ(firmware.ToNSString(), c.firmwareAfter);
    }
    EXPECT_TRUE(logged("GetFirmwareUrl: invalid model name Rq880\r\n"));
    EXPECT_TRUE(logged("GetFirmwareUrl: invalid model name tw373\r\n"));
}

TEST_F(FirmwareFiles, TheRoutersIdentityTellsWhichImagesAreForIt) {
    startLanRouter("factory-fresh.plist"); // Rq230, revision 1.0, firmware 1.0.04
    auto router = NewEngineDevice(&shared_);
    std::wstring model, revision, firmware;
    ASSERT_EQ(GetHotspotFirmwareSettings(*router, &model, &revision, &firmware), 0);
    EXPECT_EQ(model, L"Rq230");
    EXPECT_EQ(revision, L"1.0");
    EXPECT_EQ(firmware, L"1.0.04");

    // An image fits when its name starts with the router's model and revision and carries another
    // firmware: Rq230 + 1.0 + 1.0.05 is taken, while 1.0.04 is already installed.
    struct Case {
        const wchar_t* name;
        bool forRouter;
    } cases[] = {
        {L"Rq2301.01.0.05.bin", true},  {L"Rq2301.01.0.04.bin", false}, // the installed image
        {L"Rq2302.01.0.05.bin", false},                                 // another revision
        {L"Tw3731.01.0.05.bin", false}, {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? text::wideToUtf8(c.name) : "null");
        EXPECT_EQ(IsFirmwareFileForHotspot(*router, c.name), c.forRouter);
    }
}

TEST_F(FirmwareFiles, AnImageIsUploadedWholeOrNotAtAll) {
    // UploadVersion is what the simulated router reports once it has taken an image, which the
    // last check of the test relies on.
    startLanRouter("factory-fresh.plist",
                   mac::Value::dictionary({{"Firmware", mac::Value::dictionary({{"UploadVersion", "1.0.05"}})}}));
    auto router = NewEngineDevice(&shared_);
    const std::string image = pattern(3000);
    writeFile("/Library/Application Support/Tarvolk/Tarvolk Rurarud/FirmwareUpdate/Rq2301.01.0.05.bin", image);

    EXPECT_EQ(UploadHotspotFirmware(*router,
                                    L"/Library/Application Support/Tarvolk/Tarvolk Rurarud/FirmwareUpdate/missing.bin"),
              kFirmwareUploadFileError);
    EXPECT_EQ(UploadHotspotFirmware(*router, nullptr), kFirmwareUploadFileError);
    // Both failures above must be found before the router is spoken to, so not even a partial
    // upload may show in its calls.
    EXPECT_TRUE(lanRouter().calls("FirmwareUpload").empty());

    std::int32_t result = 0;
    ASSERT_EQ(UploadHotspotFirmware(
                  *router, L"/Library/Application Support/Tarvolk/Tarvolk Rurarud/FirmwareUpdate/Rq2301.01.0.05.bin",
                  &result),
              0);
    // The call returns 0 although the router's own result is not OK: REBOOT is the expected answer
    // to an upload and comes back through the optional third argument.
    EXPECT_EQ(result, Zek_Result_REBOOT) << "the router restarts with the new image";
    EXPECT_EQ(routerState("Firmware")["UploadedBytes"].asInteger(), static_cast<long long>(image.size()));
    std::wstring firmware;
    // Null is passed for the parts that are not wanted. The same device object is used again, so
    // the new version must come from a fresh read.
    ASSERT_EQ(GetHotspotFirmwareSettings(*router, nullptr, nullptr, &firmware), 0);
    EXPECT_EQ(firmware, L"1.0.05");
}

TEST_F(FirmwareFiles, TheUpgradeCheckFindsTheFirmwarePageOrNothing) {
    offerFirmware("Tw373", "2.1.40.140000");
    std::wstring url = L"stale";
    GetDunmarUrl("Tw373", "2", "2.1.38.138879", &url);
    EXPECT_NE(url.find(L"/dunmar/Tw373/"), std::wstring::npos) << text::wideToUtf8(url);
    EXPECT_EQ(url.rfind(L"http://", 0), 0u);
    EXPECT_TRUE(logged("GetDunmarUrl : Dunmar url found - (http://"));

    // url still holds the page from the first call, so an empty string shows that it is cleared
    // when the offered version equals the installed one.
    GetDunmarUrl("Tw373", "2", "2.1.40.140000", &url);
    EXPECT_TRUE(url.empty());
    EXPECT_TRUE(logged("GetDunmarUrl : no Dunmar url found.\r\n"));

    // What the service was asked: the template filled with the encoded values.
    GetDunmarUrl("A B", "1&2", "1.0", &url);
    // The requests of the whole test are kept, so index 0 is the first call and index 2 the last.
    // Dots go out as %2E, the space as %20 and the ampersand as %26, which keeps "1&2" from
    // splitting the query.
    const auto asked = maker_->requests("UpgradeCheck");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0]["Host"].asString(), "redir.tarvolk.lan");
    EXPECT_EQ(asked[0]["Path"].asString(), "/redir/update/dunmar/upgradecheck");
    EXPECT_EQ(asked[0]["Query"].asString(), "model=Tw373&modelversion=2&fwversion=2%2E1%2E38%2E138879");
    EXPECT_EQ(asked[2]["Query"].asString(), "model=A%20B&modelversion=1%262&fwversion=1%2E0");
}

TEST_F(FirmwareFiles, TheUpgradeCheckEndsWithinItsBoundWhenTheServiceLoopsOrStalls) {
    // A service that redirects to itself is followed ten times, then given up.
    offerFirmware("Tw373", "2.1.40.140000",
                  "http://redir.tarvolk.lan/redir/update/dunmar/upgradecheck?model=Tw373&modelversion=2&fwversion=1.0");
    std::wstring url = L"stale";
    GetDunmarUrl("Tw373", "2", "1.0", &url);
    EXPECT_TRUE(url.empty());
    // The first request is not a redirect, so it comes on top of the limit. Result 47 in the log
    // is libcurl's code for too many redirects.
    EXPECT_EQ(maker_->requests("UpgradeCheck").size(), 1u + kDunmarUrlMaxRedirects);
    EXPECT_TRUE(logged("Result = 47.\r\n"));

    offerFirmware("Tw373", "2.1.40.140000");
    simmaker::Fault stall;
    stall.service = "UpgradeCheck";
    stall.kind = simmaker::FaultKind::Stall;
    // Ten minutes is far beyond the time the check allows itself, so it has to be the check that
    // ends the wait. Result 28 below is libcurl's timeout code.
    stall.stallMs = 10 * 60 * 1000;
    maker_->addFault(stall);
    url = L"stale";
    const std::uint64_t start = mac::Clock::monotonicMs();
    GetDunmarUrl("Tw373", "2", "1.0", &url);
    EXPECT_TRUE(url.empty());
    EXPECT_GE(mac::Clock::monotonicMs() - start, 30000u);
    EXPECT_LT(mac::Clock::monotonicMs() - start, 60000u);
    EXPECT_TRUE(
        logged("GetDunmarUrl : curl_easy_perform failed for url "
               "(http://redir.tarvolk.lan/redir/update/dunmar/upgradecheck?model=Tw373&modelversion=2&fwversion="
               "1%2E0). Result = 28.\r\n"));
}

} // namespace
