// Text layouts with the headless metrics (a 16-point character 8 wide, a line 20 high): lines kept by the
// container's height and the line limit, the character at a point (nearest on its line, first or last line beyond
// them), the rects of a range over wrapped lines, truncation with an ellipsis, right-to-left lines, the
// substring of a range of characters, the lines kept for two widths, and character rects a backend finds only when
// they are first asked for.

#include "mac/appkit/TextLayout.h"

#include "mac/appkit/Backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

mac::AttributedString sixteenPointText(const std::string& text, mac::ParagraphStyle paragraph = {}) {
    mac::TextAttributes attributes;
    attributes.font = mac::Font::systemFontOfSize(16);
    attributes.paragraphStyle = paragraph;
    return mac::AttributedString(text, attributes);
}

TEST(TextLayout, LinesAreKeptByTheContainersHeightAndTheLineLimit) {
    struct Case {
        const char* what;
        mac::Size container;
        std::size_t limit;
        std::size_t lines;
        mac::Rect used;
    } cases[] = {
        {"no height: every line", {40, 0}, 0, 3, mac::Rect::make(0, 0, 32, 60)},
        {"two lines high", {40, 40}, 0, 2, mac::Rect::make(0, 0, 32, 40)},
        {"less than a line: none", {40, 19}, 0, 0, mac::kZeroRect},
        {"at most one line", {40, 0}, 1, 1, mac::Rect::make(0, 0, 32, 20)},
        {"no width: one line", {0, 0}, 0, 1, mac::Rect::make(0, 0, 112, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mac::TextLayout layout;
        layout.setAttributedString(sixteenPointText("aaaa bbbb cccc"));
        layout.setContainerSize(c.container);
        layout.setMaximumNumberOfLines(c.limit);
        EXPECT_EQ(layout.numberOfLines(), c.lines);
        EXPECT_EQ(layout.usedRect(), c.used);
    }
}

TEST(TextLayout, CharactersAtPointsAndTheRectsOfRanges) {
    mac::TextLayout layout;
    layout.setAttributedString(sixteenPointText("aaaa bbbb cccc"));
    layout.setContainerSize({40, 0});
    ASSERT_EQ(layout.numberOfLines(), 3u);
    EXPECT_EQ(layout.lineFragments()[1].characters, (mac::TextRange{5, 5})) << "a line keeps its trailing space";
    struct Point {
        mac::Point at;
        std::size_t index;
    } points[] = {
        {{1, 1}, 0},   {{9, 1}, 1},   {{100, 1}, 4} /* beyond the line: its last character, the space */,
        {{17, 25}, 7}, {{9, 55}, 11}, {{9, 500}, 11} /* below the lines: the last line */,
        {{-5, -5}, 0},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(p.index);
        EXPECT_EQ(layout.characterIndexForPoint(p.at), p.index);
    }
    // "bb cc" spans two lines: one rect on each, over the line's height; a range past the text has none.
    EXPECT_EQ(layout.rectsForCharacterRange({7, 5}),
              (std::vector<mac::Rect>{mac::Rect::make(16, 20, 24, 20), mac::Rect::make(0, 40, 16, 20)}));
    EXPECT_TRUE(layout.rectsForCharacterRange({20, 3}).empty());
    EXPECT_FALSE(layout.rectForCharacter(14));
}

TEST(TextLayout, TruncationAndRightToLeftLines) {
    mac::ParagraphStyle truncating;
    truncating.lineBreakMode = mac::LineBreakMode::TruncatingTail;
    mac::TextLayout cut;
    cut.setAttributedString(sixteenPointText("abcdefghij", truncating));
    cut.setContainerSize({50, 0});
    ASSERT_EQ(cut.numberOfLines(), 1u);
    EXPECT_TRUE(cut.lineFragments()[0].truncated);
    EXPECT_EQ(cut.usedRect(), mac::Rect::make(0, 0, 48, 20)) << "five characters and the ellipsis";
    EXPECT_EQ(cut.rectForCharacter(5), mac::Rect::make(40, 0, 0, 20)) << "the cut characters take no room";

    mac::ParagraphStyle rightToLeft;
    rightToLeft.baseWritingDirection = mac::WritingDirection::RightToLeft;
    rightToLeft.alignment = mac::TextAlignment::Right;
    mac::TextLayout mirrored;
    mirrored.setAttributedString(sixteenPointText("abc", rightToLeft));
    mirrored.setContainerSize({100, 0});
    EXPECT_EQ(mirrored.rectForCharacter(0), mac::Rect::make(92, 0, 8, 20));
    EXPECT_EQ(mirrored.rectForCharacter(2), mac::Rect::make(76, 0, 8, 20));
    EXPECT_EQ(mirrored.characterIndexForPoint({95, 5}), 0u);
    EXPECT_EQ(mirrored.usedRect(), mac::Rect::make(76, 0, 24, 20));
}

TEST(TextLayout, SubstringsKeepTheirRunsAttributes) {
    mac::AttributedString text = sixteenPointText("h\u00e9llo");
    mac::TextAttributes bold;
    bold.font = mac::Font::boldSystemFontOfSize(16);
    text.append(mac::AttributedString(" w\u00f6rld", bold));
    EXPECT_EQ(text.length(), 11u);
    const mac::AttributedString part = text.attributedSubstringFromRange({1, 6});
    ASSERT_EQ(part.runs().size(), 2u);
    EXPECT_EQ(part.runs()[0].text, "\u00e9llo");
    EXPECT_EQ(part.runs()[1].text, " w");
    EXPECT_EQ(part.runs()[1].attributes, bold);
    EXPECT_TRUE(text.attributedSubstringFromRange({20, 2}).isEmpty());
}

// Makes a backend the current one for a test's scope, and the default again after it.
class BackendInUse {
public:
    explicit BackendInUse(std::shared_ptr<mac::Backend> backend) { mac::Backend::setCurrent(std::move(backend)); }
    ~BackendInUse() { mac::Backend::setCurrent(nullptr); }
    BackendInUse(const BackendInUse&) = delete;
    BackendInUse& operator=(const BackendInUse&) = delete;
};

// The headless metrics, counting the layouts asked of the backend.
class CountingBackend : public mac::HeadlessBackend {
public:
    mac::TextLines layoutText(const mac::AttributedString& text, float maxWidth) const override {
        ++layouts;
        return HeadlessBackend::layoutText(text, maxWidth);
    }
    mutable int layouts = 0;
};

TEST(TextLayout, AViewMeasuredAtOneWidthAndDrawnAtAnotherLaysItsTextOutOnceForEach) {
    const auto backend = std::make_shared<CountingBackend>();
    const BackendInUse inUse(backend);
    mac::TextLayout layout;
    layout.setAttributedString(sixteenPointText("aaaa bbbb cccc"));
    // Measured at the room there is, drawn in the frame that gave: back and forth, each width's lines its own.
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        layout.setContainerSize({200, 0});
        EXPECT_EQ(layout.numberOfLines(), 1u);
        EXPECT_EQ(layout.usedRect(), mac::Rect::make(0, 0, 112, 20));
        layout.setContainerSize({40, 60});
        EXPECT_EQ(layout.numberOfLines(), 3u);
        EXPECT_EQ(layout.usedRect(), mac::Rect::make(0, 0, 32, 60));
    }
    EXPECT_EQ(backend->layouts, 2);
    // A third width is laid out; of the two before it, the later one is kept.
    layout.setContainerSize({80, 0});
    EXPECT_EQ(layout.numberOfLines(), 2u);
    layout.setContainerSize({40, 0});
    EXPECT_EQ(layout.numberOfLines(), 3u);
    EXPECT_EQ(backend->layouts, 3);
    layout.setContainerSize({200, 0});
    EXPECT_EQ(layout.numberOfLines(), 1u);
    EXPECT_EQ(backend->layouts, 4);
    // A new text lays out again at each width: nothing of the old text's lines is kept.
    layout.setAttributedString(sixteenPointText("dd"));
    EXPECT_EQ(layout.usedRect(), mac::Rect::make(0, 0, 16, 20));
    layout.setContainerSize({40, 0});
    EXPECT_EQ(layout.usedRect(), mac::Rect::make(0, 0, 16, 20));
    EXPECT_EQ(layout.lineFragments()[0].characters, (mac::TextRange{0, 2}));
    EXPECT_EQ(backend->layouts, 6);
}

// A backend's way to find a text's character rects runs once, when a layout first needs them, whichever copy of the
// lines asks; the lines alone never run it.
TEST(TextLayout, CharacterRectsFoundWhenFirstAskedAreFoundOnceForEveryCopy) {
    struct LaterBackend : mac::HeadlessBackend {
        mutable int found = 0;
        mac::TextLines layoutText(const mac::AttributedString& text, float maxWidth) const override {
            mac::TextLines lines = HeadlessBackend::layoutText(text, maxWidth);
            std::vector<mac::Rect> rects(lines.characterRects.begin(), lines.characterRects.end());
            lines.characterRects = mac::CharacterRects([this, rects] {
                ++found;
                return rects;
            });
            return lines;
        }
    };
    const auto backend = std::make_shared<LaterBackend>();
    const BackendInUse inUse(backend);
    mac::TextLayout layout;
    layout.setAttributedString(sixteenPointText("aaaa bbbb"));
    layout.setContainerSize({40, 0});
    EXPECT_EQ(layout.numberOfLines(), 2u);
    EXPECT_EQ(layout.usedRect(), mac::Rect::make(0, 0, 32, 40));
    EXPECT_EQ(backend->found, 0) << "lines and the used rect need no character rects";

    const mac::TextLines copy = mac::Backend::current().layoutText(sixteenPointText("aaaa bbbb"), 40);
    const mac::TextLines again = copy;
    EXPECT_EQ(copy.characterRects.size(), 9u);
    EXPECT_EQ(again.characterRects[5], mac::Rect::make(0, 20, 8, 20));
    EXPECT_EQ(backend->found, 1) << "a copy shares the rects found for the first";

    EXPECT_EQ(layout.characterIndexForPoint({9, 25}), 6u);
    EXPECT_EQ(layout.rectsForCharacterRange({3, 4}),
              (std::vector<mac::Rect>{mac::Rect::make(24, 0, 16, 20), mac::Rect::make(0, 20, 16, 20)}));
    EXPECT_EQ(backend->found, 2);
    EXPECT_TRUE(mac::CharacterRects().empty());
}

} // namespace
