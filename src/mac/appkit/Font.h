#pragma once
// Fonts (NSFont and NSFontManager stand-ins). A font is one installed face (family, face name, weight on the
// platform's 0 to 15 scale with 5 normal and 9 bold, italic or not) at a point size. The faces come from the
// display backend (Backend::fontFaces); the headless backend has a fixed set, so tests know every answer.

#include <optional>
#include <string>
#include <string_view>

namespace mac {

struct FontFace {
    std::string family;   // "Helvetica Neue"
    std::string fontName; // "HelveticaNeue-Bold", the PostScript-style face name
    int weight = 5;
    bool italic = false;
    bool operator==(const FontFace&) const = default;
};

class Font {
public:
    // The size of the standard system font in points (the platform's [NSFont systemFontSize]).
    static double systemFontSize();
    // The system font's regular face at the size.
    static Font systemFontOfSize(double pointSize);
    static Font boldSystemFontOfSize(double pointSize);
    // The face with that face name, or the regular face of the family with that name; none when no installed
    // face answers (the platform's fontWithName:size: answering nil).
    static std::optional<Font> fontWithName(std::string_view name, double pointSize);

    Font(FontFace face, double pointSize) : face_(std::move(face)), pointSize_(pointSize) {}

    const FontFace& face() const { return face_; }
    const std::string& fontName() const { return face_.fontName; }
    const std::string& familyName() const { return face_.family; }
    double pointSize() const { return pointSize_; }
    int weight() const { return face_.weight; }
    bool isItalic() const { return face_.italic; }

    bool operator==(const Font&) const = default;

private:
    FontFace face_;
    double pointSize_ = 0.0;
};

enum class FontTrait { Italic, Bold, Unitalic, Unbold };

class FontManager {
public:
    static FontManager& sharedFontManager();

    // convertWeight:ofFont: — the face of the same family and slant with the nearest weight above (upwards) or
    // below; the font itself when the family has none.
    Font convertWeight(bool upwards, const Font& font) const;
    // convertFont:toHaveTrait: — the face of the same family with the trait and the nearest weight; the font
    // itself when the family has none.
    Font convertFontToHaveTrait(const Font& font, FontTrait trait) const;
    int weightOfFont(const Font& font) const { return font.weight(); }
};

} // namespace mac
