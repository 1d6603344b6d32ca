/*
 * Stores text as a list of runs and rebuilds or slices it run by run. Construction and append keep
 * the list compact: empty text makes no run, and a run whose attributes equal those of the last
 * one is joined to it. Substrings are assembled through the same append, and measuring is left to
 * the installed backend.
 */
#include "mac/appkit/AttributedString.h"

#include "mac/appkit/Backend.h"

namespace mac {

AttributedString::AttributedString(std::string text, TextAttributes attributes) {
    if (!text.empty())
        runs_.push_back({std::move(text), std::move(attributes)});
}

void AttributedString::append(const AttributedString& other) {
    for (const Run& run : other.runs_) {
        if (!runs_.empty() && runs_.back().attributes == run.attributes)
            runs_.back().text += run.text;
        else
            runs_.push_back(run);
    }
}

std::string AttributedString::string() const {
    std::string text;
    for (const Run& run : runs_)
        text += run.text;
    return text;
}

std::size_t AttributedString::length() const {
    std::size_t count = 0;
    for (const Run& run : runs_)
        count += characterCount(run.text);
    return count;
}

AttributedString AttributedString::attributedSubstringFromRange(TextRange range) const {
    AttributedString result;
    const std::size_t end = range.location + range.length;
    std::size_t index = 0;
    for (const Run& run : runs_) {
        std::string part;
        for (std::size_t byte = 0; byte < run.text.size(); ++byte) {
            const bool continuation = (static_cast<unsigned char>(run.text[byte]) & 0xC0) == 0x80;
            // The first byte of a run never steps the index; the step after the byte loop does it.
            // For runs "ab" and "c", b gets 1 and c gets 2.
            if (!continuation && byte > 0)
                ++index;
            // Continuation bytes share their lead byte's index, so a multi-byte character is
            // copied whole or not at all.
            if (index >= range.location && index < end)
                part += run.text[byte];
        }
        if (!run.text.empty())
            ++index;
        if (!part.empty())
            result.append(AttributedString(std::move(part), run.attributes));
    }
    return result;
}

Size AttributedString::sizeWithMaxWidth(float maxWidth) const {
    return Backend::current().sizeOfText(*this, maxWidth);
}

} // namespace mac
