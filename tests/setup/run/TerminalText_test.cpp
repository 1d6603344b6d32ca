// The text both front ends show on the terminal: what this program did not write, escaped.
#include "setup/run/TerminalText.h"

#include <gtest/gtest.h>

namespace {

// Text from the router or an answers file cannot drive the terminal: control and format characters
// are shown escaped, the rest as it is.
TEST(TerminalText, ControlAndFormatCharactersAreShownEscaped) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"Home Net", "Home Net"},
        {"caf\xC3\xA9 \xE2\x80\xA2 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x80\xA2 \xF0\x9F\x98\x80"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"a\x1b[2Jb\rc\td\x7f", "a\\x1b[2Jb\\x0dc\\x09d\\x7f"},
        {"\xC2\x9b"
         "2J \xC2\x85",
         "\\u009b2J \\u0085"}, // C1: CSI, NEL
        {"abc\xE2\x80\xAE"
         "cod.exe",
         "abc\\u202ecod.exe"},                                               // right-to-left override
        {"\xE2\x81\xA6x\xE2\x80\x8B\xEF\xBB\xBF", "\\u2066x\\u200b\\ufeff"}, // isolate, zero width, BOM
        {"\xE2\x80\xA8", "\\u2028"},                                         // line separator
        {"\xF3\xA0\x80\x81", "\\U000e0001"},                                 // language tag
        {"bad\xFF\xC3", "bad\\xff\\xc3"},                                    // not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(setuprun::terminalText(c.text), c.shown);
    }
}

} // namespace
