// Generated identifiers and random texts.

#include "services/GeneratedIdentifiers.h"

#include "support/AppLog.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

namespace {

// Accepts the 8-4-4-4-12 form: 32 hex digits and 4 dashes make 36 characters, with the dashes at
// indexes 8, 13, 18 and 23. Digits pass the case check because islower is false for them. The
// casts keep negative char values away from the ctype functions, which are undefined for them.
bool isUpperHexGUID(const std::string& text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
                   std::islower(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

TEST(GeneratedIdentifiers, AGUIDIsNewUpperCaseAndLogged) {
    testsupport::TempRoot root;
    testsupport::AppLog log;
    std::string first = GenerateGUID(), second = GenerateGUID();
    EXPECT_TRUE(isUpperHexGUID(first)) << first;
    EXPECT_NE(first, second);
    EXPECT_TRUE(log.contains("[Verbose] Generated GUID: " + first)) << log.text();
}

TEST(GeneratedIdentifiers, RandomTextsKeepToTheirAlphabets) {
    // 24 small letters (no i or l), 23 capitals (no I, O or S) and 7 digits (no 0, 1 or 5) make
    // the 54 characters counted below.
    const std::string passwordAlphabet = "abcdefghjkmnopqrstuvwxyzABCDEFGHJKLMNPQRTUVWXYZ2346789";
    const std::string alphanumeric = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::set<char> seen;
    std::set<std::string> passwords;
    for (int i = 0; i < 400; ++i) {
        std::string password = MakeRandomWirelessPassword();
        ASSERT_EQ(password.size(), 10u);
        ASSERT_EQ(password.find_first_not_of(passwordAlphabet), std::string::npos) << password;
        seen.insert(password.begin(), password.end());
        passwords.insert(password);
    }
    // 400 passwords of 10 characters are 4000 draws, about 74 for each character if they are even,
    // so a missing one points to the generator and not to chance.
    EXPECT_EQ(seen.size(), passwordAlphabet.size()) << "4000 draws reach every one of the 54 characters";
    EXPECT_EQ(passwords.size(), 400u);

    // Zero and negative lengths give an empty text; 500 is longer than the 62 character alphabet,
    // so characters must be able to repeat.
    for (int length : {0, -3, 1, 62, 500}) {
        SCOPED_TRACE(length);
        std::string text = MakeRandomString(length);
        EXPECT_EQ(text.size(), static_cast<std::size_t>(std::max(length, 0)));
        EXPECT_EQ(text.find_first_not_of(alphanumeric), std::string::npos);
    }
}

TEST(GeneratedIdentifiers, WordPairsJoinOneWordOfEachList) {
    // With a single first word just the second one varies: three possible pairs, about 100 draws
    // each, far above the bound of 40.
    const std::vector<std::string> first = {"Blue"}, second = {"Fox", "Owl", "Elk"};
    std::map<std::string, int> counts;
    for (int i = 0; i < 300; ++i) {
        std::string pair = MakeRandomWordPair(first, second);
        ASSERT_EQ(pair.rfind("Blue", 0), 0u) << pair;
        ++counts[pair];
    }
    EXPECT_EQ(counts.size(), 3u);
    for (const auto& [pair, count] : counts)
        EXPECT_GT(count, 40) << pair << ": 300 draws of three words";
    // An empty list adds nothing, and the other list's word comes back alone.
    EXPECT_EQ(MakeRandomWordPair({}, {"Fox"}), "Fox");
    EXPECT_EQ(MakeRandomWordPair({"Blue"}, {}), "Blue");
}

// The last n characters must be ASCII digits or capitals, whatever stands before them: "ab12345"
// passes for 5, "A1B" is too short and n = 0 accepts everything. The two byte É counts as no
// serial character, so it fails inside the suffix and does no harm ahead of it. Its literals are
// split because a \x escape would otherwise swallow the digits that follow.
TEST(GeneratedIdentifiers, SerialNumberSuffixes) {
    struct Case {
        const char* text;
        unsigned n;
        bool expected;
    } cases[] = {
        {"Tarvolk-A1B2C", 5, true},
        {"Tarvolk-A1b2C", 5, false},
        {"A1B", 5, false},
        {"", 0, true},
        {"anything", 0, true},
        {"ab12345", 5, true},
        {"12345", 5, true},
        {"1234-", 5, false},
        {"\xC3\x89"
         "1234",
         5, false},
        {"\xC3\x89"
         "12345",
         5, true},
        {"1234\xC3\x89", 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.n));
        EXPECT_EQ(SSIDWithSNSuffixHelper::hasSerialNumberSuffixOfLength(c.text, c.n), c.expected);
    }
}

} // namespace
