#pragma once
// A set of characters (NSCharacterSet stand-in), the value of the character-set properties such as
// `AllowedCharacters`: either every character, or the characters of a text.

#include <set>
#include <string>
#include <string_view>

class ZinqCharacterSet {
public:
    // Every character: the answer of the type defaults, so an element without `AllowedCharacters` refuses nothing.
    static ZinqCharacterSet allCharacters();
    // The characters that occur in a UTF-8 text; a byte that is no part of a character stands for U+FFFD.
    static ZinqCharacterSet characterSetWithCharactersInString(std::string_view text);

    bool characterIsMember(char32_t character) const;
    // True when every character of the UTF-8 text is a member (the empty text included).
    bool containsAllCharactersOf(std::string_view text) const;

    bool isAllCharacters() const { return all_; }
    const std::set<char32_t>& characters() const { return characters_; }
    std::string description() const;

    bool operator==(const ZinqCharacterSet&) const = default;

private:
    bool all_ = false;
    std::set<char32_t> characters_;
};
