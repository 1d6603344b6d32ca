#include "zinq/properties/ZinqCharacterSet.h"

#include "text/Utf8.h"

namespace {

// Each ill-formed piece of the text stands for U+FFFD.
std::u32string decode(std::string_view text) {
    std::u32string characters;
    text::decodeUtf8(text, characters, text::Utf8Decoding::ReplaceSubparts);
    return characters;
}

} // namespace

ZinqCharacterSet ZinqCharacterSet::allCharacters() {
    ZinqCharacterSet set;
    set.all_ = true;
    return set;
}

ZinqCharacterSet ZinqCharacterSet::characterSetWithCharactersInString(std::string_view text) {
    ZinqCharacterSet set;
    for (const char32_t character : decode(text))
        set.characters_.insert(character);
    return set;
}

bool ZinqCharacterSet::characterIsMember(char32_t character) const {
    return all_ || characters_.count(character) != 0;
}

bool ZinqCharacterSet::containsAllCharactersOf(std::string_view text) const {
    if (all_)
        return true;
    for (const char32_t character : decode(text)) {
        if (!characterIsMember(character))
            return false;
    }
    return true;
}

std::string ZinqCharacterSet::description() const {
    if (all_)
        return "<all characters>";
    std::string description = "<characters \"";
    for (const char32_t character : characters_)
        text::encodeUtf8(std::u32string_view(&character, 1), description, text::Utf8Encoding::Omit);
    return description + "\">";
}
