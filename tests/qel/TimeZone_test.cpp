// Zones: fixed offsets from minutes and text, daylight rules, named zones at the current moment in
// virtual time, the host's zone from the world, and times moved between zones.

#include "qel/TimeZone.h"

#include "QelTestSupport.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>

using Qel::AnnualOccurrence;
using Qel::Time;
using Qel::TimeZone;
using QelTest::S;
using QelTest::Utc;
using QelTest::VirtualWallClock;

namespace {

// Checks zones as fixed offsets, as text, with daylight rules and by name, and then times moved
// between them. Fixed zones can be tested without any setup. A named zone answers for the current
// moment, so its offsets are checked inside a VirtualWallClock that sets the date, and the host's
// zone comes from the world of a TempRoot. The null zone is the common answer to bad input; it
// also reports 0 minutes, so IsNull is what separates it from UTC.
const AnnualOccurrence kLastSundayOfMarch(0, 1, 7, 5, 3);
// The other end of the daylight rule. It differs from the March date in the month alone, which is
// enough for the two to count as distinct transitions.
const AnnualOccurrence kLastSundayOfOctober(0, 1, 7, 5, 10);

} // namespace

TEST(TimeZone, OffsetText) {
    struct Case {
        const char* text;
        bool valid;
        // Hours take one or two digits, and minutes need a colon and two digits below 60. The
        // limit is 18 hours: "+18:00" gives 18 * 60 = 1080, while "+18:01" would be 1081 and is
        // rejected. Rejected text expects 0, the offset of the null zone.
        int minutes;
    } cases[] = {
        {"Z", true, 0},       {"+5", true, 300},   {"+05", true, 300},   {"-05:30", true, -330}, {"+18:00", true, 1080},
        {"-18", true, -1080}, {"+00:00", true, 0}, {"+5:30", true, 330}, {"+19", false, 0},      {"+18:01", false, 0},
        {"+0530", false, 0},  {"+05:3", false, 0}, {"+5:30x", false, 0}, {"+05:60", false, 0},   {"05:00", false, 0},
        {"+", false, 0},      {"+05:", false, 0},  {"", false, 0},       {"z", false, 0},        {"+123", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TimeZone zone = TimeZone::FromOffsetString(S(c.text));
        EXPECT_EQ(!zone.IsNull(), c.valid);
        EXPECT_EQ(zone.GetUtcOffsetMinutes(), c.minutes);
    }
    EXPECT_EQ(TimeZone::FromOffsetString(S("Z")), TimeZone::Utc());
}

TEST(TimeZone, UtcText) {
    EXPECT_EQ(TimeZone::FromUtcString(S("UTC")), TimeZone::Utc());
    // The equality above would also hold if both sides were null, so this line rules that out.
    EXPECT_FALSE(TimeZone::FromUtcString(S("UTC")).IsNull());
    EXPECT_EQ(TimeZone::FromUtcString(S("UTC+05:30")).GetUtcOffsetMinutes(), 330);
    EXPECT_EQ(TimeZone::FromUtcString(S("UTC-08:00")).GetUtcOffsetMinutes(), -480);
    // Only exactly six characters after "UTC" are read as an offset.
    EXPECT_TRUE(TimeZone::FromUtcString(S("UTC+5")).IsNull());
    // Here seven characters follow "UTC", one too many, although the first six are a valid offset.
    EXPECT_TRUE(TimeZone::FromUtcString(S("UTC+05:30x")).IsNull());
    EXPECT_TRUE(TimeZone::FromUtcString(S("GMT+05:30")).IsNull());
    EXPECT_TRUE(TimeZone::FromUtcString(S("UT")).IsNull());
    // The shape is right, but 19 hours is beyond the 18-hour limit.
    EXPECT_TRUE(TimeZone::FromUtcString(S("UTC+19:00")).IsNull());
}

TEST(TimeZone, TextOfAZone) {
    const TimeZone halfHour = TimeZone::FromUtcOffset(330);
    const TimeZone fiveHours = TimeZone::FromUtcOffset(300);
    const TimeZone pacific = TimeZone::FromUtcOffset(-480);
    // This text keeps the minutes even for whole hours, as in "UTC+05:00". FromUtcString depends
    // on that, since it reads exactly six characters after "UTC".
    EXPECT_EQ(halfHour.ToString(), S("UTC+05:30"));
    EXPECT_EQ(fiveHours.ToString(), S("UTC+05:00"));
    EXPECT_EQ(pacific.ToString(), S("UTC-08:00"));
    EXPECT_EQ(TimeZone::Utc().ToString(), S("UTC"));
    EXPECT_EQ(TimeZone().ToString(), S(""));

    // Offset text drops the minutes of a whole hour unless the flag asks for them. A half hour
    // keeps them without the flag, and UTC is "Z" with it.
    EXPECT_EQ(fiveHours.ToOffsetString(0), S("+05"));
    EXPECT_EQ(fiveHours.ToOffsetString(Time::kIso8601OffsetMinutes), S("+05:00"));
    EXPECT_EQ(halfHour.ToOffsetString(0), S("+05:30"));
    EXPECT_EQ(pacific.ToOffsetString(Time::kIso8601OffsetMinutes), S("-08:00"));
    EXPECT_EQ(TimeZone::Utc().ToOffsetString(Time::kIso8601OffsetMinutes), S("Z"));
    EXPECT_EQ(TimeZone().ToOffsetString(0), S(""));
    // Text of a zone reads back as the same zone.
    for (int minutes = -1080; minutes <= 1080; minutes += 15) {
        const TimeZone zone = TimeZone::FromUtcOffset(static_cast<std::int16_t>(minutes));
        // The loop covers both limits and zero. 300 travels as "+05" and "UTC+05:00", 315 as
        // "+05:15" and "UTC+05:15", and 0 as "Z" and "UTC".
        ASSERT_EQ(TimeZone::FromOffsetString(zone.ToOffsetString(0)).GetUtcOffsetMinutes(), minutes);
        ASSERT_EQ(TimeZone::FromUtcString(zone.ToString()).GetUtcOffsetMinutes(), minutes);
    }
}

TEST(TimeZone, FixedOffsetsAndDaylightRules) {
    // One minute past the 18-hour limit on either side gives no zone.
    EXPECT_TRUE(TimeZone::FromUtcOffset(1081).IsNull());
    EXPECT_TRUE(TimeZone::FromUtcOffset(-1081).IsNull());
    // Equal valid transitions, or one valid and one not: no zone.
    EXPECT_TRUE(TimeZone::FromUtcOffset(60, kLastSundayOfMarch, kLastSundayOfMarch, 60).IsNull());
    EXPECT_TRUE(TimeZone::FromUtcOffset(60, kLastSundayOfMarch, AnnualOccurrence(), 60).IsNull());
    EXPECT_TRUE(TimeZone::FromOffsetString(S("+01"), AnnualOccurrence(), kLastSundayOfOctober, 60).IsNull());

    // Two empty transitions and any bias: a zone without a rule.
    const TimeZone plain = TimeZone::FromUtcOffset(60, AnnualOccurrence(), AnnualOccurrence(), 60);
    ASSERT_FALSE(plain.IsNull());
    // The bias of 60 passed in is dropped, because without transitions there is no time at which
    // it would apply.
    EXPECT_EQ(plain.GetDaylightBias(), 0);
    EXPECT_EQ(plain.GetDaylightZone(), nullptr);
    EXPECT_TRUE(plain.GetFirstTransition().IsNull());

    // A rule without a bias is not stored either.
    const TimeZone noBias = TimeZone::FromUtcOffset(60, kLastSundayOfMarch, kLastSundayOfOctober, 0);
    ASSERT_FALSE(noBias.IsNull());
    EXPECT_EQ(noBias.GetDaylightZone(), nullptr);

    // A stored rule: the daylight zone is the zone's offset plus the bias; the zone's own offset and
    // texts are unchanged by it.
    const TimeZone central = TimeZone::FromOffsetString(S("+01:00"), kLastSundayOfMarch, kLastSundayOfOctober, 60);
    ASSERT_FALSE(central.IsNull());
    EXPECT_EQ(central.GetFirstTransition(), kLastSundayOfMarch);
    EXPECT_EQ(central.GetSecondTransition(), kLastSundayOfOctober);
    EXPECT_EQ(central.GetDaylightBias(), 60);
    // The test stops here on a null pointer, since the next line builds a zone from it.
    ASSERT_NE(central.GetDaylightZone(), nullptr);
    const TimeZone daylight(central.GetDaylightZone());
    // The zone's 60 minutes plus the bias of 60.
    EXPECT_EQ(daylight.GetUtcOffsetMinutes(), 120);
    EXPECT_EQ(central.GetUtcOffsetMinutes(), 60);
    EXPECT_EQ(central.ToString(), S("UTC+01:00"));
}

TEST(TimeZone, NamedZonesAnswerForTheCurrentMoment) {
    EXPECT_TRUE(TimeZone::FromName(S("Nowhere/Atlantis")).IsNull());
    EXPECT_TRUE(TimeZone::FromName(S("")).IsNull());
    // Created once, before either clock is set. The same object then answers differently in
    // January and July, so the offset is worked out when asked and not stored at creation.
    const TimeZone pacific = TimeZone::FromName(S("America/Los_Angeles"));
    ASSERT_FALSE(pacific.IsNull());
    {
        VirtualWallClock winter(Utc(2011, 1, 15));
        EXPECT_EQ(pacific.GetUtcOffsetMinutes(), -480);
        EXPECT_EQ(pacific.ToOffsetString(0), S("-08"));
        // Equality goes by the offset at the current moment: the named zone equals a fixed -08:00
        // in winter and a fixed -07:00 in summer.
        EXPECT_EQ(pacific, TimeZone::FromUtcOffset(-480));
    }
    {
        VirtualWallClock summer(Utc(2011, 7, 15));
        EXPECT_EQ(pacific.GetUtcOffsetMinutes(), -420);
        EXPECT_EQ(pacific, TimeZone::FromUtcOffset(-420));
        EXPECT_FALSE(pacific == TimeZone::FromUtcOffset(-480));
        EXPECT_FALSE(pacific == TimeZone());
    }
    EXPECT_EQ(TimeZone(), TimeZone());
    // An empty platform zone makes a null zone, and null zones are equal to each other.
    EXPECT_EQ(TimeZone(Qel::PlatformTimeZone()), TimeZone());

    const std::vector<Qel::String> names = TimeZone::GetKnownNames();
    EXPECT_NE(std::find(names.begin(), names.end(), S("Europe/Berlin")), names.end());
    // The list must not hold an empty name, which FromName would turn into a null zone.
    EXPECT_EQ(std::find(names.begin(), names.end(), Qel::String()), names.end());
    for (const Qel::String& name : names)
        ASSERT_FALSE(TimeZone::FromName(name).IsNull()) << name.ToCFString();
}

TEST(TimeZone, ConvertingMovesByTheOffsetDifferenceWhateverTheDate) {
    const TimeZone halfHour = TimeZone::FromOffsetString(S("+05:30"));
    // The times lie at zero, about 9.5 years after it, at the start of the range and about 32
    // years before zero. The move is forward, so even the earliest one stays in range.
    for (const Time t : {Time(0.0), Time(3e8), Time::MinValue().StartOfDay(), Time(-1e9)}) {
        SCOPED_TRACE(testing::PrintToString(t));
        // 330 minutes are 330 * 60000 = 19800000 ms, the same for each date because both zones
        // have fixed offsets.
        EXPECT_EQ(Time::MillisecondsBetween(t, Time::ConvertTimeZone(t, TimeZone::Utc(), halfHour)),
                  Qel::Duration(330 * 60000));
        EXPECT_EQ(Time::ConvertTimeZone(Time::ConvertTimeZone(t, TimeZone::Utc(), halfHour), halfHour, TimeZone::Utc()),
                  t);
    }
    // A null time or a null zone on either side makes the result null.
    EXPECT_TRUE(Time::ConvertTimeZone(Time(), TimeZone::Utc(), halfHour).IsNull());
    EXPECT_TRUE(Time::ConvertTimeZone(Time(0.0), TimeZone(), halfHour).IsNull());
    EXPECT_TRUE(Time::ConvertTimeZone(Time(0.0), halfHour, TimeZone()).IsNull());
    // Out of range after the move.
    EXPECT_TRUE(Time::ConvertTimeZone(Time::MaxValue(), TimeZone::Utc(), halfHour).IsNull());
}

TEST(TimeZone, TheHostZoneIsTheWorlds) {
    // Noon in UTC, kept for all the blocks below, so the local times can be worked out by hand.
    // July also puts Los Angeles in daylight time.
    VirtualWallClock clock(Utc(2011, 7, 1, 12, 0, 0));
    {
        testsupport::TempRoot root(QelTest::WorldWithHost({{"TimeZone", "Asia/Tokyo"}}));
        EXPECT_EQ(TimeZone::GetSystemDefault().GetUtcOffsetMinutes(), 540);
        // Noon plus 540 minutes, nine hours, is 21:00 on the same day.
        EXPECT_EQ(Time::NowLocal().ToDateTime(), Qel::DateTime(2011, 7, 1, 21, 0, 0, 0));
        EXPECT_EQ(Time::NowInTimeZone(TimeZone::FromUtcOffset(-60)).ToDateTime(),
                  Qel::DateTime(2011, 7, 1, 11, 0, 0, 0));
    }
    {
        testsupport::TempRoot root(QelTest::WorldWithHost({{"TimeZone", "America/Los_Angeles"}}));
        EXPECT_EQ(TimeZone::GetSystemDefault().GetUtcOffsetMinutes(), -420);
        // Noon minus seven hours is 05:00; the standard offset of eight hours would give 04:00.
        EXPECT_EQ(Time::NowLocal().ToDateTime(), Qel::DateTime(2011, 7, 1, 5, 0, 0, 0));
    }
    {
        // A zone the platform does not know: UTC.
        testsupport::TempRoot root(QelTest::WorldWithHost({{"TimeZone", "Nowhere/Atlantis"}}));
        EXPECT_EQ(TimeZone::GetSystemDefault().GetUtcOffsetMinutes(), 0);
        // A null zone would also pass the check for 0 minutes, so this shows that the fallback is
        // a real UTC zone.
        EXPECT_FALSE(TimeZone::GetSystemDefault().IsNull());
    }
}
