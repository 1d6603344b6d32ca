// The bundle's DSL provider database: what a file with good and bad entries loads, a missing file,
// a malformed one, and the engine's on-demand load.

#include "engine/DslIspDatabase.h"

#include "ScriptedOwner.h"
#include "mac/Bundle.h"
#include "support/AppLog.h"
#include "support/TempRoot.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using enginetest::ScriptedOwner;

// Each case places its own provider list at this bundle path inside a temporary root, then has it
// parsed and checks the regions, the result code and sometimes the log. The database fills a
// vector that the caller owns, reached through a pointer, so a test can put something in it
// beforehand and see whether it survives. The last case goes through the engine's loader, which
// decides whether to parse at all.
constexpr const char* kIspFile = "/Volumes/Tarvolk/Setup.app/Contents/Resources/isp.xml";

class DslIspDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::Bundle::setMainBundlePath("");
        root_ = std::make_unique<testsupport::TempRoot>();
        log_ = std::make_unique<testsupport::AppLog>();
    }
    void TearDown() override {
        // Released in the reverse order of creation, so the log never outlives the root it was
        // opened under.
        log_.reset();
        root_.reset();
    }
    void writeIspFile(const std::string& contents) { root_->writeFile(kIspFile, contents); }
    std::vector<DslIspRegion> load(std::int32_t expected = 0) {
        std::vector<DslIspRegion> regions;
        DslIspDatabase database(&regions);
        // A non-fatal check, so the regions are returned even when the result code is wrong and
        // the caller's checks still run.
        EXPECT_EQ(database.ParseIspList(), expected);
        EXPECT_EQ(database.GetIspList(), &regions);
        return regions;
    }

    std::unique_ptr<testsupport::TempRoot> root_;
    std::unique_ptr<testsupport::AppLog> log_;
};

// The numbers expected in these tests pair up as follows: pppoe 0, pppoa 1, ipoa 2, 1483bridged 3
// and 1483routed 5 for the type; llc 0 and vc 1 for the multiplexing.
void expectIsp(const DslIspSettings& isp, const wchar_t* name, int type, unsigned vpi, unsigned vci, int mux) {
    SCOPED_TRACE(text::wideToUtf8(name));
    EXPECT_EQ(isp.name, name);
    EXPECT_EQ(isp.internetType, type);
    EXPECT_EQ(isp.vpi, vpi);
    EXPECT_EQ(isp.vci, vci);
    EXPECT_EQ(isp.multiplexing, mux);
}

TEST_F(DslIspDatabaseTest, GoodEntriesLoadAndBadOnesAreDropped) {
    writeIspFile(R"(<?xml version="1.0" encoding="UTF-8"?>
<isplist>
  <isp name="Nowhere"><internettype>pppoe</internettype><vpi>1</vpi></isp>
  <region code="DE">
    <isp name="Telekabel">
      <internettype> pppoe
      </internettype>
      <vpi> 8 </vpi><vci>35</vci><multiplexing>llc</multiplexing>
    </isp>
    <isp name="Shouty"><internettype>PPPoE</internettype><vpi>1</vpi><vci>32</vci></isp>
    <isp name="Routed"><vpi>0</vpi><vci>38</vci><internettype>1483routed</internettype>
      <multiplexing>vc</multiplexing></isp>
    <isp name="NoVpi"><internettype>pppoa</internettype><vci>38</vci><multiplexing>bogus</multiplexing></isp>
  </region>
  <region code="GB">
    <isp name="Bridged"><internettype>1483bridged</internettype><vpi>0</vpi><vci>100x</vci></isp>
    <region code="inner"><isp name="Inner"><internettype>ipoa</internettype></isp></region>
    <isp name="AfterInner"><internettype>ipoa</internettype></isp>
  </region>
  <region><isp><internettype>ipoa</internettype><vpi>-</vpi></isp></region>
  <region code="&#x10437;"><isp name="&#x10437;x"><internettype>ipoa</internettype></isp></region>
</isplist>)");
    const auto regions = load();
    // Four regions, not five: the nested one adds none, and the provider placed before the first
    // region is dropped without creating one.
    ASSERT_EQ(regions.size(), 4u);

    EXPECT_EQ(regions[0].code, L"DE");
    ASSERT_EQ(regions[0].isps.size(), 3u) << "the upper-case internet type drops its provider";
    // White space and line breaks around the type and the numbers are ignored.
    expectIsp(regions[0].isps[0], L"Telekabel", 0, 8, 35, 0);
    expectIsp(regions[0].isps[1], L"Routed", 5, 0, 38, 1);
    // A missing vpi stays 0 and an unknown multiplexing word also ends up as 0, so neither drops
    // the provider.
    expectIsp(regions[0].isps[2], L"NoVpi", 1, 0, 38, 0);

    // The inner region opens nothing, and its end closes the outer one.
    EXPECT_EQ(regions[1].code, L"GB");
    // Inner lands in GB because GB is still the open region; AfterInner comes once the inner end
    // tag has closed GB, so it belongs to no region and is lost.
    ASSERT_EQ(regions[1].isps.size(), 2u);
    // The number is read up to the first character that is not a digit, so "100x" gives 100.
    expectIsp(regions[1].isps[0], L"Bridged", 3, 0, 100, 0);
    expectIsp(regions[1].isps[1], L"Inner", 2, 0, 0, 0);

    EXPECT_EQ(regions[2].code, L"");
    ASSERT_EQ(regions[2].isps.size(), 1u);
    // A provider without a name is kept with an empty one, and a lone "-" reads as 0.
    expectIsp(regions[2].isps[0], L"", 2, 0, 0, 0);

    // A character beyond U+FFFF is one wide character, and comes back as the same text.
    EXPECT_EQ(regions[3].code, std::wstring(1, static_cast<wchar_t>(0x10437)));
    EXPECT_EQ(text::wideToUtf8(regions[3].isps[0].name), "\xF0\x90\x90\xB7x");
    EXPECT_EQ(text::wideToUtf8(L""), "");
    EXPECT_EQ(text::utf8ToWide("\xF0\x90\x90\xB7").size(), 1u);
}

TEST_F(DslIspDatabaseTest, NoFileIsReportedAndTheListIsKept) {
    // The list starts with one entry, so a parse that cleared it before looking for the file would
    // be noticed.
    std::vector<DslIspRegion> regions(1);
    regions[0].code = L"kept";
    DslIspDatabase database(&regions);
    EXPECT_EQ(database.ParseIspList(), kIspListMissing);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].code, L"kept");
    EXPECT_NE(log_->text().find("Unable to parse ISP list - XML not found."), std::string::npos);
}

TEST_F(DslIspDatabaseTest, AMalformedFileKeepsWhatWasCompleteBeforeTheFault) {
    writeIspFile("<l><region code=\"A\"><isp name=\"one\"><internettype>pppoe</internettype></isp></region>"
                 "<region code=\"B\"><isp name=\"two\"><internettype>pppoe</internettype></isp><broken></region></l>");
    // The result is 0 even for a malformed file; only the log tells that the list was cut short.
    const auto regions = load(0);
    // Provider "two" is complete, but its region never closes properly, so the whole of B is left
    // out: a region counts only once its end tag is read.
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].code, L"A");
    EXPECT_NE(log_->text().find("ParseIspList : the ISP list stops at line 1"), std::string::npos);
}

TEST_F(DslIspDatabaseTest, AnExternalEntityIsNeverRead) {
    // The entity points at a file that really exists, so losing region B cannot be put down to a
    // missing target.
    root_->writeFile("/private.txt", "secret-isp");
    writeIspFile("<!DOCTYPE l [<!ENTITY x SYSTEM \"file://" + root_->host("/private.txt").string() +
                 "\">]><l><region code=\"A\"><isp name=\"one\"><internettype>pppoe</internettype></isp></region>"
                 "<region code=\"B\"><isp name=\"&x;\"><internettype>pppoe</internettype></isp></region></l>");
    const auto regions = load(0);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].code, L"A");
}

TEST_F(DslIspDatabaseTest, TheEngineLoadsOnlyAnEmptyList) {
    writeIspFile("<l><region code=\"A\"><isp name=\"one\"><internettype>pppoe</internettype></isp></region></l>");
    ScriptedOwner owner;
    VazavevAduroroShared shared(&owner);
    EXPECT_EQ(LoadIspDatabase(&shared), 0);
    ASSERT_EQ(shared.regions.size(), 1u);

    // A filled list is not read again, even while cancelling.
    owner.cancelFromCall(1);
    shared.regions[0].code = L"changed";
    EXPECT_EQ(LoadIspDatabase(&shared), 0);
    EXPECT_EQ(shared.regions.size(), 1u);
    EXPECT_EQ(shared.regions[0].code, L"changed");

    // An empty one is read, and the cancel is reported after the read.
    shared.regions.clear();
    // The cancelled result comes with a filled list, so a caller must not take it to mean that
    // nothing was loaded.
    EXPECT_EQ(LoadIspDatabase(&shared), kSetupResultCancelled);
    EXPECT_EQ(shared.regions.size(), 1u);
}

} // namespace
