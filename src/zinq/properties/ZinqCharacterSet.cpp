#include "zinq/properties/ZinqCharacterSet.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> characters;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 character = 0;
        U8_NEXT(bytes, offset, length, character);
        characters.push_back(character < 0 ? U'\uFFFD' : static_cast<char32_t>(character));
    }
    return characters;
}

std::string encode(char32_t character) {
    char buffer[U8_MAX_LENGTH] = {};
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, static_cast<UChar32>(character), error);
    return error ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

} // namespace

ZinqCharacterSet ZinqCharacterSet::allCharacters() {
    ZinqCharacterSet set;
    set.m_all = true;
    return set;
}

ZinqCharacterSet ZinqCharacterSet::characterSetWithCharactersInString(std::string_view text) {
    ZinqCharacterSet set;
    for (const char32_t character : decode(text))
        set.m_characters.insert(character);
    return set;
}

bool ZinqCharacterSet::characterIsMember(char32_t character) const {
    return m_all || m_characters.count(character) != 0;
}

bool ZinqCharacterSet::containsAllCharactersOf(std::string_view text) const {
    if (m_all)
        return true;
    for (const char32_t character : decode(text)) {
        if (!characterIsMember(character))
            return false;
    }
    return true;
}

std::string ZinqCharacterSet::description() const {
    if (m_all)
        return "<all characters>";
    std::string text = "<characters \"";
    for (const char32_t character : m_characters)
        text += encode(character);
    return text + "\">";
}
