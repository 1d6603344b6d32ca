#pragma once
// Text shown on the terminal a set-up run was started from (the headless Setup's lines, the outcome both
// front ends tell).

#include <string>
#include <string_view>

namespace setuprun {

// Text this program did not write (a network name from the router, a word of an answers file) as it is
// safe to show on a terminal: control characters (C0, DEL, C1), format characters (bidirectional
// overrides, zero-width characters) and line separators escaped as \xNN (below U+0080), \uNNNN or
// \UNNNNNNNN; a byte that is not UTF-8 as \xNN. Everything else is kept.
std::string terminalText(std::string_view text);

} // namespace setuprun
