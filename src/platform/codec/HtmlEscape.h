#pragma once
// HTML escaping of wide text for display in a web view, with optional break opportunities ("<wbr/>")
// so that long words can wrap.

#include <optional>
#include <string>

// count: how many characters may stand between inserted break opportunities (0 for none). A null or
// empty text gives the empty string.
std::wstring HtmlEscapeW(const wchar_t* text, size_t count);

// The same for UTF-8 text: absent stays absent, empty stays empty; text that cannot be converted is
// returned unchanged.
std::optional<std::string> HtmlEscapeString(const std::optional<std::string>& text, size_t count);
