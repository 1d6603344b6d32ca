/*
 * Escapes text by copying unchanged stretches whole and inserting a replacement only where a
 * character needs one. The UTF-8 form converts to wide text, runs the wide form and converts back,
 * giving up with the original text when either conversion is not clean.
 */
#include "platform/codec/HtmlEscape.h"

#include "text/Utf8.h"
#include "text/XmlEscape.h"

#include <cwchar>

std::wstring HtmlEscapeW(const wchar_t* text, size_t count) {
    std::wstring result;
    if (text == nullptr || *text == L'\0')
        return result;
    size_t length = std::wcslen(text);
    bool breaks = count != 0 && length > count;
    size_t run = 0;
    size_t stretchStart = 0;
    bool previousWasSpace = false;
    // Copies the pending text up to end and skips the character at end, which the caller replaces.
    // A break instead sets stretchStart to i, as that character is still to be handled.
    auto flushStretch = [&](size_t end) {
        result.append(text + stretchStart, end - stretchStart);
        stretchStart = end + 1;
    };
    for (size_t i = 0; i < length; ++i) {
        wchar_t c = text[i];
        ++run;
        if (breaks && run > count) {
            result.append(text + stretchStart, i - stretchStart);
            stretchStart = i;
            result += L"<wbr/>";
            run = 0;
        }
        if (c == L' ') {
            run = 0;
            // Only the second and later spaces of a row are replaced, since HTML collapses them:
            // two spaces become one space and one "&nbsp;".
            if (previousWasSpace) {
                flushStretch(i);
                result += L"&nbsp;";
            }
            previousWasSpace = true;
            continue;
        }
        previousWasSpace = false;
        const std::string_view entity = text::xmlEntity(static_cast<char32_t>(c), text::XmlEscapes::Html);
        if (!entity.empty()) {
            flushStretch(i);
            result.append(entity.begin(), entity.end());
        }
    }
    result.append(text + stretchStart, length - stretchStart);
    return result;
}

std::optional<std::string> HtmlEscapeString(const std::optional<std::string>& text, size_t count) {
    if (!text || text->empty())
        return text;
    bool clean = false;
    const std::wstring wide = text::utf8ToWide(*text, &clean);
    if (!clean)
        return text;
    std::string utf8 = text::wideToUtf8(HtmlEscapeW(wide.c_str(), count), &clean);
    if (!clean)
        return text;
    return utf8;
}
