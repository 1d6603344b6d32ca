#include "mac/appkit/Backend.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace mac {

namespace {

std::mutex backendMutex;

std::shared_ptr<Backend>& installedBackend() {
    static std::shared_ptr<Backend> backend = std::make_shared<HeadlessBackend>();
    return backend;
}

struct Glyph {
    bool space = false;
    bool lineFeed = false;
    double advance = 0;
    double lineHeight = 0;
};

std::vector<Glyph> glyphsOf(const AttributedString& text) {
    std::vector<Glyph> glyphs;
    for (const AttributedString::Run& run : text.runs()) {
        const double size = run.attributes.font ? run.attributes.font->pointSize() : Font::systemFontSize();
        for (const char c : run.text) {
            if ((static_cast<unsigned char>(c) & 0xC0) == 0x80)
                continue; // a continuation byte belongs to the character before it
            glyphs.push_back({c == ' ', c == '\n', size * HeadlessBackend::kAdvancePerPoint,
                              size * HeadlessBackend::kLineHeightPerPoint});
        }
    }
    return glyphs;
}

} // namespace

Backend& Backend::current() {
    std::lock_guard<std::mutex> lock(backendMutex);
    return *installedBackend();
}

void Backend::setCurrent(std::shared_ptr<Backend> backend) {
    std::lock_guard<std::mutex> lock(backendMutex);
    installedBackend() = backend ? std::move(backend) : std::make_shared<HeadlessBackend>();
}

HeadlessBackend::HeadlessBackend() : systemFamily_("Lucida Grande") {
    faces_ = {
        {"Lucida Grande", "LucidaGrande", 5, false},
        {"Lucida Grande", "LucidaGrande-Bold", 9, false},
        {"Helvetica", "Helvetica-Light", 3, false},
        {"Helvetica", "Helvetica", 5, false},
        {"Helvetica", "Helvetica-Bold", 9, false},
        {"Helvetica", "Helvetica-LightOblique", 3, true},
        {"Helvetica", "Helvetica-Oblique", 5, true},
        {"Helvetica", "Helvetica-BoldOblique", 9, true},
        {"Helvetica Neue", "HelveticaNeue-UltraLight", 2, false},
        {"Helvetica Neue", "HelveticaNeue-Light", 3, false},
        {"Helvetica Neue", "HelveticaNeue", 5, false},
        {"Helvetica Neue", "HelveticaNeue-Medium", 6, false},
        {"Helvetica Neue", "HelveticaNeue-Bold", 9, false},
        {"Helvetica Neue", "HelveticaNeue-CondensedBlack", 12, false},
        {"Helvetica Neue", "HelveticaNeue-Italic", 5, true},
        {"Helvetica Neue", "HelveticaNeue-BoldItalic", 9, true},
        {"Times", "Times-Roman", 5, false},
        {"Times", "Times-Bold", 9, false},
        {"Times", "Times-Italic", 5, true},
        {"Times", "Times-BoldItalic", 9, true},
    };
}

Size HeadlessBackend::sizeOfText(const AttributedString& text, float maxWidth) const {
    const std::vector<Glyph> glyphs = glyphsOf(text);
    if (glyphs.empty())
        return {};
    const LineBreakMode mode =
        text.attributesOfFirstRun().paragraphStyle.value_or(ParagraphStyle::defaultParagraphStyle()).lineBreakMode;
    const bool wraps = maxWidth > 0 && (mode == LineBreakMode::WordWrapping || mode == LineBreakMode::CharWrapping);

    double widest = 0, height = 0;
    std::size_t lineStart = 0;
    while (lineStart < glyphs.size()) {
        // One line: from lineStart to its break, which is either a line feed, the end or a wrap.
        std::size_t end = lineStart;
        std::size_t afterLastSpace = lineStart;
        double width = 0;
        while (end < glyphs.size() && !glyphs[end].lineFeed) {
            const Glyph& glyph = glyphs[end];
            if (wraps && !glyph.space && width + glyph.advance > maxWidth && end > lineStart) {
                if (mode == LineBreakMode::CharWrapping)
                    break;
                if (afterLastSpace > lineStart) {
                    end = afterLastSpace;
                    break;
                }
            }
            width += glyph.advance;
            ++end;
            if (glyph.space)
                afterLastSpace = end;
        }
        double lineWidth = 0, lineHeight = 0;
        std::size_t lastInk = lineStart;
        for (std::size_t i = lineStart; i < end; ++i) {
            if (!glyphs[i].space)
                lastInk = i + 1;
        }
        for (std::size_t i = lineStart; i < end; ++i) {
            if (i < lastInk)
                lineWidth += glyphs[i].advance;
            lineHeight = std::max(lineHeight, glyphs[i].lineHeight);
        }
        if (end < glyphs.size() && glyphs[end].lineFeed) {
            lineHeight = std::max(lineHeight, glyphs[end].lineHeight);
            ++end;
        }
        widest = std::max(widest, lineWidth);
        height += lineHeight;
        lineStart = end;
    }
    if (!glyphs.empty() && glyphs.back().lineFeed)
        height += glyphs.back().lineHeight; // the empty line after a final line feed
    return {static_cast<float>(widest), static_cast<float>(height)};
}

} // namespace mac
