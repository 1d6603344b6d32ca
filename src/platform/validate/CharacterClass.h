#pragma once
// A set of characters that a text may be made of. The shared classes are built once, on first use,
// and only read afterwards.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

class CharacterClass {
public:
    // The class made of the characters of a UTF-8 text (text that is not UTF-8 gives the empty class).
    static CharacterClass fromCharacters(std::string_view utf8);

    bool contains(char32_t c) const;
    // The class with the characters of other added.
    CharacterClass unitedWith(const CharacterClass& other) const;

    // Only 0 to 9: the value of a number is read from them, and no other digits are accepted.
    static const CharacterClass& decimalDigits();
    static const CharacterClass& hex();
    static const CharacterClass& alphanumeric();
    static const CharacterClass& alphanumericWithSpace();
    static const CharacterClass& printableAscii();          // U+0021 to U+007E
    static const CharacterClass& printableAsciiWithSpace(); // U+0020 to U+007E
    static const CharacterClass& fileNameSafe();            // letters, digits and "."
    static const CharacterClass& fileNameSafeWithSpace();
    static const CharacterClass& nameCharacters(); // letters, digits and the space

private:
    std::wstring characters_;
    std::unordered_set<char32_t> set_;
};
