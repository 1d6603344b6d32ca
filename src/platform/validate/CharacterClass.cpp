#include "platform/validate/CharacterClass.h"

#include "text/Utf8.h"

namespace {

CharacterClass range(char32_t first, char32_t last) {
    std::string text;
    for (char32_t c = first; c <= last; ++c)
        text.push_back(static_cast<char>(c));
    return CharacterClass::fromCharacters(text);
}

const char kLettersAndDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char kFileNameSafe[] = "abcdefghijklmnopqrstuvwxyz1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ.";
const char kName[] = "abcdefghijklmnopqrstuvwxyz1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ ";

} // namespace

CharacterClass CharacterClass::fromCharacters(std::string_view utf8) {
    CharacterClass result;
    bool clean = false;
    result.characters_ = text::utf8ToWide(utf8, &clean);
    if (clean)
        result.set_.insert(result.characters_.begin(), result.characters_.end());
    else
        result.characters_.clear();
    return result;
}

bool CharacterClass::contains(char32_t c) const {
    return set_.count(c) != 0;
}

CharacterClass CharacterClass::unitedWith(const CharacterClass& other) const {
    CharacterClass result = *this;
    result.characters_ += other.characters_;
    result.set_.insert(other.set_.begin(), other.set_.end());
    return result;
}

const CharacterClass& CharacterClass::decimalDigits() {
    static const CharacterClass set = fromCharacters("0123456789");
    return set;
}

const CharacterClass& CharacterClass::hex() {
    static const CharacterClass set = fromCharacters("0123456789abcdefABCDEF");
    return set;
}

const CharacterClass& CharacterClass::alphanumeric() {
    static const CharacterClass set = fromCharacters(kLettersAndDigits);
    return set;
}

const CharacterClass& CharacterClass::alphanumericWithSpace() {
    static const CharacterClass set = fromCharacters(std::string(" ") + kLettersAndDigits);
    return set;
}

const CharacterClass& CharacterClass::printableAscii() {
    static const CharacterClass set = range(0x21, 0x7E);
    return set;
}

const CharacterClass& CharacterClass::printableAsciiWithSpace() {
    static const CharacterClass set = range(0x20, 0x7E);
    return set;
}

const CharacterClass& CharacterClass::fileNameSafe() {
    static const CharacterClass set = fromCharacters(kFileNameSafe);
    return set;
}

const CharacterClass& CharacterClass::fileNameSafeWithSpace() {
    static const CharacterClass set = fromCharacters(std::string(kFileNameSafe) + " ");
    return set;
}

const CharacterClass& CharacterClass::nameCharacters() {
    static const CharacterClass set = fromCharacters(kName);
    return set;
}
