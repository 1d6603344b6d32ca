#pragma once
// XML and HTML escaping: one table from a character to its reference, and the escape in each encoding the
// program writes (UTF-8 bytes, streamed through an emitter or as a string; wide text; UTF-16). Every
// writer of the program chooses its set of characters; all of them escape '&', '<' and '>'.

#include "text/Writers.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Which characters an escape writes as references besides '&', '<' and '>', which every set escapes.
enum class XmlEscapes : unsigned {
    Markup = 0,                  // '&', '<' and '>' alone: the text of an element
    Quote = 1u << 0,             // '"' as &quot;
    Apostrophe = 1u << 1,        // '\'' as &apos;
    NumericApostrophe = 1u << 2, // '\'' as &#39; (HTML 4 has no &apos;)
    LineFeed = 1u << 3,          // &#10;
    CarriageReturn = 1u << 4,    // &#13;
    Tab = 1u << 5,               // &#9;
    NoBreakSpace = 1u << 6,      // U+00A0 as &#160;
    // The five predefined entities: text that may stand in an element or in an attribute value.
    FiveEntities = Quote | Apostrophe,
    // Text shown in a web page.
    Html = Quote | NumericApostrophe,
};

constexpr XmlEscapes operator|(XmlEscapes a, XmlEscapes b) {
    return static_cast<XmlEscapes>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// The reference that set writes for the character c, or the empty view when c stands as it is.
std::string_view xmlEntity(char32_t c, XmlEscapes set);

// Emits the first length bytes of UTF-8 text with the characters of set replaced by their references;
// returns the length of the escaped text. No emitter only counts. Bytes are not decoded: every byte
// but those of an escaped character passes unchanged, bytes that are not UTF-8 included.
size_t escapeXml(EmitFn emit, void* context, WriteFn writer, const char* text, size_t length, XmlEscapes set);

// The text escaped. UTF-8 goes byte by byte as above (U+00A0 is the pair C2 A0); wide and UTF-16 text
// unit by unit, so a surrogate or a value that is no character passes unchanged.
std::string escapeXml(std::string_view utf8, XmlEscapes set);
std::wstring escapeXml(std::wstring_view wide, XmlEscapes set);
std::u16string escapeXml(std::u16string_view utf16, XmlEscapes set);

} // namespace text
