/*
 * Edits UTF-8 text by positions counted in code points, and sorts a key's characters into the
 * kinds an editor acts on. Ranges are first clamped to the text, then turned into byte offsets
 * that skip whole sequences, so a cut does not split a character. No state is kept between calls:
 * an edit gives back the new text together with the caret that belongs to it.
 */
#include "mac/appkit/TextEditing.h"

#include <algorithm>

#include "text/Utf8.h"

namespace mac {

namespace {

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte offset of a character index (clamped to the end).
std::size_t byteOffset(std::string_view text, std::size_t characters) {
    // A step takes one lead byte and the continuation bytes after it: in C3 A9 61, one character
    // ends at offset 2 and two at offset 3.
    std::size_t offset = 0;
    while (offset < text.size() && characters > 0) {
        ++offset;
        while (offset < text.size() && isContinuationByte(text[offset]))
            ++offset;
        --characters;
    }
    return offset;
}

// Expects a clamped range; otherwise location plus length could wrap around.
std::string replaced(std::string_view text, TextRange range, std::string_view with) {
    const std::size_t begin = byteOffset(text, range.location);
    const std::size_t end = byteOffset(text, range.location + range.length);
    std::string result(text.substr(0, begin));
    result += with;
    result += text.substr(end);
    return result;
}

} // namespace

std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuationByte(c); }));
}

// The location is clamped first so that the subtraction cannot go below zero. In 5 characters, {3,
// 9} becomes {3, 2} and {7, 3} becomes {5, 0}.
TextRange clampedRange(TextRange range, std::size_t count) {
    range.location = std::min(range.location, count);
    range.length = std::min(range.length, count - range.location);
    return range;
}

EditedText replacingSelection(std::string_view text, TextRange selection, std::string_view typed) {
    selection = clampedRange(selection, characterCount(text));
    return EditedText{replaced(text, selection, typed), TextRange{selection.location + characterCount(typed), 0}};
}

// A bare caret is widened to the one code point before it: a caret at 3 deletes {2, 1} and ends at
// 2. When the answer is false, the result is left untouched.
bool deletingBackward(std::string_view text, TextRange selection, EditedText& result) {
    selection = clampedRange(selection, characterCount(text));
    if (selection.length == 0) {
        if (selection.location == 0)
            return false;
        selection = TextRange{selection.location - 1, 1};
    }
    result = EditedText{replaced(text, selection, {}), TextRange{selection.location, 0}};
    return true;
}

TypedKey classifyTypedKey(std::string_view characters) {
    if (characters.empty())
        return TypedKey::Ignored;
    if (characters.size() == 1) {
        const char c = characters[0];
        if (c == '\r' || c == '\x03')
            return TypedKey::Return;
        if (c == '\x7f' || c == '\b')
            return TypedKey::DeleteBackward;
        if (static_cast<unsigned char>(c) < 0x20)
            return TypedKey::Ignored;
    }
    // A function key (an arrow, Page Down...) is a private-use character that nobody types.
    const text::Utf8Char first = text::decodeUtf8Char(characters);
    // The one character must be the whole input; longer text that merely begins with such a
    // character is still typed.
    if (first.scan == text::Utf8Scan::Ok && first.length == characters.size() && first.value >= 0xF700 &&
        first.value <= 0xF8FF)
        return TypedKey::Ignored;
    return TypedKey::Text;
}

// The handler for the kind found must be set, since calling an empty std::function throws.
void handleTypedKey(std::string_view characters, const TypedKeyHandlers& handlers) {
    switch (classifyTypedKey(characters)) {
    case TypedKey::Return:
        handlers.returnKey();
        break;
    case TypedKey::DeleteBackward:
        handlers.deleteBackward();
        break;
    case TypedKey::Ignored:
        break;
    case TypedKey::Text:
        handlers.text(characters);
        break;
    }
}

} // namespace mac
