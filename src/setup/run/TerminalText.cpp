/*
 * Walks the text one UTF-8 character at a time, copying printable ones unchanged and replacing the
 * rest with visible escapes.
 */
#include "setup/run/TerminalText.h"

#include "text/Utf8.h"

#include <cstdio>
#include <unicode/uchar.h>

namespace setuprun {

std::string terminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The longest escape, such as \U000e0001, takes ten characters and the terminating null.
    char escape[16];
    while (!text.empty()) {
        const text::Utf8Char c = text::decodeUtf8Char(text);
        if (c.scan != text::Utf8Scan::Ok) {
            // Every byte of a malformed sequence is shown, so nothing disappears silently.
            for (std::size_t i = 0; i < c.length; ++i) {
                std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[i]));
                out += escape;
            }
            text.remove_prefix(c.length);
            continue;
        }
        const auto category = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c.value)));
        const bool unsafe = category == U_CONTROL_CHAR || category == U_FORMAT_CHAR || category == U_LINE_SEPARATOR ||
                            category == U_PARAGRAPH_SEPARATOR;
        if (!unsafe) {
            out.append(text.substr(0, c.length));
        } else {
            const unsigned value = static_cast<unsigned>(c.value);
            std::snprintf(escape, sizeof escape,
                          value < 0x80      ? "\\x%02x"
                          : value <= 0xFFFF ? "\\u%04x"
                                            : "\\U%08x",
                          value);
            out += escape;
        }
        text.remove_prefix(c.length);
    }
    return out;
}

} // namespace setuprun
