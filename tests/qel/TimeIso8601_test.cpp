// The ISO 8601 text of a time: the writer's flags, the reader's shapes, its rounding and designators,
// and the way back and forth.

#include "qel/Time.h"
#include "qel/TimeZone.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using Qel::DateTime;
using Qel::Time;
using Qel::TimeZone;
using QelTest::At;
using QelTest::S;

namespace {

// Checks the ISO 8601 writer and reader separately with tables, then against each other with
// random times. The writer puts a zone's offset behind the time without moving the time, and the
// reader mirrors this by returning the written clock time and handing the zone back through its
// second argument. Rejected text gives a null time and a null zone. The value here marks those
// rows; it lies far outside the 1080 minutes a zone may have, so it cannot be mistaken for a real
// offset.
constexpr int kNoZone = 9999;

} // namespace

TEST(TimeIso8601, WriterFlags) {
    const Time t = At(2011, 5, 1, 10, 30, 5, 250);
    struct Case {
        // The flags are bits that add up. 1 leaves out the date, 2 the time, 4 the milliseconds
        // and 32 the zone; 64 puts a space in place of the T. So 96 is 64 + 32, a space and no
        // zone, and 3 leaves out both date and time, which gives empty text.
        std::uint32_t flags;
        const char* utc;
        // The clock digits match the UTC column, since the offset is appended and not added to the
        // time. The half hour is written with or without flag 8, because leaving it out would name
        // another zone.
        const char* halfHour; // with a +05:30 zone
    } cases[] = {
        {0, "2011-05-01T10:30:05.250Z", "2011-05-01T10:30:05.250+05:30"},
        {32, "2011-05-01T10:30:05.250", "2011-05-01T10:30:05.250"},
        {96, "2011-05-01 10:30:05.250", "2011-05-01 10:30:05.250"},
        {64, "2011-05-01 10:30:05.250Z", "2011-05-01 10:30:05.250+05:30"},
        {2, "2011-05-01", "2011-05-01"},
        {1, "10:30:05.250Z", "10:30:05.250+05:30"},
        {4, "2011-05-01T10:30:05Z", "2011-05-01T10:30:05+05:30"},
        {8, "2011-05-01T10:30:05.250Z", "2011-05-01T10:30:05.250+05:30"},
        {3, "", ""},
        {16 | 128, "2011-05-01T10:30:05.250Z", "2011-05-01T10:30:05.250+05:30"}, // unknown flags are ignored
    };
    const TimeZone halfHour = TimeZone::FromUtcOffset(330);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Without a zone argument the writer behaves as it does for UTC.
        EXPECT_EQ(t.ToIso8601String(c.flags), S(c.utc));
        EXPECT_EQ(t.ToIso8601String(c.flags, TimeZone::Utc()), S(c.utc));
        EXPECT_EQ(t.ToIso8601String(c.flags, halfHour), S(c.halfHour));
    }
    // Whole hours get their minutes only with flag 8.
    EXPECT_EQ(t.ToIso8601String(0, TimeZone::FromUtcOffset(-300)), S("2011-05-01T10:30:05.250-05"));
    EXPECT_EQ(t.ToIso8601String(8, TimeZone::FromUtcOffset(-300)), S("2011-05-01T10:30:05.250-05:00"));
    // A null time gives empty text, and so does a null zone in the next line, even though the time
    // itself is valid.
    EXPECT_EQ(Time().ToIso8601String(0), S(""));
    EXPECT_EQ(t.ToIso8601String(0, TimeZone()), S(""));
    EXPECT_EQ(Time::MinValue().ToIso8601String(), S("1601-01-01T00:00:00.000Z"));
    EXPECT_EQ(Time::MaxValue().ToIso8601String(), S("9999-12-31T23:59:59.999Z"));
}

TEST(TimeIso8601, Reader) {
    struct Case {
        const char* text;
        // The clock time as written, rounded to whole milliseconds: .2504 gives 250, .2505 gives
        // 251, and .9999 carries over into the next second. A comma works as the decimal sign, so
        // ",5" is 500 ms. Missing parts take their lowest value, so "2011" is 1 January at
        // midnight.
        Time expected;
        // Text without a designator is read as UTC, so it expects 0 and not the null zone.
        int zoneMinutes; // kNoZone for the null zone
    } cases[] = {
        {"2011-05-01T10:30:05.250Z", At(2011, 5, 1, 10, 30, 5, 250), 0},
        // The designator's offset goes to the zone, not into the time.
        {"2011-05-01T10:30:05.2504+02:00", At(2011, 5, 1, 10, 30, 5, 250), 120},
        {"2011-05-01T10:30:05.2505Z", At(2011, 5, 1, 10, 30, 5, 251), 0},
        {"2011-05-01T10:30:05.9999Z", At(2011, 5, 1, 10, 30, 6, 0), 0},
        {"2011-05-01T10:30:05,5", At(2011, 5, 1, 10, 30, 5, 500), 0},
        {"2011-05-01T10:30:05.123456789-05", At(2011, 5, 1, 10, 30, 5, 123), -300},
        {"2011-05-01T10:30", At(2011, 5, 1, 10, 30), 0},
        {"2011-05-01T10:30Z", At(2011, 5, 1, 10, 30), 0},
        {"2011-05-01T10:30-08:00", At(2011, 5, 1, 10, 30), -480},
        {"2011-05-01T10:30:05", At(2011, 5, 1, 10, 30, 5), 0},
        {"2011-05-01T10:30:05+5", At(2011, 5, 1, 10, 30, 5), 300},
        {"2011-05-01", At(2011, 5, 1), 0},
        {"2011-05", At(2011, 5, 1), 0},
        {"2011", At(2011, 1, 1), 0},
        {"1601-01-01", Time::MinValue(), 0},
        {"9999-12-31T23:59:59.999Z", Time::MaxValue(), 0},
        // Rejected.
        {"2011-05-01 10:30:05", Time(), kNoZone},
        {"2011-05-01T10:30:05+0200", Time(), kNoZone},
        {"2011-05-01T10:30:05.Z", Time(), kNoZone},
        {"2011-05-01T10:30:05.", Time(), kNoZone},
        {"2011-05-01T10:30:05Zx", Time(), kNoZone},
        {"2011-05-01T10:30:0", Time(), kNoZone},
        {"2011-05-01T10:3", Time(), kNoZone},
        {"2011-05-01T", Time(), kNoZone},
        {"2011-05-01Z", Time(), kNoZone},
        {"2011-02-30", Time(), kNoZone},
        {"2011-13-01", Time(), kNoZone},
        {"2011-00", Time(), kNoZone},
        {"2011-05-32", Time(), kNoZone},
        {"2011-05-01T24:00", Time(), kNoZone},
        {"2011-05-01T10:60", Time(), kNoZone},
        {"2011-05-01T10:30:60", Time(), kNoZone},
        {"2011-05-01T10-30", Time(), kNoZone},
        {"2011/05/01", Time(), kNoZone},
        {"1600-01-01", Time(), kNoZone},
        {"0000", Time(), kNoZone},
        {"201", Time(), kNoZone},
        {"20115", Time(), kNoZone},
        {"", Time(), kNoZone},
        {"+2011-05-01", Time(), kNoZone},
        // The rounding millisecond would leave the range.
        {"9999-12-31T23:59:59.9995Z", Time(), kNoZone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The zone starts as a valid +01:00, an offset that no row expects. The reader must
        // therefore overwrite it on success and clear it on rejection; leaving it untouched fails
        // in both cases.
        TimeZone zone = TimeZone::FromUtcOffset(60);
        EXPECT_EQ(Time::FromIso8601String(S(c.text), zone), c.expected);
        EXPECT_EQ(Time::FromIso8601String(S(c.text)), c.expected);
        EXPECT_EQ(zone.IsNull(), c.zoneMinutes == kNoZone);
        // The offset is compared just for valid zones, because a null zone also answers 0 minutes.
        if (!zone.IsNull()) {
            EXPECT_EQ(zone.GetUtcOffsetMinutes(), c.zoneMinutes);
        }
    }
}

TEST(TimeIso8601, WrittenTextReadsBackToTheSameTime) {
    // The fixed seed repeats the same sequence in every run, so a failure can be reproduced.
    std::mt19937_64 random(20110501);
    std::uniform_real_distribution<double> range(Time::MinValue().GetAbsoluteTime(),
                                                 Time::MaxValue().GetAbsoluteTime());
    const TimeZone zones[] = {TimeZone::Utc(), TimeZone::FromUtcOffset(330), TimeZone::FromUtcOffset(-720)};
    for (int i = 0; i < 20000; ++i) {
        // Whole milliseconds, as the text holds them.
        const Time t = Time::FromDateTime(Time(range(random)).ToDateTime());
        // The zones take turns: round 0 uses UTC, round 1 +05:30, round 2 -12:00, and so on.
        const TimeZone& zone = zones[i % 3];
        const Qel::String text = t.ToIso8601String(0, zone);
        TimeZone read;
        ASSERT_EQ(Time::FromIso8601String(text, read), t) << text.ToCFString();
        ASSERT_EQ(read.GetUtcOffsetMinutes(), zone.GetUtcOffsetMinutes()) << text.ToCFString();
        // A space separator does not read back; dropping milliseconds or the zone does.
        ASSERT_TRUE(Time::FromIso8601String(t.ToIso8601String(Time::kIso8601SpaceSeparator, zone)).IsNull());
        // Without the milliseconds flag's digits the text simply ends at the second, so the
        // expected time is cut and not rounded: 5.999 seconds reads back as 5. The zone is left
        // out as well, and the reader takes such text as UTC.
        DateTime wholeSeconds = t.ToDateTime();
        wholeSeconds.Millisecond = 0;
        ASSERT_EQ(Time::FromIso8601String(t.ToIso8601String(Time::kIso8601NoZone | Time::kIso8601NoMilliseconds)),
                  Time::FromDateTime(wholeSeconds));
    }
}
