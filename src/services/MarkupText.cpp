#include "services/MarkupText.h"

#include <utility>

namespace {

// The entities in the order they are replaced: "&amp;" comes after the others, so that an escaped
// ampersand never forms a new entity with the text after it.
constexpr std::pair<const char*, const char*> kEntities[] = {
    {"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#160;", "\xC2\xA0"}, {"&amp;", "&"},
};

constexpr const char* kLineBreak = "<LineBreak/>";

} // namespace

std::optional<std::string> ReplaceAllOccurrences(const std::string& search, const std::optional<std::string>& text,
                                                 const std::string& replacement) {
    if (!text)
        return std::nullopt;
    if (search.empty())
        return text;
    std::string result;
    std::size_t from = 0;
    for (std::size_t found; (found = text->find(search, from)) != std::string::npos; from = found + search.size()) {
        result.append(*text, from, found - from);
        result += replacement;
    }
    result.append(*text, from, std::string::npos);
    return result;
}

std::optional<std::string> UnescapeMarkupText(const std::optional<std::string>& text) {
    std::optional<std::string> result = text;
    for (const auto& [entity, character] : kEntities)
        result = ReplaceAllOccurrences(entity, result, character);
    return ReplaceAllOccurrences(kLineBreak, result, "\n");
}
