#pragma once
// The display backend behind appkit: the services that depend on how text and pictures reach a screen. The
// headless backend (the default) has a fixed set of fonts and fixed text metrics, so layouts are exact in tests;
// a windowing backend installs itself once at start-up, before any view is made, with setCurrent.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/Font.h"
#include "mac/appkit/Geometry.h"
#include "mac/appkit/Image.h"
#include "mac/appkit/Screen.h"
#include "mac/appkit/TextLayout.h"

namespace mac {

class Backend {
public:
    virtual ~Backend() = default;

    // The installed font faces and the family of the system font.
    virtual const std::vector<FontFace>& fontFaces() const = 0;
    virtual const std::string& systemFontFamily() const = 0;
    // The size of the laid-out text within maxWidth (0: no limit), following the paragraph style of its first
    // run: lines break at spaces (word wrapping) or anywhere (character wrapping), only at line feeds otherwise.
    virtual Size sizeOfText(const AttributedString& text, float maxWidth) const = 0;
    // The text broken into lines within maxWidth (0: no limit) as sizeOfText breaks it, every line aligned and
    // directed by the first paragraph style (in a container of maxWidth, or of the widest line without one), a
    // truncating style cutting an over-long line with an ellipsis; flipped container coordinates (TextLayout).
    virtual TextLines layoutText(const AttributedString& text, float maxWidth) const = 0;
    // A PNG file's picture; null for a missing, non-PNG or undecodable file.
    virtual std::shared_ptr<const ImageRep> imageRepWithContentsOfFile(const std::filesystem::path& path) const = 0;
    // The screen the windows are shown on, in window coordinates (y up from its bottom), when the backend shows
    // them on a display of its own; none by default, and windows are placed on the world's main screen.
    virtual std::optional<Screen> displayScreen() const { return std::nullopt; }

    static Backend& current();
    // Null puts the headless backend back.
    static void setCurrent(std::shared_ptr<Backend> backend);
};

// Fixed metrics: every character (code point) advances half the font's point size, whatever the face; a line
// is 1.25 point sizes high (the largest font on it); trailing spaces of a line take no width.
class HeadlessBackend : public Backend {
public:
    static constexpr double kAdvancePerPoint = 0.5;
    static constexpr double kLineHeightPerPoint = 1.25;

    HeadlessBackend();
    const std::vector<FontFace>& fontFaces() const override { return faces_; }
    const std::string& systemFontFamily() const override { return systemFamily_; }
    Size sizeOfText(const AttributedString& text, float maxWidth) const override;
    // Right-to-left lines run from their right end, every character as in a right-to-left script (no runs of
    // left-to-right letters inside them); an ellipsis is one character of the cut line's font.
    TextLines layoutText(const AttributedString& text, float maxWidth) const override;
    // The pixels decoded by cairo into memory (no display needed); a file whose header is whole but whose data
    // does not decode gives the declared size without pixels.
    std::shared_ptr<const ImageRep> imageRepWithContentsOfFile(const std::filesystem::path& path) const override;

private:
    std::vector<FontFace> faces_;
    std::string systemFamily_;
};

} // namespace mac
