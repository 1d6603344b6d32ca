/*
 * Resolves font requests to faces the display backend lists, matching family and slant exactly and
 * weight by distance. The system font calls fall back to a face made on the spot, a lookup by name
 * can answer none, and the conversions hand back the font they were given when no face fits.
 */
#include "mac/appkit/Font.h"

#include "mac/appkit/Backend.h"

#include <cstdlib>
#include <limits>

namespace mac {

namespace {

// The face of the family and slant whose weight is nearest to `weight`, among those `accept` lets through;
// the lighter one on a tie.
const FontFace* nearestFace(const std::string& family, bool italic, int weight, auto accept) {
    const FontFace* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    for (const FontFace& face : Backend::current().fontFaces()) {
        if (face.family != family || face.italic != italic || !accept(face.weight))
            continue;
        const int distance = std::abs(face.weight - weight);
        // Wanting 5 from weights 3 and 7, both 2 away, gives 3 in whichever order they are listed;
        // of two faces with equal weight the first listed stays.
        if (distance < bestDistance || (distance == bestDistance && best && face.weight < best->weight)) {
            best = &face;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

double Font::systemFontSize() {
    return 13.0;
}

Font Font::systemFontOfSize(double pointSize) {
    const std::string& family = Backend::current().systemFontFamily();
    if (const FontFace* face = nearestFace(family, false, 5, [](int) { return true; }))
        return Font(*face, pointSize);
    // No upright face is listed for the family: one named after it keeps the result a usable Font
    // value.
    return Font(FontFace{family, family, 5, false}, pointSize);
}

Font Font::boldSystemFontOfSize(double pointSize) {
    const std::string& family = Backend::current().systemFontFamily();
    // Nearest to 9, not exactly 9: a family with only weight 5 answers with that regular face.
    if (const FontFace* face = nearestFace(family, false, 9, [](int) { return true; }))
        return Font(*face, pointSize);
    return systemFontOfSize(pointSize);
}

std::optional<Font> Font::fontWithName(std::string_view name, double pointSize) {
    if (name.empty() || pointSize <= 0)
        return std::nullopt;
    // Face names are tried before families, so a name that is both gives exactly that face,
    // whatever its weight or slant.
    for (const FontFace& face : Backend::current().fontFaces()) {
        if (face.fontName == name)
            return Font(face, pointSize);
    }
    if (const FontFace* face = nearestFace(std::string(name), false, 5, [](int) { return true; }))
        return Font(*face, pointSize);
    return std::nullopt;
}

FontManager& FontManager::sharedFontManager() {
    static FontManager manager;
    return manager;
}

Font FontManager::convertWeight(bool upwards, const Font& font) const {
    const int weight = font.weight();
    // The strict comparison shuts out the current weight: with faces at 5 and 9, going up from 5
    // gives 9, and going up again changes nothing.
    const FontFace* face = nearestFace(font.familyName(), font.isItalic(), weight, [&](int candidate) {
        return upwards ? candidate > weight : candidate < weight;
    });
    return face ? Font(*face, font.pointSize()) : font;
}

Font FontManager::convertFontToHaveTrait(const Font& font, FontTrait trait) const {
    bool italic = font.isItalic();
    int weight = font.weight();
    switch (trait) {
    case FontTrait::Italic:
        italic = true;
        break;
    case FontTrait::Unitalic:
        italic = false;
        break;
    case FontTrait::Bold:
        weight = 9;
        break;
    case FontTrait::Unbold:
        weight = 5;
        break;
    }
    // The trait replaces only slant or weight, so Unbold on a bold italic font seeks an italic
    // face near 5. Slant must match but weight need not: Bold can still return a face lighter than
    // 9.
    const FontFace* face = nearestFace(font.familyName(), italic, weight, [](int) { return true; });
    return face ? Font(*face, font.pointSize()) : font;
}

} // namespace mac
