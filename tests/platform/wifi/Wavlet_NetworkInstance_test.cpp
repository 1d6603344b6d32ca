/*
 * Checks how a wireless network record normalises the values it is given, and how it is saved,
 * restored and compared. Values enter through the setters or loadFromDictionary and come back
 * through the getters and dictionaryValue. A type, signal strength or channel that is unset leaves
 * its key out of the dictionary, while the BSSID is written even when none was given. The band is
 * not set by the tests but follows from the channel.
 */
#include <gtest/gtest.h>

#include "platform/wifi/Wavlet_NetworkInstance.h"

namespace {

using mac::Value;
constexpr auto kUnset = Wavlet_NetworkInstance::kUnset;

// The match is exact, including case, so "wpa2" and "WPA2 Personal" both become "Other". An empty
// or null value stores no type at all.
TEST(WavletNetworkInstanceTest, SecurityTypeKeepsOnlyTheFourKnownNames) {
    struct Case {
        Value given;
        std::optional<std::string> stored;
    } cases[] = {{Value("WPA2"), "WPA2"},  {Value("Open"), "Open"},   {Value("WPA2 Personal"), "Other"},
                 {Value("wpa2"), "Other"}, {Value(""), std::nullopt}, {Value(), std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.description());
        Wavlet_NetworkInstance n;
        n.loadFromDictionary(Value::dictionary({{"WiFiType", c.given}}));
        EXPECT_EQ(n.type(), c.stored);
        EXPECT_EQ(n.dictionaryValue().contains("WiFiType"), c.stored.has_value());
    }
}

// Negative strengths down to -128 are stored plus 256, so -60 becomes 196. Zero and anything below
// -128 count as unset; positive values are kept but capped at 255.
TEST(WavletNetworkInstanceTest, SignalStrengthIsFoldedIntoOneByte) {
    struct Case {
        int given;
        int stored;
    } cases[] = {{-60, 196}, {-1, 255}, {-128, 128}, {-200, kUnset}, {0, kUnset}, {50, 50}, {300, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        Wavlet_NetworkInstance n;
        n.setRSSI(c.given);
        EXPECT_EQ(n.rssi(), c.stored);
        EXPECT_EQ(n.dictionaryValue().contains("RSSI"), c.stored != kUnset);
    }
}

// Channels 1 to 14 give 2, and 36 to 48 and 149 to 161 give 5. The rows just outside, such as 15,
// 52 and 165, give 0.
TEST(WavletNetworkInstanceTest, BandFollowsTheChannel) {
    struct Case {
        int channel;
        int band;
    } cases[] = {{1, 2}, {14, 2}, {15, 0}, {36, 5}, {48, 5}, {52, 0}, {149, 5}, {161, 5}, {165, 0}, {0, 0}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        Wavlet_NetworkInstance n;
        n.setChannel(c.channel);
        EXPECT_EQ(n.band(), c.band);
    }
    Wavlet_NetworkInstance none;
    EXPECT_EQ(none.channel(), kUnset);
    EXPECT_FALSE(none.dictionaryValue().contains("Channel"));
}

TEST(WavletNetworkInstanceTest, BSSIDIsNormalisedAndNeverMissing) {
    Wavlet_NetworkInstance n;
    n.loadFromDictionary(Value::dictionary({{"BSSID", "0:1b:63:a:b:c"}}));
    EXPECT_EQ(n.bssid(), "00:1B:63:0A:0B:0C");
    // Loading replaces the whole record: the address from the first load does not survive a
    // dictionary without one. A null value likewise resets the record to its default.
    n.loadFromDictionary(Value::dictionary({{"SSID", "Net"}}));
    EXPECT_EQ(n.bssid(), "00:00:00:00:00:00");
    Value d = n.dictionaryValue();
    EXPECT_EQ(d["BSSID"].asString(), "00:00:00:00:00:00");
    EXPECT_EQ(d["SSID"].asString(), "Net");
    EXPECT_FALSE(d.contains("WiFiType"));
    n.loadFromDictionary(Value());
    EXPECT_EQ(n, Wavlet_NetworkInstance());
}

// The strength -48 is held as 208, and channel 157 lies in the upper range, so the restored record
// reports band 5.
TEST(WavletNetworkInstanceTest, DictionaryRoundTripGivesAnEqualRecord) {
    Wavlet_NetworkInstance a;
    a.setSSID("Home");
    a.setType("WPA");
    a.setBSSID("00:14:bf:4f:2a:10");
    a.setRSSI(-48);
    a.setChannel(157);
    Wavlet_NetworkInstance b;
    b.loadFromDictionary(a.dictionaryValue());
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.band(), 5);
}

// Folding keeps the order of negative strengths: -80 becomes 176 and -40 becomes 216, so the
// weaker network sorts first.
TEST(WavletNetworkInstanceTest, ComparatorsOrderAscending) {
    Wavlet_NetworkInstance weak, strong;
    weak.setRSSI(-80);
    strong.setRSSI(-40);
    EXPECT_EQ(weak.compareBySignalStrength(strong), -1);
    EXPECT_EQ(strong.compareBySignalStrength(weak), 1);
    EXPECT_EQ(weak.compareBySignalStrength(weak), 0);
    weak.setSSID("Alpha");
    strong.setSSID("Beta");
    EXPECT_EQ(weak.compare(strong), -1);
    EXPECT_EQ(strong.compareBySSID(weak), 1);
    weak.setBSSID("00:00:00:00:00:02");
    strong.setBSSID("00:00:00:00:00:01");
    EXPECT_EQ(weak.compareByBSSID(strong), 1);
}

} // namespace
