// Text the GTK backend keeps laid out between layouts and paints, checked on an image surface (no display): a text
// drawn again after any of its attributes changed (a link recoloured on hover, another size, an underline, another
// alignment or direction) or at another width is drawn exactly as a backend that never saw it draws it, and its
// lines and size are those of a fresh layout. A text measured first at the room it was offered and then drawn at its
// place's width is drawn as one measured at that width only.

#include "macgtk/GtkBackend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "mac/appkit/Backend.h"
#include "mac/appkit/TextLayout.h"
#include "macgtk/CairoGraphicsContext.h"
#include "macgtk/PangoText.h"

namespace macgtk {
namespace {

constexpr int kKeptWidth = 160, kKeptHeight = 60;

class KeptTextsTest : public ::testing::Test {
protected:
    void TearDown() override { mac::Backend::setCurrent(nullptr); }

    static mac::AttributedString link(mac::Color colour) {
        mac::TextAttributes attributes;
        attributes.font = mac::Font::systemFontOfSize(14);
        attributes.foregroundColor = colour;
        return mac::AttributedString("Open the router page", attributes);
    }

    // What draw paints on a white surface, as the surface's pixels.
    template <typename Draw> static std::vector<unsigned char> painted(Draw draw) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kKeptWidth, kKeptHeight);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        draw(cr);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        std::vector<unsigned char> pixels(data, data + cairo_image_surface_get_stride(surface) * kKeptHeight);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return pixels;
    }

    // The text drawn by the current backend at the width.
    static std::vector<unsigned char> drawn(const mac::AttributedString& text, float width) {
        return painted([&](cairo_t* cr) {
            CairoGraphicsContext context(cr, kKeptHeight);
            mac::TextLayout layout;
            layout.setAttributedString(text);
            layout.setContainerSize({width, 0});
            context.drawTextLayout(layout, {2, kKeptHeight - 2});
        });
    }

    // The text drawn as drawn() draws it, by a Pango layout made for the surface at the width, all its lines.
    static std::vector<unsigned char> drawnByPango(const mac::AttributedString& text, float width) {
        return painted([&](cairo_t* cr) {
            cairo_translate(cr, 2, 2);
            PangoText(cr, text, width).showLines(cr, SIZE_MAX);
        });
    }

    // Pixels whose colour is near red, green, blue (0-255), in an RGB24 surface's bytes.
    static int pixelsNear(const std::vector<unsigned char>& pixels, int red, int green, int blue) {
        int count = 0;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
            if (std::abs(pixels[i + 2] - red) < 60 && std::abs(pixels[i + 1] - green) < 60 &&
                std::abs(pixels[i] - blue) < 60)
                ++count;
        }
        return count;
    }
};

TEST_F(KeptTextsTest, ARecolouredTextIsDrawnInItsNewColour) {
    mac::Backend::setCurrent(std::make_shared<GtkBackend>());
    const auto blue = drawn(link(mac::Color::colorWithCalibratedRed(0, 0, 1)), 150);
    ASSERT_GT(pixelsNear(blue, 0, 0, 255), 0);
    const auto red = drawn(link(mac::Color::colorWithCalibratedRed(1, 0, 0)), 150);
    EXPECT_GT(pixelsNear(red, 255, 0, 0), 0) << "drawn in the new colour";
    EXPECT_EQ(pixelsNear(red, 0, 0, 255), 0) << "nothing left in the old colour";
    const auto blueAgain = drawn(link(mac::Color::colorWithCalibratedRed(0, 0, 1)), 150);
    EXPECT_EQ(blueAgain, blue) << "and back";
}

TEST_F(KeptTextsTest, EveryAttributeAndTheWidthCountWhenATextIsDrawnLaidOutOrMeasuredAgain) {
    mac::Backend::setCurrent(std::make_shared<GtkBackend>()); // the faces the fonts are chosen from
    const mac::AttributedString base = link(mac::Color::blackColor());
    const auto variant = [&](auto change) {
        mac::TextAttributes attributes = base.runs().front().attributes;
        change(attributes);
        return mac::AttributedString("Open the router page", attributes);
    };
    const struct {
        const char* name;
        mac::AttributedString text;
        float width;
    } cases[] = {
        {"the same", base, 150},
        {"recoloured", variant([](auto& a) { a.foregroundColor = mac::Color::colorWithCalibratedRed(0, 0.5, 1); }),
         150},
        {"half transparent", variant([](auto& a) { a.foregroundColor = mac::Color::colorWithCalibratedWhite(0, 0.5); }),
         150},
        {"larger", variant([](auto& a) { a.font = mac::Font::systemFontOfSize(18); }), 150},
        {"bold", variant([](auto& a) { a.font = mac::Font::boldSystemFontOfSize(14); }), 150},
        {"underlined", variant([](auto& a) { a.underlineStyle = mac::kUnderlineStyleSingle; }), 150},
        {"centred", variant([](auto& a) { a.paragraphStyle = mac::ParagraphStyle{mac::TextAlignment::Center}; }), 150},
        {"right to left", variant([](auto& a) {
             a.paragraphStyle = mac::ParagraphStyle{mac::TextAlignment::Natural, mac::WritingDirection::RightToLeft};
         }),
         150},
        {"narrower", base, 70},
    };
    // Each case after the base text was laid out and drawn at the base width, against a backend new to it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mac::Backend::setCurrent(std::make_shared<GtkBackend>());
        const auto fresh = drawn(c.text, c.width);
        const mac::TextLines freshLines = mac::Backend::current().layoutText(c.text, c.width);
        const mac::Size freshSize = mac::Backend::current().sizeOfText(c.text, c.width);

        mac::Backend::setCurrent(std::make_shared<GtkBackend>());
        drawn(base, 150);
        (void)mac::Backend::current().layoutText(base, 150);
        (void)mac::Backend::current().sizeOfText(base, 150);
        EXPECT_TRUE(drawn(c.text, c.width) == fresh) << "drawn as a fresh backend draws it";
        const mac::TextLines kept = mac::Backend::current().layoutText(c.text, c.width);
        EXPECT_EQ(kept.lines, freshLines.lines);
        EXPECT_EQ(kept.characterRects, freshLines.characterRects);
        for (int again = 0; again < 2; ++again) {
            const mac::Size measured = mac::Backend::current().sizeOfText(c.text, c.width);
            EXPECT_EQ(measured.width, freshSize.width) << "measured again: " << again;
            EXPECT_EQ(measured.height, freshSize.height) << "measured again: " << again;
        }
    }
}

TEST_F(KeptTextsTest, ATextMeasuredInWiderRoomIsDrawnAsOneMeasuredAtItsOwnWidth) {
    mac::Backend::setCurrent(std::make_shared<GtkBackend>()); // the faces the fonts are chosen from
    const auto styled = [](const char* characters, mac::ParagraphStyle style) {
        mac::TextAttributes attributes;
        attributes.font = mac::Font::systemFontOfSize(14);
        attributes.foregroundColor = mac::Color::blackColor();
        attributes.paragraphStyle = style;
        return mac::AttributedString(characters, attributes);
    };
    const mac::ParagraphStyle left{mac::TextAlignment::Left};
    mac::ParagraphStyle truncating{mac::TextAlignment::Natural};
    truncating.lineBreakMode = mac::LineBreakMode::TruncatingTail;
    const struct {
        const char* name;
        mac::AttributedString text;
        float width;
    } cases[] = {
        {"one line that fits", styled("Open the router", left), 150},
        {"two paragraphs", styled("Router\nNetwork name", left), 150},
        {"natural alignment", styled("Open the router", mac::ParagraphStyle{}), 150},
        {"centred", styled("Open the router", mac::ParagraphStyle{mac::TextAlignment::Center}), 150},
        {"right aligned", styled("Open the router", mac::ParagraphStyle{mac::TextAlignment::Right}), 150},
        {"right to left",
         styled("Open the router",
                mac::ParagraphStyle{mac::TextAlignment::Natural, mac::WritingDirection::RightToLeft}),
         150},
        {"wrapped at its own width", styled("Open the router page now", left), 90},
        {"truncated at its own width", styled("Open the router page now", truncating), 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mac::Backend::setCurrent(std::make_shared<GtkBackend>());
        const mac::TextLines freshLines = mac::Backend::current().layoutText(c.text, c.width);
        const auto byPango = drawnByPango(c.text, c.width);
        ASSERT_GT(pixelsNear(byPango, 0, 0, 0), 0) << "drawn";
        EXPECT_TRUE(drawn(c.text, c.width) == byPango) << "measured at its own width";

        mac::Backend::setCurrent(std::make_shared<GtkBackend>());
        (void)mac::Backend::current().layoutText(c.text, 400);
        EXPECT_EQ(mac::Backend::current().layoutText(c.text, c.width).lines, freshLines.lines);
        EXPECT_TRUE(drawn(c.text, c.width) == byPango) << "measured in wider room first";
    }
}

} // namespace
} // namespace macgtk
