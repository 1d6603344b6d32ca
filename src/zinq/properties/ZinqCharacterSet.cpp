/*
 * Holds either a flag that admits every character or an ordered set of code points decoded from
 * UTF-8. The membership tests look at the flag first, so the universal set needs no stored
 * characters.
 */
#include "zinq/properties/ZinqCharacterSet.h"

#include "text/Utf8.h"

ZinqCharacterSet ZinqCharacterSet::allCharacters() {
    ZinqCharacterSet set;
    set.all_ = true;
    return set;
}

ZinqCharacterSet ZinqCharacterSet::characterSetWithCharactersInString(std::string_view text) {
    ZinqCharacterSet set;
    // Each ill-formed piece of the text stands for U+FFFD.
    for (const char32_t character : text::utf8ToWide(text))
        set.characters_.insert(character);
    return set;
}

bool ZinqCharacterSet::characterIsMember(char32_t character) const {
    return all_ || characters_.count(character) != 0;
}

// Stops at the first character outside the set. Text is decoded the same way as when the set was
// built, so an ill-formed piece passes if U+FFFD is a member.
bool ZinqCharacterSet::containsAllCharactersOf(std::string_view text) const {
    if (all_)
        return true;
    for (const char32_t character : text::utf8ToWide(text)) {
        if (!characterIsMember(character))
            return false;
    }
    return true;
}

std::string ZinqCharacterSet::description() const {
    if (all_)
        return "<all characters>";
    std::string description = "<characters \"";
    // The set is ordered and free of duplicates, so a set made from "bab" prints as "ab".
    for (const char32_t character : characters_)
        description += text::wideToUtf8(std::wstring(1, static_cast<wchar_t>(character)));
    return description + "\">";
}
