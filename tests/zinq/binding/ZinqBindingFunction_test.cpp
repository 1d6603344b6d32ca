/*
 * Evaluates whole attribute strings that call the built-in functions and compares the text that
 * comes back. Plain cases run from tables through one helper, which supplies page values from a
 * recording delegate. The formatting tests pin a default locale and time zone before they
 * evaluate, because a call that names no LCID takes its format from those defaults. An unknown
 * function name or unreadable date yields the text "undefined", which is a value and not a failed
 * evaluation. Formatters outlive a single evaluation, so two tests also change the defaults
 * between calls and format from several threads at once.
 */
#include "zinq/binding/ZinqBindingFunction.h"

#include "zinq/ZinqBindingTestSupport.h"
#include "zinq/binding/ZinqBindingLocales.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// One row of a table: the attribute as a page would write it, with its leading "~", and the exact
// text it must evaluate to.
struct FunctionCase {
    std::string attribute;
    std::string value;
};

// The names differ in what they prove: "Empty" is present but has no text, while a name left out
// of the map, such as Nothing in the cases, evaluates to undefined.
std::shared_ptr<RecordingDelegate> functionPageValues() {
    // The literal for "Marked" is split before the "c" because a hex escape takes in every hex
    // digit that follows, and "c" is one. Joined up, the bytes would no longer spell U+202D, the
    // mark that must vanish from the value.
    return std::make_shared<RecordingDelegate>(std::map<std::string, std::string>{
        {"Router", "DSLRouterRJ11"},
        {"Empty", ""},
        {"Marked", "ab\xE2\x80\xAD"
                   "c"},
    });
}

// The cases of one call share a delegate, so its record of asked names grows across them; a test
// that checks that record needs a delegate of its own. An evaluation that gives no value at all
// fails the comparison, even where the expected text is empty.
void expectValues(const FunctionCase* begin, const FunctionCase* end) {
    const auto delegate = functionPageValues();
    for (const FunctionCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->attribute);
        EXPECT_EQ(evaluateAttribute(c->attribute, delegate), c->value);
    }
}

// Arguments are converted to what the function works on. Nothing becomes the nine letters of
// "undefined" for GetLength but 0 for Max, and Concat('1', '2') + 1 joins to "12", converts to 12
// and gives 13. Comparison depends on the types too: ToString(10) > '9' compares text, where "1"
// sorts before "9", while ToNumber('10') > '9' compares 10 with 9.
TEST(ZinqBindingFunction, BuiltInsOverTextAndNumbers) {
    // IsDefined wants a name, so a quoted 'Router' is undefined even though that name exists,
    // while extra parentheses change nothing. Concat accepts an empty argument list.
    // FormatStringWithEllipsis counts the three dots in its limit: 6 leaves 3 characters plus
    // "...", but a limit of 3 leaves no room for text beside the dots, so it cuts plainly to
    // "abc". Function names match by exact case, which makes concat an unknown function.
    const FunctionCase cases[] = {
        {"~IsDefined(Router)", "true"},
        {"~IsDefined(Empty)", "true"},
        {"~IsDefined(Nothing)", "false"},
        {"~IsDefined((Router))", "true"},
        {"~IsDefined('Router')", "undefined"},
        {"~IsDefined()", "undefined"},
        {"~IsDefined(Router, Empty)", "undefined"},
        {"~Concat('a', 1, true, Nothing)", "a1trueundefined"},
        {"~Concat()", ""},
        {"~Concat(1 + 1, '=', 2)", "2=2"},
        {"~Concat('1', '2') + 1", "13"},
        {"~Max(3, '7', true)", "7"},
        {"~Max(Nothing)", "0"},
        {"~Max(MinInt, MinInt)", "-2147483648"},
        {"~Max()", "undefined"},
        {"~Min(3, '-7', true)", "-7"},
        {"~Min(5)", "5"},
        {"~Min()", "undefined"},
        {"~GetLength('')", "0"},
        {"~GetLength(Nothing)", "9"},
        {"~GetLength(12345)", "5"},
        {"~GetLength('h\xC3\xA9llo')", "5"},
        {"~GetLength('\xF0\x9F\x98\x80')", "2"},
        {"~GetLength(Marked)", "3"},
        {"~GetLength()", "undefined"},
        {"~GetLength('a', 'b')", "undefined"},
        {"~BeginsWith('abc', 'ab')", "true"},
        {"~BeginsWith('abc', 'bc')", "false"},
        {"~BeginsWith('abc', '')", "false"},
        {"~BeginsWith('abc', 'abcd')", "false"},
        {"~BeginsWith('abc')", "undefined"},
        {"~EndsWith('abc', 'bc')", "true"},
        {"~EndsWith('abc', '')", "false"},
        {"~EndsWith(Nothing, 'ned')", "true"},
        {"~EndsWith('abc', 'b', 'c')", "undefined"},
        {"~Contains('abc', 'b')", "true"},
        {"~Contains('abc', 'B')", "false"},
        {"~Contains('abc', '')", "false"},
        {"~Contains(12345, 34)", "true"},
        {"~Contains('abc')", "undefined"},
        {"~ToString(10) > '9'", "false"},
        {"~ToNumber('10') > '9'", "true"},
        {"~ToNumber('abc')", "0"},
        {"~ToNumber(true)", "1"},
        {"~ToNumber(1, 2)", "undefined"},
        {"~ToBoolean('true')", "true"},
        {"~ToBoolean(2)", "true"},
        {"~ToBoolean('yes')", "false"},
        {"~ToBoolean(Nothing)", "false"},
        {"~ToBoolean(1) == 1", "true"},
        {"~ToString()", "undefined"},
        {"~FormatStringWithEllipsis('abcdefgh', 6)", "abc..."},
        {"~FormatStringWithEllipsis('abcdefgh', 4)", "a..."},
        {"~FormatStringWithEllipsis('abcdefgh', 3)", "abc"},
        {"~FormatStringWithEllipsis('abcdefgh', 8)", "abcdefgh"},
        {"~FormatStringWithEllipsis('abcdefgh', 9)", "abcdefgh"},
        {"~FormatStringWithEllipsis('abcdefgh', 0)", ""},
        {"~FormatStringWithEllipsis('abcdefgh', -1)", ""},
        {"~FormatStringWithEllipsis('abcdefgh', '5')", "ab..."},
        // Lengths count UTF-16 units, and a character is never cut in half.
        {"~FormatStringWithEllipsis('a\xF0\x9F\x98\x80"
         "b', 2)",
         "a"},
        {"~FormatStringWithEllipsis('\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9', 4)", "\xC3\xA9..."},
        {"~FormatStringWithEllipsis('abcdefgh')", "undefined"},
        {"~Unknown('a')", "undefined"},
        {"~concat('a')", "undefined"},
        {"~formatNumber(1)", "undefined"},
    };
    expectValues(std::begin(cases), std::end(cases));
}

TEST(ZinqBindingFunction, UnknownFunctionsStillEvaluateTheirArguments) {
    // A fresh delegate, so that its record holds just the names asked for by this one evaluation.
    const auto delegate = functionPageValues();
    EXPECT_EQ(evaluateAttribute("~NoSuchFunction(Router, Other)", delegate), "undefined");
    // The result is "undefined" whatever the arguments hold, so the recorded names are the
    // evidence that both were looked up, from left to right.
    EXPECT_EQ(delegate->asked, (std::vector<std::string>{"Router", "Other"}));
}

TEST(ZinqBindingFunction, TheLocaleTableHoldsItsThirtyFourLanguages) {
    // The pairs tie numbers to locales; 1044 and 2068 tell the two written forms of Norwegian
    // apart.
    const std::pair<int, const char*> samples[] = {
        {1025, "ar_SA"}, {1031, "de_DE"}, {1033, "en_US"}, {1044, "nb_NO"},  {2052, "zh_CN"},
        {2068, "nn_NO"}, {2070, "pt_PT"}, {3084, "fr_CA"}, {11274, "es_AR"}, {1066, "vi_VN"},
    };
    for (const auto& [lcid, locale] : samples)
        EXPECT_EQ(ZinqBindingLocales::localeForLCID(lcid), locale) << lcid;
    int held = 0;
    // Counting over a whole range catches an added or dropped entry that the samples would miss.
    // The range must stay above the largest number in the table; 11274 is the largest sampled.
    for (int lcid = 0; lcid < 20000; ++lcid)
        held += ZinqBindingLocales::localeForLCID(lcid).has_value() ? 1 : 0;
    EXPECT_EQ(held, 34);
    EXPECT_EQ(ZinqBindingLocales::localeForLCID(1039), std::nullopt); // Icelandic is not among them
}

TEST(ZinqBindingFunction, FormatNumberFollowsTheLocaleOfTheLCID) {
    // German defaults make the source of the format visible: 1,234,567 must come from LCID 1033 or
    // from having no locale, while 1.234.567 without an LCID must come from the default.
    const PinnedLocale pinned("de_DE", "Europe/Berlin");
    const FunctionCase cases[] = {
        {"~FormatNumber(1234567, 1033)", "1,234,567"},
        {"~FormatNumber(-1234567, 1033)", "-1,234,567"},
        {"~FormatNumber(1234567, 1031)", "1.234.567"},
        {"~FormatNumber('12abc', 1033)", "12"},
        {"~FormatNumber(1234567)", "1.234.567"},
        // An LCID outside the table means no locale at all, not the user's.
        {"~FormatNumber(1234567, 1)", "1,234,567"},
        {"~FormatNumber()", "undefined"},
        {"~FormatNumber(1, 1033, 3)", "undefined"},
    };
    expectValues(std::begin(cases), std::end(cases));
}

// Expected and forbidden fragments of a formatted date. Text that is in neither list, such as the
// separators between date and time, is left unchecked.
struct DateCase {
    std::string attribute;
    std::vector<std::string> contains;
    std::vector<std::string> lacks;
};

// The input carries no zone and is read as local time in the pinned one, so the hour written is
// the hour shown. The date function shows hours and minutes without seconds, which is why "10:20"
// must be found and "10:20:30" must not. In en_US the clock has twelve hours, so 23:59:59 appears
// as 11:59.
TEST(ZinqBindingFunction, FormatsDatesAndTimesInTheCurrentTimeZone) {
    const PinnedLocale pinned("en_US", "Europe/Berlin");
    const DateCase cases[] = {
        {"~FormatIso8061Date('2012-05-06T10:20:30', 'LongDate', 1031)", {"6. Mai 2012", "10:20"}, {"10:20:30"}},
        {"~FormatIso8061Date('2012-05-06T10:20:30', 'LongDate')", {"May 6, 2012", "10:20"}, {"10:20:30"}},
        {"~FormatIso8061Date('2012-05-06 10:20:30')", {"5/6/12", "10:20"}, {"May"}},
        {"~FormatIso8061Date('2012-05-06T10:20:30', 'ShortDate', 1)", {"5/6/12", "10:20"}, {}},
        // A winter date reads as the wall-clock time written, whatever the season today.
        {"~FormatIso8061Date('2012-01-06T10:20:30', 'LongDate')", {"January 6, 2012", "10:20"}, {}},
        {"~FormatIso8061Date('2012-07-06T23:59:59', 'LongDate')", {"July 6, 2012", "11:59"}, {}},
        {"~FormatIso8061Time('2012-05-06T10:20:30', 'HoursMinutesSeconds', 1031)", {"10:20:30"}, {"2012"}},
        {"~FormatIso8061Time('2012-05-06T10:20:30')", {"10:20"}, {"10:20:30", "2012"}},
        {"~FormatIso8061Time('2012-01-06T10:20:30', 'HoursMinutesSeconds')", {"10:20:30"}, {}},
    };
    const auto delegate = functionPageValues();
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.attribute);
        const std::optional<std::string> value = evaluateAttribute(c.attribute, delegate);
        // Must come before the dereferences below. It ends the whole test on failure, so later
        // cases do not run.
        ASSERT_TRUE(value.has_value());
        for (const std::string& part : c.contains)
            EXPECT_NE(value->find(part), std::string::npos) << *value;
        for (const std::string& part : c.lacks)
            EXPECT_EQ(value->find(part), std::string::npos) << *value;
    }
}

// Formatters are kept between evaluations: one made for an earlier default locale or time zone must
// not answer for the current one.
TEST(ZinqBindingFunction, FormattingFollowsChangesOfTheDefaultLocaleAndZone) {
    // The first and last steps share a locale but not a zone. A formatter looked up by locale
    // alone would pass the number check in the last step and still print GMT+2 in place of GMT+9.
    struct Step {
        const char* locale;
        const char* zone;
        std::string number;   // ~FormatNumber(1234567)
        std::string zoneText; // in ~FormatIso8061Time('2012-05-06T10:20:30', 'HoursMinutesSeconds', 1033)
    } steps[] = {
        {"de_DE", "Europe/Berlin", "1.234.567", "GMT+2"},
        {"en_US", "America/Los_Angeles", "1,234,567", "PDT"},
        {"de_DE", "Asia/Tokyo", "1.234.567", "GMT+9"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.locale) + " " + step.zone);
        // Declared inside the loop so that each step evaluates under its own defaults.
        const PinnedLocale pinned(step.locale, step.zone);
        EXPECT_EQ(evaluateAttribute("~FormatNumber(1234567)"), step.number);
        // LCID 1033 fixes the language here, which leaves the default time zone as the one thing
        // that varies. The date lies in summer time, hence GMT+2 for Berlin and PDT for Los
        // Angeles.
        const auto time = evaluateAttribute("~FormatIso8061Time('2012-05-06T10:20:30', 'HoursMinutesSeconds', 1033)");
        ASSERT_TRUE(time.has_value());
        EXPECT_NE(time->find("10:20:30"), std::string::npos) << *time;
        EXPECT_NE(time->find(step.zoneText), std::string::npos) << *time;
    }
}

// Pages lay out on more than one thread; the kept formatters are shared between them.
TEST(ZinqBindingFunction, FormattingFromSeveralThreadsAtOnce) {
    const PinnedLocale pinned("en_US", "Europe/Berlin");
    std::vector<std::thread> threads;
    // The threads count failed rounds and the test checks the total once, after the join.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i) {
                // Neighbouring threads ask for different locales in the same round: in round 0,
                // thread 0 formats in German and thread 1 in English. A formatter mixed up between
                // them shows as the wrong separator.
                const bool german = (t + i) % 2 == 0;
                const auto number =
                    evaluateAttribute(german ? "~FormatNumber(1234567, 1031)" : "~FormatNumber(1234567, 1033)");
                const auto date = evaluateAttribute("~FormatIso8061Date('2012-05-06T10:20:30', 'LongDate', 1031)");
                // A missing number compares unequal and counts as wrong. The date is tested for a
                // value before find() dereferences it.
                if (number != (german ? "1.234.567" : "1,234,567") || !date ||
                    date->find("6. Mai 2012") == std::string::npos)
                    ++wrong;
            }
        });
    }
    // Each thread must be joined before the counter is read, and before the vector is destroyed,
    // since destroying a joinable std::thread ends the program.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The text needs both date and time, seconds included, with two digits for month and day and
// nothing after them. The values must also exist: month 13, hour 24 and 30 February are refused
// and not rolled over into the next year, day or month.
TEST(ZinqBindingFunction, TextThatIsNoDateIsUndefined) {
    const PinnedLocale pinned("en_US", "Europe/Berlin");
    const FunctionCase cases[] = {
        {"~FormatIso8061Date('2012-05-06')", "undefined"},
        {"~FormatIso8061Date('2012-05-06T10:20')", "undefined"},
        {"~FormatIso8061Date('2012-05-06T10:20:30Z')", "undefined"},
        {"~FormatIso8061Date('2012-5-6T10:20:30')", "undefined"},
        {"~FormatIso8061Date('2012-02-30T10:20:30')", "undefined"},
        {"~FormatIso8061Date('2012-13-01T10:20:30')", "undefined"},
        {"~FormatIso8061Date('2012-05-06T24:00:00')", "undefined"},
        {"~FormatIso8061Date(Nothing)", "undefined"},
        {"~FormatIso8061Time('10:20:30')", "undefined"},
        {"~FormatIso8061Date()", "undefined"},
        {"~FormatIso8061Date('2012-05-06T10:20:30', 'LongDate', 1031, 4)", "undefined"},
        {"~FormatIso8061Time()", "undefined"},
        {"~FormatIso8601Date('2012-05-06T10:20:30')", "undefined"}, // the functions are spelled with 8061
    };
    expectValues(std::begin(cases), std::end(cases));
    // 2012 is a leap year, so 29 February is a real date, unlike the 30 February refused above.
    EXPECT_NE(evaluateAttribute("~FormatIso8061Date('2012-02-29T10:20:30')"), "undefined");
}

} // namespace
