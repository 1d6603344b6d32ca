#pragma once
// Unicode white space as text trimming and markup whitespace folding know it: tab, the line and page
// controls, space, next line, no-break space and the Unicode space separators. The line and paragraph
// separators (U+2028, U+2029) count only where line breaks do.

namespace text {

constexpr bool isUnicodeWhiteSpace(char32_t c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

constexpr bool isUnicodeWhiteSpaceOrNewline(char32_t c) {
    return c == 0x2028 || c == 0x2029 || isUnicodeWhiteSpace(c);
}

} // namespace text
