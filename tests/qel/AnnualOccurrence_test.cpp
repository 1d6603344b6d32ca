// The text of a yearly rule: 'M<month>.<week>.<weekday>[/hh:mm[:ss]]' with Sunday written 0.

#include "qel/Time.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

using Qel::AnnualOccurrence;
using QelTest::S;

// The record's arguments run minute, hour, weekday, week, month, the reverse of the text:
// "M10.1.6/23:59" gives (59, 23, 6, 1, 10). Sunday is 7 in the record, and a missing time means
// 02:00.
TEST(AnnualOccurrenceText, ParseAndPrint) {
    struct Case {
        const char* text;
        AnnualOccurrence expected;
        const char* printed;
    } cases[] = {
        {"M3.5.0", AnnualOccurrence(0, 2, 7, 5, 3), "M3.5.0/02:00:00"},
        {"M3.5.0/01:00:00", AnnualOccurrence(0, 1, 7, 5, 3), "M3.5.0/01:00:00"},
        {"M10.1.6/23:59", AnnualOccurrence(59, 23, 6, 1, 10), "M10.1.6/23:59:00"},
        {"M3.1.0/01:30:59", AnnualOccurrence(30, 1, 7, 1, 3), "M3.1.0/01:30:00"},
        {"M03.2.1", AnnualOccurrence(0, 2, 1, 2, 3), "M3.2.1/02:00:00"},
        // A lone "0" month is read; the record it gives is null and prints as nothing.
        {"M0.1.0", AnnualOccurrence(0, 2, 7, 1, 0), ""},
        {"M13.1.0", AnnualOccurrence(), ""},
        {"M00.1.0", AnnualOccurrence(), ""},
        {"M3.6.0", AnnualOccurrence(), ""},
        {"M3.0.0", AnnualOccurrence(), ""},
        {"M3.1.7", AnnualOccurrence(), ""},
        {"M3.1.0/24:00", AnnualOccurrence(), ""},
        {"M3.1.0/01:60", AnnualOccurrence(), ""},
        {"M3.1.0/1:00", AnnualOccurrence(), ""},
        {"M3.1.0/01:00:5", AnnualOccurrence(), ""},
        {"M3.1.0/01:00:59x", AnnualOccurrence(), ""},
        {"M3.1.0/", AnnualOccurrence(), ""},
        {"M3.1.0x", AnnualOccurrence(), ""},
        {"J3.1.0", AnnualOccurrence(), ""},
        {"M3.1", AnnualOccurrence(), ""},
        {"", AnnualOccurrence(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const AnnualOccurrence parsed = AnnualOccurrence::Parse(S(c.text));
        // Refused text gives the default record, so the bounds show up as equality with it: week 1
        // to 5, weekday 0 to 6, and two digits for each part of the time.
        EXPECT_EQ(parsed, c.expected);
        // Printing writes the time out in full and drops a leading zero in the month. Seconds are
        // checked but not kept, so 01:30:59 prints as 01:30:00.
        EXPECT_EQ(parsed.ToString(), S(c.printed));
    }
}
