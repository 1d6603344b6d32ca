/*
 * Replaces markup characters with XML references in narrow, wide and UTF-16 text. xmlEntity alone
 * decides what is escaped and how; escapeUnits walks the text and splits it into untouched runs
 * and references. The emitter form of escapeXml streams those pieces and adds up their lengths,
 * while the string forms append them to a new string through escapeToString.
 */
#include "text/XmlEscape.h"

namespace text {

namespace {

bool has(XmlEscapes set, XmlEscapes one) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0;
}

// Walks text unit by unit: put(first, count) for each run that stands as it is, entity(reference) for
// each escaped character. Narrow text is UTF-8 read byte by byte; of its multi-byte characters only
// U+00A0 can be escaped, and only as its whole pair of bytes.
template <typename Char, typename Put, typename Entity>
void escapeUnits(const Char* text, size_t length, XmlEscapes set, Put put, Entity entity) {
    // runStart marks the first unit not yet handed on. For "a<b" the calls are put "a", entity
    // "&lt;", then the final put with "b".
    size_t runStart = 0;
    for (size_t i = 0; i < length;) {
        char32_t c = 0;
        size_t units = 1;
        if constexpr (sizeof(Char) == 1) {
            c = static_cast<unsigned char>(text[i]);
            // The length test keeps a 0xC2 at the very end from reading past the text. No state is
            // kept between calls, so both bytes must arrive in the same one to be recognised.
            if (c == 0xC2 && i + 1 < length && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
                c = 0xA0;
                units = 2;
            } else if (c >= 0x80) {
                c = 0; // a byte of another character, or of none: it stands, as NUL does
            }
        } else {
            // UTF-16 surrogates match no case in xmlEntity, so a pair passes through unchanged.
            c = static_cast<char32_t>(text[i]);
        }
        const std::string_view reference = xmlEntity(c, set);
        if (!reference.empty()) {
            // The run is empty when two escaped characters are adjacent; both kinds of put accept
            // a count of 0.
            put(text + runStart, i - runStart);
            entity(reference);
            runStart = i + units;
        }
        i += units;
    }
    // Hands on what follows the last reference, or the whole text if nothing was escaped.
    put(text + runStart, length - runStart);
}

template <typename Char> std::basic_string<Char> escapeToString(std::basic_string_view<Char> text, XmlEscapes set) {
    std::basic_string<Char> out;
    // A lower bound only, since every reference is longer than the character it replaces.
    out.reserve(text.size());
    // The references are pure ASCII, so appending them char by char widens them correctly to any
    // unit type.
    escapeUnits(
        text.data(), text.size(), set, [&](const Char* run, size_t count) { out.append(run, count); },
        [&](std::string_view reference) { out.append(reference.begin(), reference.end()); });
    return out;
}

} // namespace

std::string_view xmlEntity(char32_t c, XmlEscapes set) {
    switch (c) {
    // These three are escaped whatever the set holds; the cases below depend on it.
    case U'&':
        return "&amp;";
    case U'<':
        return "&lt;";
    case U'>':
        return "&gt;";
    case U'"':
        // An empty result tells escapeUnits to leave the character in its run.
        return has(set, XmlEscapes::Quote) ? "&quot;" : "";
    case U'\'':
        // Tested first, so the numeric form wins when both apostrophe flags are set.
        if (has(set, XmlEscapes::NumericApostrophe))
            return "&#39;";
        return has(set, XmlEscapes::Apostrophe) ? "&apos;" : "";
    case U'\n':
        return has(set, XmlEscapes::LineFeed) ? "&#10;" : "";
    case U'\r':
        return has(set, XmlEscapes::CarriageReturn) ? "&#13;" : "";
    case U'\t':
        return has(set, XmlEscapes::Tab) ? "&#9;" : "";
    case U'\u00A0':
        return has(set, XmlEscapes::NoBreakSpace) ? "&#160;" : "";
    default:
        return {};
    }
}

size_t escapeXml(EmitFn emitter, void* context, WriteFn writer, const char* text, size_t length, XmlEscapes set) {
    if (text == nullptr)
        return 0;
    // Counts the escaped output, not the input: "a<b" returns 6.
    size_t total = 0;
    escapeUnits(
        text, length, set, [&](const char* run, size_t count) { total += emit(emitter, context, writer, run, count); },
        [&](std::string_view reference) {
            total += emit(emitter, context, writer, reference.data(), reference.size());
        });
    return total;
}

std::string escapeXml(std::string_view utf8, XmlEscapes set) {
    return escapeToString(utf8, set);
}

std::wstring escapeXml(std::wstring_view wide, XmlEscapes set) {
    return escapeToString(wide, set);
}

std::u16string escapeXml(std::u16string_view utf16, XmlEscapes set) {
    return escapeToString(utf16, set);
}

} // namespace text
