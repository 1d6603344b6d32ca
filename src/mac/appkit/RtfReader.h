#pragma once
// Rich text (RTF) read into an attributed string (NSAttributedString's initWithRTF:documentAttributes:), for the
// part of RTF that a formatted document such as a licence text uses: paragraphs and line breaks, bold, italic and
// underline, the font table (names and sizes), the colour table, alignment, the paragraphs' writing direction
// (\rtlpar, \ltrpar), Unicode characters (\uN with its fallback characters, surrogate pairs) and 8-bit characters
// (\'hh and raw bytes, read as Windows-1252).
//
// Everything else is read past safely: unknown control words are ignored, and the groups of destinations that
// hold no text (style sheet, document information, pictures, headers and footers, every "\*" group) are skipped
// whole. Input that is not RTF, braces that do not balance, groups nested deeper than kRtfMaximumGroupDepth, a
// control word or number of absurd length, a bad "\'" escape or a "\bin" that runs past the end is refused with
// a description; nothing is returned then.

#include <optional>
#include <string>
#include <string_view>

#include "mac/appkit/AttributedString.h"

namespace mac {

inline constexpr int kRtfMaximumGroupDepth = 100;

// The text of an RTF document; none, with error filled when given, for input that is not readable RTF.
std::optional<AttributedString> attributedStringFromRTF(std::string_view data, std::string* error = nullptr);

} // namespace mac
