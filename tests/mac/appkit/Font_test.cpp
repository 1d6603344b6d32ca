// Fonts of the headless backend: lookup by face and family name, missing fonts, weight steps and traits, and
// the fixed text metrics that make layouts exact.

#include "mac/appkit/Font.h"

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/Backend.h"
#include "mac/appkit/BezierPath.h"

#include <gtest/gtest.h>

namespace {

TEST(AppKitFont, LookupByFaceOrFamilyAndMissingFonts) {
    struct Case {
        const char* name;
        // An empty optional means the lookup must find no font. A family name answers with its
        // regular face, so "Times" gives Times-Roman, while "helvetica" finds nothing because the
        // match is case-sensitive.
        std::optional<std::string> face;
    } cases[] = {
        {"Helvetica-Bold", "Helvetica-Bold"},
        {"Helvetica Neue", "HelveticaNeue"},
        {"Times", "Times-Roman"},
        {"Comic Sans", std::nullopt},
        {"", std::nullopt},
        {"helvetica", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<mac::Font> font = mac::Font::fontWithName(c.name, 12);
        // The conditional turns a missing font into an empty optional, so hits and misses share
        // one comparison and an empty result is never dereferenced.
        EXPECT_EQ(font ? std::optional<std::string>(font->fontName()) : std::nullopt, c.face);
    }
    EXPECT_EQ(mac::Font::systemFontOfSize(11).fontName(), "LucidaGrande");
    EXPECT_EQ(mac::Font::boldSystemFontOfSize(11).fontName(), "LucidaGrande-Bold");
    EXPECT_EQ(mac::Font::systemFontOfSize(11).pointSize(), 11);
}

// A weight step goes to the next face of the same family and keeps the slant, so Helvetica-Oblique
// becomes Helvetica-BoldOblique. Where the family has nothing heavier or lighter in that style,
// the same face comes back.
TEST(AppKitFont, TheFontManagerStepsWeightsAndChangesTraitsWithinTheFamily) {
    const mac::FontManager& manager = mac::FontManager::sharedFontManager();
    struct Case {
        const char* from;
        bool upwards;
        const char* to;
    } steps[] = {
        {"HelveticaNeue", true, "HelveticaNeue-Medium"},
        {"HelveticaNeue-Medium", true, "HelveticaNeue-Bold"},
        {"HelveticaNeue-CondensedBlack", true, "HelveticaNeue-CondensedBlack"},
        {"HelveticaNeue", false, "HelveticaNeue-Light"},
        {"HelveticaNeue-UltraLight", false, "HelveticaNeue-UltraLight"},
        {"Helvetica-Oblique", true, "Helvetica-BoldOblique"},
        {"LucidaGrande", false, "LucidaGrande"},
    };
    for (const Case& c : steps) {
        SCOPED_TRACE(c.from);
        // The lookup is dereferenced unchecked, so each "from" in the table has to be a name that
        // the headless backend knows.
        const mac::Font stepped = manager.convertWeight(c.upwards, *mac::Font::fontWithName(c.from, 10));
        EXPECT_EQ(stepped.fontName(), c.to);
        EXPECT_EQ(stepped.pointSize(), 10);
    }
    const mac::Font bold = *mac::Font::fontWithName("Times-Bold", 10);
    // Adding a trait keeps those the font already has: bold plus italic gives Times-BoldItalic.
    // Unbold takes the weight away again.
    EXPECT_EQ(manager.convertFontToHaveTrait(bold, mac::FontTrait::Italic).fontName(), "Times-BoldItalic");
    EXPECT_EQ(manager.convertFontToHaveTrait(bold, mac::FontTrait::Unbold).fontName(), "Times-Roman");
    EXPECT_EQ(manager.convertFontToHaveTrait(mac::Font::systemFontOfSize(10), mac::FontTrait::Italic).fontName(),
              "LucidaGrande")
        << "a family without italics keeps the font";
}

TEST(AppKitText, HeadlessMetricsAreFixed) {
    const mac::Font font = mac::Font::systemFontOfSize(16); // 8 per character, lines 20 high
    // Builds a string with a single run. The two empty optionals leave the other attributes unset,
    // so only the font and the line break mode can affect the measured size.
    const auto text = [&](const std::string& string, mac::LineBreakMode mode = mac::LineBreakMode::WordWrapping) {
        mac::ParagraphStyle style;
        style.lineBreakMode = mode;
        return mac::AttributedString(string, mac::TextAttributes{font, std::nullopt, std::nullopt, style});
    };
    struct Case {
        const char* what;
        mac::AttributedString text;
        // A width of 0 means no limit: "Hello" stays on one line, 5 * 8 = 40 wide.
        float maxWidth;
        mac::Size size;
    } cases[] = {
        {"one line", text("Hello"), 0, {40, 20}},
        {"empty", text(""), 100, {0, 0}},
        {"a multi-byte character counts once", text("caf\xc3\xa9"), 0, {32, 20}},
        {"words wrap at the space", text("aaa bbb ccc"), 64, {56, 40}},
        {"trailing spaces take no width", text("aaa   "), 0, {24, 20}},
        {"a word wider than the line overflows", text("aaaaaaaaaa b"), 40, {80, 40}},
        {"characters wrap anywhere", text("aaaaaaaaaa", mac::LineBreakMode::CharWrapping), 32, {32, 60}},
        {"clipping never wraps", text("aaa bbb ccc", mac::LineBreakMode::Clipping), 20, {88, 20}},
        {"line feeds break lines", text("ab\ncdef", mac::LineBreakMode::TruncatingTail), 0, {32, 40}},
        {"a final line feed starts an empty line", text("ab\n"), 0, {16, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For "aaa bbb ccc" within 64, "aaa bbb" takes 7 * 8 = 56 and fits, but all 11 characters
        // would need 88, so "ccc" moves to a second line and the size is 56 by 40. With character
        // wrapping, ten characters within 32 break as 4 + 4 + 2, which makes three lines, 60 high.
        EXPECT_EQ(c.text.sizeWithMaxWidth(c.maxWidth), c.size);
    }

    // Runs of several sizes: the largest font sets the line's height.
    mac::AttributedString mixed = text("ab");
    // Only the font is set here, so these attributes differ from those of the first run and the
    // appended text stays a run of its own.
    mac::TextAttributes large;
    large.font = mac::Font::systemFontOfSize(32);
    mixed.append(mac::AttributedString("cd", large));
    EXPECT_EQ(mixed.string(), "abcd");
    EXPECT_EQ(mixed.runs().size(), 2u);
    // Width adds up over the runs, 2 * 8 + 2 * 16 = 48, while the height is that of the 32-point
    // line alone, 32 * 1.25 = 40.
    EXPECT_EQ(mixed.size(), (mac::Size{48, 40}));
}

TEST(AppKitBezierPath, ArcsBetweenTwoLinesTurnTheWayTheLinesDo) {
    struct Case {
        const char* what;
        mac::Point start, corner, toward;
        mac::Point centre;
        bool clockwise;
    } cases[] = {
        {"a left turn", {0, 0}, {10, 0}, {10, 10}, {8, 2}, false},
        {"a right turn", {0, 0}, {10, 0}, {10, -10}, {8, -2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mac::BezierPath path;
        path.moveToPoint(c.start);
        // The arc of radius 2 touches both lines, so its centre lies 2 away from each: at (8, 2)
        // for the left turn and (8, -2) for the right one. It begins at (8, 0), which is why a
        // line element comes before it.
        path.appendArcFromPoint(c.corner, c.toward, 2);
        ASSERT_EQ(path.elements().size(), 3u);
        EXPECT_EQ(path.elements()[1].point, (mac::Point{8, 0})) << "a line to where the arc begins";
        // The point of an arc element is its centre, not its end.
        const mac::BezierPath::Element& arc = path.elements()[2];
        EXPECT_NEAR(arc.point.x, c.centre.x, 1e-5);
        EXPECT_NEAR(arc.point.y, c.centre.y, 1e-5);
        EXPECT_EQ(arc.clockwise, c.clockwise);
        // The current point is where the arc ends, on the second line at x = 10, so a line added
        // next would carry on from there.
        EXPECT_NEAR(path.currentPoint().x, 10, 1e-5);
    }
    // Points on one line give a plain line to the corner.
    mac::BezierPath straight;
    straight.moveToPoint({0, 0});
    // No circle can touch both lines when they run the same way, so the radius has no effect and
    // the path stops at the corner, short of the second point.
    straight.appendArcFromPoint({5, 0}, {10, 0}, 2);
    EXPECT_EQ(straight.elements().back().kind, mac::BezierPath::Element::Kind::LineTo);
    EXPECT_EQ(straight.currentPoint(), (mac::Point{5, 0}));
}

} // namespace
