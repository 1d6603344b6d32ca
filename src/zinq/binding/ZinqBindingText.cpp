#include "zinq/binding/ZinqBindingText.h"

#include "text/Utf8.h"

namespace {

// Bytes of the UTF-8 sequence that starts at `lead`, and the UTF-16 units it stands for. A stray continuation
// byte or an invalid lead counts as one byte and one unit, so broken input never stalls the walk.
struct Sequence {
    std::size_t bytes;
    std::size_t units;
};

Sequence sequenceAt(std::string_view text, std::size_t index) {
    std::size_t bytes = text::utf8AnnouncedLength(static_cast<unsigned char>(text[index]));
    const std::size_t units = bytes == 4 ? 2 : 1;
    if (index + bytes > text.size())
        bytes = text.size() - index;
    return {bytes, units};
}

} // namespace

std::string ZinqBindingText::removeDirectionalMarks(std::string_view text) {
    static constexpr std::string_view kPopDirectionalFormatting = "\xE2\x80\xAC";
    static constexpr std::string_view kLeftToRightOverride = "\xE2\x80\xAD";
    if (text.find('\xE2') == std::string_view::npos)
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(kPopDirectionalFormatting) || rest.starts_with(kLeftToRightOverride)) {
            i += 3;
            continue;
        }
        result.push_back(text[i]);
        ++i;
    }
    return result;
}

std::size_t ZinqBindingText::utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const Sequence sequence = sequenceAt(text, i);
        units += sequence.units;
        i += sequence.bytes;
    }
    return units;
}

std::string ZinqBindingText::utf16Prefix(std::string_view text, std::size_t units) {
    std::size_t used = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        const Sequence sequence = sequenceAt(text, end);
        if (used + sequence.units > units)
            break;
        used += sequence.units;
        end += sequence.bytes;
    }
    return std::string(text.substr(0, end));
}
