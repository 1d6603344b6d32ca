// A time as a locale writes it, in the host's zone from the world.

#include "qel/Locale.h"
#include "qel/Time.h"

#include "QelTestSupport.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

using Qel::Locale;
using Qel::Time;
using QelTest::S;

namespace {

// 2011-05-01T10:30:00Z.
const Time kMayDay = Time::FromIso8601String(S("2011-05-01T10:30:00Z"));

// ICU separates the time from "AM"/"PM" with a narrow no-break space.
const char* const kNarrowSpace = "\xE2\x80\xAF";

} // namespace

TEST(TimeLocalized, FollowsTheWorldsZone) {
    const std::uint32_t none = Time::kLocalizedNone, shortStyle = Time::kLocalizedShort;
    {
        testsupport::TempRoot root(QelTest::WorldWithHost({{"TimeZone", "Asia/Tokyo"}}));
        EXPECT_EQ(Time::ToLocalizedString(kMayDay, Locale::EnglishUnitedStates(), none, shortStyle),
                  S((std::string("7:30") + kNarrowSpace + "PM").c_str()));
        EXPECT_EQ(Time::ToLocalizedString(kMayDay, Locale::EnglishUnitedStates(), shortStyle, shortStyle),
                  S((std::string("5/1/11, 7:30") + kNarrowSpace + "PM").c_str()));
        EXPECT_EQ(Time::ToLocalizedString(kMayDay, Locale::GermanGermany(), none, shortStyle), S("19:30"));
    }
    {
        testsupport::TempRoot root(QelTest::WorldWithHost({{"TimeZone", "America/Los_Angeles"}}));
        EXPECT_EQ(Time::ToLocalizedString(kMayDay, Locale::GermanGermany(), none, shortStyle), S("03:30"));
        // The long date style.
        EXPECT_EQ(Time::ToLocalizedString(kMayDay, Locale::EnglishUnitedStates(), 0, none), S("May 1, 2011"));
        EXPECT_EQ(Time::ToLocalizedString(kMayDay, Locale::GermanGermany(), shortStyle, none), S("01.05.11"));
    }
    {
        testsupport::TempRoot root(QelTest::WorldWithHost({{"TimeZone", "Pacific/Honolulu"}}));
        // Ten hours behind UTC: five in the morning of 1 May in UTC is still 30 April.
        const Time early = Time::FromIso8601String(S("2011-05-01T05:00:00Z"));
        EXPECT_EQ(Time::ToLocalizedString(early, Locale::EnglishUnitedStates(), 0, none), S("April 30, 2011"));
        EXPECT_EQ(Time::ToLocalizedString(early, Locale::GermanGermany(), none, shortStyle), S("19:00"));
    }
}

TEST(TimeLocalized, NothingToWrite) {
    EXPECT_EQ(Time::ToLocalizedString(Time(), Locale::EnglishUnitedStates(), 0, 0), S(""));
    EXPECT_EQ(Time::ToLocalizedString(kMayDay, Locale(), 0, 0), S(""));
    EXPECT_EQ(Time::ToLocalizedString(kMayDay, Locale::EnglishUnitedStates(), Time::kLocalizedNone,
                                      Time::kLocalizedNone | Time::kLocalizedShort),
              S(""));
}
