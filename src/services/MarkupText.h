#pragma once
// Localized markup text turned into plain alert text: the entities of the string files and their
// line-break element.

#include <optional>
#include <string>

// "&apos;", "&quot;", "&lt;", "&gt;" and "&#160;" by their characters, then "&amp;" by "&", then every
// "<LineBreak/>" by a line feed. None gives none. Each entity of the source is unescaped exactly once:
// "&amp;lt;" becomes "&lt;" and "&amp;amp;" becomes "&amp;". The line-break element is
// replaced after the entities, so an escaped one ("&lt;LineBreak/&gt;") is a line break too.
std::optional<std::string> UnescapeMarkupText(const std::optional<std::string>& text);

// Every occurrence of search in text replaced by replacement, left to right; the search goes on after
// each replacement, so what a replacement forms with the text after it is left as it is. None gives none;
// an empty search text changes nothing.
std::optional<std::string> ReplaceAllOccurrences(const std::string& search, const std::optional<std::string>& text,
                                                 const std::string& replacement);
