/*
 * Escapes text in one pass over the input, so an ampersand it writes is never escaped again: a<b
 * gives a&lt;b, while &lt; gives &amp;lt;.
 */
#include "serve/XmlText.h"

namespace simserve {

std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace simserve
