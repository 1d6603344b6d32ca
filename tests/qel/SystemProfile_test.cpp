// Qel::MacOsX: the system profiler's report through its stand-in, and XML text as a property list.

#include "qel/SystemProfile.h"

#include "qel/QelTestSupport.h"

#include <gtest/gtest.h>

namespace {

using QelTest::S;

// Checks the system profiler's report and the reading of XML property lists. ProfiledWorld extends
// the small world with an entry that stands a simulator program in for system_profiler and with
// two data types for it to report. The first test keeps a TempRoot with that world alive around
// its calls, the second uses a default TempRoot to get no report, and the XML test needs no world
// but records traces.
mac::Value ProfiledWorld() {
    mac::Value world = testsupport::TempRoot::smallWorld();
    world.set("Tools", mac::Value::dictionary({{"/usr/sbin/system_profiler", "sim/systool/sim-system-profiler"}}));
    const mac::Value hardware =
        mac::Value::array({mac::Value::dictionary({{"machine_model", "MacBookPro8,1"}, {"serial_number", "C02TEST"}})});
    const mac::Value software = mac::Value::array({mac::Value::dictionary({{"os_version", "Mac OS X 10.8.5"}})});
    world.set("SystemProfile",
              mac::Value::dictionary({{"SPHardwareDataType", hardware}, {"SPSoftwareDataType", software}}));
    return world;
}

TEST(SystemProfile, ReportsComeFromTheProfilerByDataType) {
    testsupport::TempRoot root(ProfiledWorld());
    // The report wraps what the world holds: the plain hardware array becomes the _items of an
    // entry whose _dataType names it, so the world's dictionary is found one level deeper.
    const std::optional<mac::Value> hardware = Qel::MacOsX::CopySystemProfile(S("SPHardwareDataType"));
    ASSERT_TRUE(hardware);
    ASSERT_EQ(hardware->arrayValue().size(), 1u);
    EXPECT_EQ(hardware->at(0)["_dataType"].asString(), "SPHardwareDataType");
    EXPECT_EQ(hardware->at(0)["_items"].at(0)["serial_number"].asString(), "C02TEST");

    // Without an argument the report covers the whole world, which here means two entries,
    // hardware and software.
    const std::optional<mac::Value> whole = Qel::MacOsX::CopySystemProfile();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->arrayValue().size(), 2u);
    const std::string software = "SPSoftwareDataType";
    const std::optional<mac::Value> viaPlatformString = Qel::MacOsX::CopySystemProfile(&software);
    ASSERT_TRUE(viaPlatformString);
    EXPECT_EQ(viaPlatformString->at(0)["_items"].at(0)["os_version"].asString(), "Mac OS X 10.8.5");

    // A data type the world does not hold still gives a report, an empty one. That differs from
    // the two calls after it, where a default String or a null pointer gives no value.
    const std::optional<mac::Value> unknown = Qel::MacOsX::CopySystemProfile(S("SPNothingDataType"));
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->arrayValue().empty());
    EXPECT_FALSE(Qel::MacOsX::CopySystemProfile(Qel::String()));
    EXPECT_FALSE(Qel::MacOsX::CopySystemProfile(static_cast<const std::string*>(nullptr)));
}

TEST(SystemProfile, NoProfilerGivesNone) {
    testsupport::TempRoot root;
    EXPECT_FALSE(Qel::MacOsX::CopySystemProfile());
}

TEST(SystemProfile, XmlTextBecomesAPropertyListOrATracedError) {
    QelTest::TraceRecorder traces;
    const std::optional<mac::Value> list = Qel::MacOsX::CFPropertyListCreateFromXmlString(
        S("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>name</key><string>caf\xC3\xA9</string>"
          "</dict></plist>"));
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)["name"].asString(), "caf\xC3\xA9");
    EXPECT_TRUE(traces.Take().empty());
    for (const char* text : {"not xml", "", "bplist00"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Qel::MacOsX::CFPropertyListCreateFromXmlString(S(text)));
        // One message per round also shows that Take empties the recorder; otherwise the second
        // text would find two.
        const std::vector<std::string> messages = traces.Take();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].starts_with("0:Qel::MacOsX::CFPropertyListCreateFromXmlString - error parsing!\r\n"));
    }
}

} // namespace
