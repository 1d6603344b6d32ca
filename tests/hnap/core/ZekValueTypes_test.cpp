/*
 * Exercises the functions that turn message text into typed members and back. A type id selects a
 * table row, whose functions allocate a member, read text into it, write it out and free it; the
 * helpers run this cycle so that the cases can be plain tables of text and result. The cases cover
 * accepted and refused spellings, enumeration texts without a match, and dates. Date readings can
 * depend on the process time zone, so those tests pin it and restore it afterwards.
 */
#include "hnap/core/ZekValueTypes.h"

#include "hnap/StringWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using hnaptest::appendTo;

struct Written {
    bool ok = false;
    std::string text; // the value written back after a successful read
};

// Reads the text with the type's Deserialize and writes the value back with its Serialize, checking
// that length-only mode counts what normal mode writes.
Written roundTrip(int32_t type, const char* text) {
    const Zek_TypeInfo* info = Zek_LookupType(type);
    Zek_Member* member = info->Alloc();
    member->type = type;
    Written result;
    result.ok = info->Deserialize(member, text);
    if (result.ok) {
        // In length-only mode no output target is needed, hence the null pointer. A caller can
        // size a buffer or a length header with this first pass, so both passes have to give the
        // same number.
        size_t counted = info->Serialize(nullptr, appendTo, true, member);
        size_t written = info->Serialize(&result.text, appendTo, false, member);
        EXPECT_EQ(counted, written);
        EXPECT_EQ(written, result.text.size());
    }
    info->Free(member);
    return result;
}

// Only for types kept in a Zek_Int32Member, here the enumerations and DateTime, because of the
// unchecked cast below. The value is returned even when the read fails, so ok decides whether it
// means anything.
int32_t readInt32(int32_t type, const char* text, bool* ok) {
    const Zek_TypeInfo* info = Zek_LookupType(type);
    Zek_Member* member = info->Alloc();
    member->type = type;
    *ok = info->Deserialize(member, text);
    int32_t value = static_cast<Zek_Int32Member*>(member)->value;
    info->Free(member);
    return value;
}

// Pins the time zone for the test's lifetime.
class PinnedZone {
public:
    explicit PinnedZone(const char* zone) {
        // The old value is copied into a string because the pointer from getenv may no longer hold
        // after setenv. The flag separates a TZ that was unset from one that was set, so that the
        // destructor can put back either state.
        if (const char* saved = std::getenv("TZ"))
            saved_ = saved, hadZone_ = true;
        setenv("TZ", zone, 1);
        // The C library takes over the changed variable when tzset is called; the destructor calls
        // it again after restoring for the same reason.
        tzset();
    }
    ~PinnedZone() {
        if (hadZone_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool hadZone_ = false;
};

} // namespace

TEST(ZekValueTypes, TableRowsFollowTheTypeIds) {
    for (int32_t type = 0; type < static_cast<int32_t>(Zek_TypeCount); ++type) {
        SCOPED_TRACE(type);
        const Zek_TypeInfo& row = Zek_TypeTable[type];
        // There are two thresholds in the type ids: Free is present from Zek_Type_Blank on, the
        // other three functions from Zek_Type_IPAddress on. The order of the type ids is therefore
        // part of the table's contract.
        bool full = type >= Zek_Type_IPAddress;
        EXPECT_EQ(row.Alloc != nullptr, full);
        EXPECT_EQ(row.Serialize != nullptr, full);
        EXPECT_EQ(row.Deserialize != nullptr, full);
        EXPECT_EQ(row.Free != nullptr, type >= Zek_Type_Blank);
    }
    EXPECT_EQ(Zek_TypeTable[Zek_Type_HNAP1_SecurityType].Serialize, Zek_HNAP1_SecurityType_Serialize);
    EXPECT_EQ(Zek_TypeTable[Zek_Type_String].Deserialize, Zek_String_Deserialize);
    // An id outside the table gives a null row, on either side of the range.
    EXPECT_EQ(Zek_LookupType(40), nullptr);
    EXPECT_EQ(Zek_LookupType(-1), nullptr);
}

TEST(ZekValueTypes, TextFormsReadAndWriteBack) {
    struct Case {
        int32_t type;
        const char* text;
        bool ok;
        const char* writtenBack;
    };
    // Reading is more lenient in front than behind: " -7" is read as -7, while "12 " is refused,
    // and addresses behave alike. Writing gives one normal form, so lower-case MAC digits come
    // back in upper case and "+7" loses its sign. A date with an offset comes back in UTC: 12:00
    // at +02:00 becomes 10:00, and 12:00 at -05:30 becomes 17:30.
    const Case cases[] = {
        {Zek_Type_IPAddress, "192.168.1.1", true, "192.168.1.1"},
        {Zek_Type_IPAddress, "", true, "0.0.0.0"},
        {Zek_Type_IPAddress, " 192.168.1.1", true, "192.168.1.1"},
        {Zek_Type_IPAddress, "192.168.1.256", false, ""},
        {Zek_Type_IPAddress, "192.168.1.1 ", false, ""},
        {Zek_Type_IPAddress, "192.168.1", false, ""},
        {Zek_Type_IPAddress, "192.168.1.-1", false, ""},
        {Zek_Type_IPAddress, "1.2.3.99999999999999999999", false, ""},
        {Zek_Type_MACAddress, "00:1a:2B:3c:4D:5e", true, "00:1A:2B:3C:4D:5E"},
        {Zek_Type_MACAddress, "", false, ""},
        {Zek_Type_MACAddress, "00:1A:2B:3C:4D", false, ""},
        {Zek_Type_MACAddress, "00:1A:2B:3C:4D:5E:", false, ""},
        {Zek_Type_Bool, "true", true, "true"},
        {Zek_Type_Bool, "false", true, "false"},
        {Zek_Type_Bool, "TRUE", false, ""},
        {Zek_Type_Bool, "1", false, ""},
        {Zek_Type_Bool, "", false, ""},
        {Zek_Type_Int, "12", true, "12"},
        {Zek_Type_Int, " -7", true, "-7"},
        {Zek_Type_Int, "+7", true, "7"},
        {Zek_Type_Int, "-2147483648", true, "-2147483648"},
        {Zek_Type_Int, "2147483648", false, ""},
        {Zek_Type_Int, "12 ", false, ""},
        {Zek_Type_Int, "", false, ""},
        {Zek_Type_Int, "-", false, ""},
        {Zek_Type_Int, "0x10", false, ""},
        {Zek_Type_Long, "-9223372036854775808", true, "-9223372036854775808"},
        {Zek_Type_Long, "9223372036854775807", true, "9223372036854775807"},
        {Zek_Type_Long, "9223372036854775808", false, ""},
        {Zek_Type_Long, "99999999999999999999999", false, ""},
        {Zek_Type_Long, "", false, ""},
        {Zek_Type_String, "a<b>&\"c'", true, "a&lt;b&gt;&amp;&quot;c&apos;"},
        {Zek_Type_String, "", true, ""},
        {Zek_Type_Blob, "AAEC/w==", true, "AAEC/w=="},
        {Zek_Type_Blob, " AAEC\n/w== ", true, "AAEC/w=="},
        {Zek_Type_Blob, "", true, ""},
        {Zek_Type_Blob, "AAE", false, ""},
        {Zek_Type_Blob, "A=EC", false, ""},
        {Zek_Type_Blob, "AA*C", false, ""},
        {Zek_Type_Result, "OK", true, "OK"},
        {Zek_Type_Result, "ERROR_USERNAME_NOT_SUPPORTED", true, "ERROR_USERNAME_NOT_SUPPORTED"},
        {Zek_Type_Result, "ok", true, ""},
        {Zek_Type_HNAP1_WiFiEncryption, "", true, ""},
        {Zek_Type_HNAP1_PortName, "WLAN 802.11a", true, "WLAN 802.11a"},
        {Zek_Type_DateTime, "2010-06-01T12:00:00Z", true, "2010-06-01T12:00:00Z"},
        {Zek_Type_DateTime, "2010-06-01T12:00:00+02:00", true, "2010-06-01T10:00:00Z"},
        {Zek_Type_DateTime, "2010-06-01T12:00:00-05:30", true, "2010-06-01T17:30:00Z"},
        {Zek_Type_DateTime, "1970-01-01T00:00:00Z", true, "1970-01-01T00:00:00Z"},
        {Zek_Type_DateTime, "2010-06-01T12:00:00.5Z", false, ""},
        {Zek_Type_DateTime, "2010-06-01T12:00:00+02:00x", false, ""},
        {Zek_Type_DateTime, "", false, ""},
        {Zek_Type_DateTime, "yesterday", false, ""},
        // Beyond the 32-bit seconds: the conversion fails, the read does not.
        {Zek_Type_DateTime, "2100-01-01T00:00:00Z", true, "1970-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " text '" + c.text + "'");
        Written result = roundTrip(c.type, c.text);
        EXPECT_EQ(result.ok, c.ok);
        // A refused text has no value to write back, so the last column counts only for cases
        // expected to succeed.
        if (c.ok) {
            EXPECT_EQ(result.text, c.writtenBack);
        }
    }
}

TEST(ZekValueTypes, EnumerationTextsMatchWholeNamesOnly) {
    struct Case {
        int32_t type;
        const char* text;
        int32_t value;
    };
    // Matching is exact in case and length: "OK" gives 1, but "ok" and "OK " give 0, the index
    // without a name. The reading still succeeds, so a caller has to look at the value to notice
    // an unknown text.
    const Case cases[] = {
        {Zek_Type_Result, "OK", 1},
        {Zek_Type_Result, "ok", 0},
        {Zek_Type_Result, "OK ", 0},
        {Zek_Type_Result, "", 0},
        {Zek_Type_HNAP1_WiFiEncryption, "", 6},
        {Zek_Type_HNAP1_WiFiMode, "", 11},
        {Zek_Type_HNAP1_SecurityType, "", 12},
        {Zek_Type_HNAP1_SecurityType, "WPA2-PSK", 6},
        {Zek_Type_DSLRouter_Encapsulation, "", 0},
        {Zek_Type_HNAP1_WiFiMode, "802.11ac", 10},
        {Zek_Type_HNAP1_DeviceType, "Extender", 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " of type " + std::to_string(c.type));
        bool ok = false;
        EXPECT_EQ(readInt32(c.type, c.text, &ok), c.value);
        EXPECT_TRUE(ok) << "an enumeration text that matches no name is not an error";
    }
}

TEST(ZekValueTypes, ValuesWithoutANameWriteNothing) {
    // One value for each way to have no name: entry 0, which holds a null pointer, a negative
    // index, the first index past the 55 entries, and one far beyond.
    for (int32_t value : {0, -1, 55, 1000}) {
        SCOPED_TRACE(value);
        Zek_Member* member = Zek_Result_Alloc();
        member->type = Zek_Type_Result;
        static_cast<Zek_Int32Member*>(member)->value = value;
        std::string text;
        EXPECT_EQ(Zek_Result_Serialize(&text, appendTo, false, member), 0u);
        EXPECT_EQ(text, "");
        Zek_Result_Free(member);
    }
}

TEST(ZekValueTypes, ResultNames) {
    EXPECT_STREQ(Zek_ResultName(2), "REBOOT");
    EXPECT_STREQ(Zek_ResultName(54), "ERROR_USERNAME_NOT_SUPPORTED");
    for (int32_t value : {0, 55, -1}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Zek_ResultName(value), nullptr);
        // The log form never hands a null pointer to a "%s".
        EXPECT_STREQ(Zek_ResultLogName(value), Zek_UnnamedResultText);
    }
    // With a name available, the log form gives the same text as the plain one.
    EXPECT_STREQ(Zek_ResultLogName(1), "OK");
}

TEST(ZekValueTypes, DateTimeReadingsWithAZoneIgnoreTheHostZone) {
    // 2010-03-28 02:30 does not exist in Central European local time; as UTC it is a plain instant.
    const char* zones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "NZST-12NZDT"};
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        PinnedZone pinned(zone);
        bool ok = false;
        // 1269743400 is midnight UTC on that day, 1269734400, plus 9000 seconds for 02:30. The
        // same number is expected in all four zones.
        EXPECT_EQ(readInt32(Zek_Type_DateTime, "2010-03-28T02:30:00Z", &ok), 1269743400);
        EXPECT_EQ(readInt32(Zek_Type_DateTime, "2010-06-01T12:00:00+02:00", &ok),
                  readInt32(Zek_Type_DateTime, "2010-06-01T10:00:00Z", &ok));
        // In Central Europe 02:30 occurs twice on this day, as clocks go back from 3 to 2. The
        // offset of -01:00 settles it as 03:30 UTC, whatever zone is pinned.
        EXPECT_EQ(readInt32(Zek_Type_DateTime, "2010-10-31T02:30:00-01:00", &ok), 1288495800);
        EXPECT_EQ(roundTrip(Zek_Type_DateTime, "2010-03-28T02:30:00Z").text, "2010-03-28T02:30:00Z");
    }
}

TEST(ZekValueTypes, DateTimeWithoutAZoneReadsAsLocalTime) {
    struct Case {
        const char* zone;
        int32_t expected;
    };
    // The same text, noon on 1 June, is read in each zone. Compared with UTC, the Central European
    // result is 7200 seconds smaller, as noon comes two hours earlier there, and the US Eastern
    // one is 14400 seconds larger.
    const Case cases[] = {
        {"UTC0", 1275393600},                       // 2010-06-01 12:00 UTC
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1275386400}, // summer time, UTC+2
        {"EST5EDT,M3.2.0,M11.1.0", 1275408000},     // summer time, UTC-4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        // Constructed inside the loop, so the former zone is restored at the end of a pass before
        // the next one is pinned.
        PinnedZone pinned(c.zone);
        bool ok = false;
        EXPECT_EQ(readInt32(Zek_Type_DateTime, "2010-06-01T12:00:00", &ok), c.expected);
        EXPECT_TRUE(ok);
    }
}

TEST(ZekValueTypes, BlobReadsIntoExactlyItsBytes) {
    Zek_Member* member = Zek_Blob_Alloc();
    member->type = Zek_Type_Blob;
    ASSERT_TRUE(Zek_Blob_Deserialize(member, "aGVsbG8="));
    int32_t size = 0;
    const unsigned char* data = Zek_Get_Blob(member, &size);
    // Eight Base64 characters make two groups of three bytes, and the single padding sign takes
    // one off: 6 - 1 = 5. The second text has one group with one padding sign, which leaves 2. The
    // size matters because the data is handed out with a length, not as a terminated string.
    ASSERT_EQ(size, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 5), "hello");
    // A second read replaces the bytes without leaking the first ones.
    ASSERT_TRUE(Zek_Blob_Deserialize(member, "aGk="));
    Zek_Get_Blob(member, &size);
    EXPECT_EQ(size, 2);
    Zek_Blob_Free(member);
}
