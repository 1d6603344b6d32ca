// Times, calendar records and annual occurrences: the range and its null value, arithmetic, the UTC
// calendar rules, periods and yearly rules, and the current time through the clock seam.

#include "qel/Time.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using Qel::AnnualOccurrence;
using Qel::DateTime;
using Qel::Duration;
using Qel::Time;
using QelTest::At;
using QelTest::Utc;
using QelTest::VirtualWallClock;

// The limits are checked as calendar dates and as seconds, since a Time counts seconds from
// 2001-01-01 UTC as a double. The lower end lies 400 Gregorian years earlier: 146097 days of 86400
// seconds make 12622780800.
TEST(Time, RangeEndsAndTheNullTime) {
    EXPECT_EQ(At(2001, 1, 1), Time(0.0));
    EXPECT_EQ(At(1601, 1, 1), Time::MinValue());
    EXPECT_EQ(Time::MinValue().GetAbsoluteTime(), -12622780800.0);
    EXPECT_EQ(At(9999, 12, 31, 23, 59, 59, 999), Time::MaxValue());
    EXPECT_EQ(Time::MaxValue().ToDateTime(), DateTime(9999, 12, 31, 23, 59, 59, 999));

    // Arithmetic that leaves the range gives the null time; it neither clamps to the end nor wraps
    // round.
    EXPECT_TRUE(Time::AddMilliseconds(Time::MaxValue(), 1).IsNull());
    EXPECT_TRUE(Time::SubtractMilliseconds(Time::MinValue(), 1).IsNull());
    // The smallest 64-bit integer has no positive counterpart, so subtracting by negating the
    // count and adding would overflow. The result must be null here too.
    EXPECT_TRUE(Time::SubtractMilliseconds(Time(0.0), std::numeric_limits<std::int64_t>::min()).IsNull());
    // Counts are signed, so adding -1500 ms goes back to -1.5 s, and subtracting -1500 ms goes
    // forward to 1.5 s.
    EXPECT_EQ(Time::AddMilliseconds(Time(0.0), -1500), Time(-1.5));
    EXPECT_EQ(Time::SubtractMilliseconds(Time(0.0), -1500), Time(1.5));
    EXPECT_TRUE(Time::AddMilliseconds(Time(), 1).IsNull());

    // FromAbsoluteTime checks the range. The first value is one millisecond before MinValue; the
    // second is midnight of 10000-01-01, one millisecond after MaxValue.
    EXPECT_TRUE(Time::FromAbsoluteTime(-12622780800.001).IsNull());
    EXPECT_TRUE(Time::FromAbsoluteTime(252423993600.0).IsNull());
    EXPECT_EQ(Time(1e300).GetAbsoluteTime(), 1e300); // the raw constructor keeps what it is given
    EXPECT_TRUE(Time().IsNull());
    // The flag form gives the null time for false and the current time for true; the clock test
    // below covers true.
    EXPECT_TRUE(Time(false).IsNull());

    // The null time is later than every time, and two null times are equal.
    EXPECT_EQ(Time::Compare(Time::MaxValue(), Time()), -1);
    EXPECT_EQ(Time::Compare(Time(), Time::MinValue()), 1);
    EXPECT_EQ(Time::Compare(Time(), Time()), 0);
    EXPECT_TRUE(Time::MaxValue() < Time());
    EXPECT_EQ(Time(), Time());
}

// The result is to minus from, so it is negative when the times run backwards. A null argument is
// settled before any subtraction, and it matters which side is null: a null start gives Infinite,
// a null end gives Null, and two nulls give zero.
TEST(Time, MillisecondsBetween) {
    // The last row spans the whole range: 12622780800000 ms before 2001 plus 252423993599999 ms
    // after it make 265046774399999. The rows with 0.0015 s hold 1.5 ms, which becomes 1 or -1 and
    // is not rounded to 2.
    struct Case {
        Time from, to;
        Duration expected;
    } cases[] = {
        {Time(), Time(), Duration(0)},
        {Time(), Time(0.0), Duration::Infinite()},
        {Time(0.0), Time(), Duration::Null()},
        {Time(1.0), Time(3.5), Duration(2500)},
        {Time(3.5), Time(1.0), Duration(-2500)},
        // Truncated toward zero.
        {Time(0.0), Time(0.0015), Duration(1)},
        {Time(0.0015), Time(0.0), Duration(-1)},
        {Time::MinValue(), Time::MaxValue(), Duration(265046774399999)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.from) + " to " + testing::PrintToString(c.to));
        EXPECT_EQ(Time::MillisecondsBetween(c.from, c.to), c.expected);
    }
}

// The count is unsigned and starts at 2001-01-01, so an earlier time gives 0. The null time gives
// the largest value, which keeps it after every real time here as well. Fractions are cut off:
// 1.9999 s is 1999 ms, unlike the calendar conversion, which rounds.
TEST(Time, MillisecondCounts) {
    EXPECT_EQ(Time(0.0).ToMilliseconds(), 0u);
    EXPECT_EQ(Time(1.9999).ToMilliseconds(), 1999u);
    EXPECT_EQ(Time::MaxValue().ToMilliseconds(), 252423993599999u);
    EXPECT_EQ(Time(-5.0).ToMilliseconds(), 0u);
    EXPECT_EQ(Time().ToMilliseconds(), std::numeric_limits<std::uint64_t>::max());
}

TEST(Time, CalendarFieldsRoundToTheMillisecondButNeverIntoTheNextMinute) {
    const Time minute = At(2011, 5, 1, 10, 30);
    // 59.9996 s would round to 60.000, which is no valid second and would carry into 10:31. The
    // result is held at 59.999 instead.
    EXPECT_EQ(Time(minute.GetAbsoluteTime() + 59.9996).ToDateTime(), DateTime(2011, 5, 1, 10, 30, 59, 999));
    EXPECT_EQ(Time(minute.GetAbsoluteTime() + 5.2504).ToDateTime(), DateTime(2011, 5, 1, 10, 30, 5, 250));
    EXPECT_EQ(Time(minute.GetAbsoluteTime() + 5.2506).ToDateTime(), DateTime(2011, 5, 1, 10, 30, 5, 251));
    // Both times lie just before midnight, at 59.9996 s and 59.9994 s of the minute. The first is
    // held back from 60.000 and the second rounds down, so both end at 999 ms and the date stays
    // in the year 2000.
    EXPECT_EQ(Time(-0.0004).ToDateTime(), DateTime(2000, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(Time(-0.0006).ToDateTime(), DateTime(2000, 12, 31, 23, 59, 59, 999));
    EXPECT_TRUE(Time().ToDateTime().IsNull());
    EXPECT_TRUE(Time::FromDateTime(DateTime()).IsNull());
    // Fields past 9999 give a time out of range.
    EXPECT_TRUE(Time::FromDateTime(DateTime(10000, 1, 1, 0, 0, 0, 0)).IsNull());

    // Every millisecond of a second survives the way through the calendar and back.
    for (int ms = 0; ms < 1000; ++ms) {
        const DateTime fields(1987, 6, 5, 4, 3, 2, static_cast<std::uint16_t>(ms));
        // ASSERT stops at the first millisecond that fails, so a rounding error gives one message
        // and not up to a thousand.
        ASSERT_EQ(Time::FromDateTime(fields).ToDateTime(), fields);
    }
}

// Create takes plain integers, so it can be handed values that no record may hold, such as hour -1
// or millisecond 1000. Each row breaks one rule or sits on an edge that is still allowed.
TEST(Time, CalendarRecordRules) {
    struct Case {
        int year, month, day, hour, minute, second, millisecond;
        bool valid;
    } cases[] = {
        {2011, 2, 29, 0, 0, 0, 0, false}, {2012, 2, 29, 0, 0, 0, 0, true},    {1600, 1, 1, 0, 0, 0, 0, false},
        {10000, 1, 1, 0, 0, 0, 0, false}, {1601, 1, 1, 0, 0, 0, 0, true},     {9999, 12, 31, 23, 59, 59, 999, true},
        {2011, 4, 31, 0, 0, 0, 0, false}, {2011, 13, 1, 0, 0, 0, 0, false},   {2011, 0, 1, 0, 0, 0, 0, false},
        {2011, 1, 0, 0, 0, 0, 0, false},  {2011, 1, 1, 24, 0, 0, 0, false},   {2011, 1, 1, 0, 60, 0, 0, false},
        {2011, 1, 1, 0, 0, 60, 0, false}, {2011, 1, 1, 0, 0, 0, 1000, false}, {2011, 1, 1, -1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute
                                        << ":" << c.second << "." << c.millisecond);
        const DateTime d = DateTime::Create(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
        EXPECT_EQ(!d.IsNull(), c.valid);
        if (!c.valid) {
            // A refused date gives the complete null record, not one that keeps the fields that
            // were in order.
            EXPECT_EQ(d, DateTime());
        }
    }
    // 1900 divides by 100 but not by 400, so its February has 28 days; 2000 divides by 400 and has
    // 29.
    EXPECT_EQ(DateTime::GetDaysInMonth(1900, 2), 28);
    EXPECT_EQ(DateTime::GetDaysInMonth(2000, 2), 29);
    EXPECT_EQ(DateTime::GetDaysInMonth(2011, 4), 30);
    EXPECT_EQ(DateTime::GetDaysInMonth(2011, 12), 31);
    // A month or year out of range has 0 days, so a caller can use the result as a validity check.
    EXPECT_EQ(DateTime::GetDaysInMonth(2011, 13), 0);
    EXPECT_EQ(DateTime::GetDaysInMonth(1600, 1), 0);
    EXPECT_FALSE(DateTime::IsLeapYear(1600)); // outside the range
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    EXPECT_FALSE(DateTime::IsLeapYear(2100));
}

TEST(Time, StartAndEndOfPeriodsAndTheWeekday) {
    // 2012 is a leap year, so the end of this month has to come out as the 29th.
    const Time t = At(2012, 2, 14, 15, 16, 17, 180);
    EXPECT_EQ(t.StartOfYear(), At(2012, 1, 1));
    EXPECT_EQ(t.EndOfYear(), At(2012, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(t.StartOfMonth(), At(2012, 2, 1));
    EXPECT_EQ(t.EndOfMonth(), At(2012, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(t.StartOfDay(), At(2012, 2, 14));
    EXPECT_EQ(t.EndOfDay(), At(2012, 2, 14, 23, 59, 59, 999));
    // The year after 9999 is out of range, so the end of the last year can't be found by going
    // through a valid start of the next one.
    EXPECT_EQ(Time::MaxValue().EndOfYear(), Time::MaxValue());
    EXPECT_TRUE(Time().StartOfDay().IsNull());
    EXPECT_TRUE(Time().EndOfMonth().IsNull());

    EXPECT_EQ(Time(0.0).GetDayOfWeek(), 1);  // 2001-01-01, a Monday
    EXPECT_EQ(Time(-1.0).GetDayOfWeek(), 7); // the Sunday before
    EXPECT_EQ(t.GetDayOfWeek(), 2);          // a Tuesday
    // 400 Gregorian years are 146097 days, exactly 20871 weeks, so 1601-01-01 is a Monday like
    // 2001-01-01. Times before 2001 count negative days, and the weekday must still land in 1 to
    // 7; 0 is kept for the null time.
    EXPECT_EQ(Time::MinValue().GetDayOfWeek(), 1);
    EXPECT_EQ(Time().GetDayOfWeek(), 0);
}

TEST(Time, NowFollowsTheClockSeam) {
    // The virtual clock must be in place before the first Now(), or start would be the machine's
    // real time.
    VirtualWallClock clock(Utc(2011, 5, 1, 10, 30, 0));
    const Time start = Time::Now();
    EXPECT_EQ(start, At(2011, 5, 1, 10, 30));
    // Equality needs a clock that stands still between the two readings, which the real one would
    // not promise.
    EXPECT_EQ(Time(true), start);
    EXPECT_EQ(Time::CurrentMilliseconds(), start.ToMilliseconds());
    // The step is in milliseconds: 90000 takes the clock from 10:30:00 to 10:31:30.
    mac::Clock::advance(90000);
    EXPECT_EQ(Time::MillisecondsBetween(start, Time::Now()), Duration(90000));
    EXPECT_EQ(Time::Now(), At(2011, 5, 1, 10, 31, 30));
}

// The arguments of a rule are minute, hour, weekday (1 is Monday, 7 is Sunday), week of the month
// and month. Week 5 means the last such weekday, even in a month that has only four. March 2012
// ends on Saturday the 31st, so its last Sunday is the 25th, while its last Saturday is the 31st
// itself. A null rule or a year before 1601 gives the null time.
TEST(AnnualOccurrence, OccurrencesInAYear) {
    struct Case {
        AnnualOccurrence rule;
        int year;
        Time expected;
    } cases[] = {
        // The last Sunday of October 2011 and of March 2012 (a month whose last day is a Saturday).
        {AnnualOccurrence(0, 1, 7, 5, 10), 2011, At(2011, 10, 30, 1, 0)},
        {AnnualOccurrence(0, 2, 7, 5, 3), 2012, At(2012, 3, 25, 2, 0)},
        // The last Saturday of March 2012 is its last day.
        {AnnualOccurrence(30, 4, 6, 5, 3), 2012, At(2012, 3, 31, 4, 30)},
        // The second Monday of January 2012; the first Sunday of January 2012 is the 1st.
        {AnnualOccurrence(0, 0, 1, 2, 1), 2012, At(2012, 1, 9)},
        {AnnualOccurrence(0, 0, 7, 1, 1), 2012, At(2012, 1, 1)},
        // The fourth Wednesday of February 2011, and the last Wednesday of February 2012 (a leap day).
        {AnnualOccurrence(59, 23, 3, 4, 2), 2011, At(2011, 2, 23, 23, 59)},
        {AnnualOccurrence(0, 12, 3, 5, 2), 2012, At(2012, 2, 29, 12, 0)},
        {AnnualOccurrence(), 2012, Time()},
        {AnnualOccurrence(0, 1, 7, 5, 10), 1600, Time()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule.ToString().ToNSString() + " in " + std::to_string(c.year));
        EXPECT_EQ(Time::FromAnnualOccurrenceInYear(c.rule, c.year), c.expected);
    }
}

TEST(AnnualOccurrence, TheRuleATimeFallsOn) {
    // Days 22-28 are the fourth such weekday, 29-31 the fifth, even when that is the last one.
    EXPECT_EQ(At(2011, 10, 30, 1, 15).ToAnnualOccurrence(), AnnualOccurrence(15, 1, 7, 5, 10));
    EXPECT_EQ(At(2011, 10, 23, 1, 15).ToAnnualOccurrence(), AnnualOccurrence(15, 1, 7, 4, 10));
    // 27 February 2011 is the last Sunday of its month but comes back as week 4. A week 5 rule can
    // therefore lead to this day without being the rule read back from it.
    EXPECT_EQ(At(2011, 2, 27, 9, 0).ToAnnualOccurrence(), AnnualOccurrence(0, 9, 7, 4, 2));
    EXPECT_EQ(At(2012, 1, 9).ToAnnualOccurrence(), AnnualOccurrence(0, 0, 1, 2, 1));
    EXPECT_EQ(Time().ToAnnualOccurrence(), AnnualOccurrence());
}

TEST(AnnualOccurrence, TheCurrentYearAndOrdering) {
    // FromAnnualOccurrence takes its year from the clock, so the dates expected below hold only
    // with the clock in 2011.
    VirtualWallClock clock(Utc(2011, 7, 1));
    const AnnualOccurrence lastSundayOfMarch(0, 1, 7, 5, 3), lastSundayOfOctober(0, 1, 7, 5, 10);
    EXPECT_EQ(Time::FromAnnualOccurrence(lastSundayOfMarch), At(2011, 3, 27, 1, 0));
    EXPECT_TRUE(lastSundayOfMarch < lastSundayOfOctober);
    EXPECT_FALSE(lastSundayOfOctober < lastSundayOfMarch);
    // In March 2011 the first Sunday (the 6th) comes before the first Monday (the 7th).
    EXPECT_TRUE(AnnualOccurrence(0, 0, 7, 1, 3) < AnnualOccurrence(0, 0, 1, 1, 3));
    // A null rule has no occurrence and sorts last.
    EXPECT_TRUE(lastSundayOfOctober < AnnualOccurrence());
}

// The constructor accepts any numbers, and a field out of range makes the whole rule null. The one
// valid row with fields has minute, hour, weekday, week and month at their upper ends. Weekday,
// week and month start at 1, so 0 is refused for the weekday and the week.
TEST(AnnualOccurrence, NullRecords) {
    EXPECT_TRUE(AnnualOccurrence().IsNull());
    EXPECT_FALSE(AnnualOccurrence(59, 23, 7, 5, 12).IsNull());
    EXPECT_TRUE(AnnualOccurrence(0, 0, 1, 1, 13).IsNull());
    EXPECT_TRUE(AnnualOccurrence(0, 0, 0, 1, 1).IsNull());
    EXPECT_TRUE(AnnualOccurrence(0, 0, 1, 0, 1).IsNull());
    EXPECT_TRUE(AnnualOccurrence(0, 24, 1, 1, 1).IsNull());
    EXPECT_TRUE(AnnualOccurrence(60, 0, 1, 1, 1).IsNull());
}

TEST(Time, ATraceWritesATimeInUtcWithASpace) {
    QelTest::TraceRecorder traces;
    Qel::Trace(Qel::TraceLevelInfo, "at %1, or %2", At(2013, 4, 2, 9, 15, 27, 42), Time());
    // The recorder puts the level before the text, and Info is 2. A null time is written as
    // nothing, so the message ends with the space after "or".
    EXPECT_EQ(traces.Take(), std::vector<std::string>{"2:at 2013-04-02 09:15:27.042, or "});
}
