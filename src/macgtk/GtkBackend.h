#pragma once
// The GTK display backend: the installed faces as fontconfig lists them through Pango, text measured by Pango.
// The system font is DejaVu Sans when installed (the only fonts the GUI tests rely on), else Pango's "Sans".

#include <cairo.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "mac/appkit/Backend.h"
#include "macgtk/KeptTexts.h"

namespace macgtk {

class PangoText;

class GtkBackend : public mac::Backend {
public:
    GtkBackend();
    ~GtkBackend() override;

    const std::vector<mac::FontFace>& fontFaces() const override { return faces_; }
    const std::string& systemFontFamily() const override { return systemFamily_; }
    mac::Size sizeOfText(const mac::AttributedString& text, float maxWidth) const override;
    mac::TextLines layoutText(const mac::AttributedString& text, float maxWidth) const override;
    // Decoded by cairo into memory (mac::BitmapImageRep). A picture already decoded is handed out again while its
    // file holds the same bytes: a wizard's pages load the same buttons and frames again and again, and reading a
    // file costs far less than decoding it. One picture is also one copy on the X server (CairoGraphicsContext).
    std::shared_ptr<const mac::ImageRep> imageRepWithContentsOfFile(const std::filesystem::path& path) const override;
    // The display's first monitor, the one the window peers place windows on (its work area as the visible frame),
    // whatever size the world gives the Mac's screen. Main thread only.
    std::optional<mac::Screen> displayScreen() const override;
    // The text laid out for drawing with cr at the width, kept for the next paint of the same text with a context of
    // the same matrix and font options (see KeptTexts). The kept layout is shown as it is: telling Pango the context
    // again (pango_cairo_update_layout) would make it shape the text anew even when nothing changed. A context of
    // the measuring one's matrix and font options draws the layout that measured the text at that width.
    std::shared_ptr<PangoText> textForDrawing(cairo_t* cr, const mac::AttributedString& text, float maxWidth) const;

private:
    std::vector<mac::FontFace> faces_;
    std::string systemFamily_;
    // Measuring runs on a one-pixel surface of its own with the screen's font options, guarded for callers on other
    // threads.
    mutable std::mutex measuringMutex_;
    cairo_surface_t* measuringSurface_;
    cairo_t* measuring_;
    // Each text's lines at a width, with the layout that measured them (at that width, or at another whose lines
    // are the same), drawn as it is by a context like the measuring one (see textForDrawing). Once measured, a
    // layout is only drawn.
    struct Measured {
        mac::TextLines lines;
        std::shared_ptr<PangoText> layout;
    };
    KeptTextContext measuringContext_;
    mutable KeptTexts<Measured> laidOut_;
    // Each text's size at a width (a button's title is measured again whenever its cell is asked for its size).
    mutable KeptTexts<mac::Size> sized_;
    mutable std::mutex drawingMutex_;
    mutable KeptTexts<std::shared_ptr<PangoText>> drawn_;
    // Decoded pictures by path, with the bytes they were decoded from; let go all together when they grow too large.
    struct KeptPicture {
        std::string bytes;
        std::shared_ptr<const mac::ImageRep> rep;
    };
    mutable std::mutex picturesMutex_;
    mutable std::unordered_map<std::string, KeptPicture> pictures_;
    mutable std::size_t pictureBytes_ = 0;
};

} // namespace macgtk
