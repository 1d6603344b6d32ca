#pragma once
// Text helpers for binding values: strings are UTF-8, but lengths and cut points are counted in UTF-16 units,
// as the platform's strings count them.

#include <cstddef>
#include <string>
#include <string_view>

class ZinqBindingText {
public:
    // Removes U+202C (pop directional formatting) and U+202D (left-to-right override): resource strings carry
    // them for right-to-left display, and they must not take part in comparisons or lengths.
    static std::string removeDirectionalMarks(std::string_view text);

    static std::size_t utf16Length(std::string_view text);

    // The longest prefix of at most `units` UTF-16 units; a character is never cut in half.
    static std::string utf16Prefix(std::string_view text, std::size_t units);
};
