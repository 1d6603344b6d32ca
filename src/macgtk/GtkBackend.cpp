/*
 * Answers the toolkit's questions about fonts, text sizes, pictures and the screen with Pango,
 * cairo and GDK, remembering costly answers. Text is measured through one private cairo context,
 * and the resulting layouts are kept so that drawing with a matching context can reuse them
 * instead of shaping the text again. Measured texts, drawn texts and decoded pictures each have a
 * mutex of their own, since the const methods change the stores behind them. Where drawing needs
 * two of these, it takes the drawing mutex before the measuring one.
 */
#include "macgtk/GtkBackend.h"

#include "mac/appkit/BitmapImageRep.h"
#include "macgtk/PangoText.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>

namespace macgtk {

namespace {

// Decoded pictures kept at most (their pixels' bytes; past it the store starts again), and the largest file kept.
constexpr std::size_t kMostPictureBytes = 32u << 20;
constexpr std::uintmax_t kLargestKeptFile = 4u << 20;

// A file's bytes, when it is a regular file small enough to keep.
std::optional<std::string> keepableBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    // The stream was opened at its end, so the position is the file's length; a failed query gives
    // -1 and is refused below.
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > kLargestKeptFile)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    // A file that shrank after its length was taken fails here and counts as not keepable, rather
    // than yielding a tail of zero bytes.
    if (!in.read(bytes.data(), size))
        return std::nullopt;
    return bytes;
}

std::size_t pixelBytes(const mac::ImageRep& rep) {
    // Four bytes a pixel, widened before multiplying so that large dimensions do not overflow int.
    // A 1024 by 1024 picture counts 4 MiB, so eight of them fill the store.
    return static_cast<std::size_t>(rep.pixelsWide()) * static_cast<std::size_t>(rep.pixelsHigh()) * 4;
}

// What a layout made for cr depends on besides the text and width: cr's linear matrix and its merged font options.
KeptTextContext contextOf(cairo_t* cr) {
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), options);
    cairo_font_options_t* own = cairo_font_options_create();
    cairo_get_font_options(cr, own);
    // Options set on cr itself win over the surface's; those cr leaves at their default keep the
    // surface's value. The matrix's translation is left out of the result, so the same text drawn
    // at another place finds the same layout.
    cairo_font_options_merge(options, own);
    const KeptTextContext context{{matrix.xx, matrix.yx, matrix.xy, matrix.yy}, cairo_font_options_hash(options)};
    cairo_font_options_destroy(own);
    cairo_font_options_destroy(options);
    return context;
}

std::vector<mac::FontFace> installedFaces() {
    std::vector<mac::FontFace> faces;
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoFontFamily** families = nullptr;
    int familyCount = 0;
    pango_font_map_list_families(map, &families, &familyCount);
    for (int f = 0; f < familyCount; ++f) {
        PangoFontFace** list = nullptr;
        int faceCount = 0;
        pango_font_family_list_faces(families[f], &list, &faceCount);
        const std::string family = pango_font_family_get_name(families[f]);
        for (int i = 0; i < faceCount; ++i) {
            PangoFontDescription* description = pango_font_face_describe(list[i]);
            std::string name = family + "-" + pango_font_face_get_face_name(list[i]);
            // Spaces go from the whole name: family "DejaVu Sans" with face "Bold" becomes
            // "DejaVuSans-Bold". The family field keeps its spaces.
            name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
            const PangoStyle style = pango_font_description_get_style(description);
            faces.push_back({family, name, platformWeight(pango_font_description_get_weight(description)),
                             style != PANGO_STYLE_NORMAL});
            pango_font_description_free(description);
        }
        // Just the array is ours to free; the faces in it belong to Pango, as do the families
        // below.
        g_free(list);
    }
    g_free(families);
    // Within a family upright faces come before slanted ones, then lighter before heavier; the
    // name settles ties, so the order does not depend on how Pango lists them.
    std::sort(faces.begin(), faces.end(), [](const mac::FontFace& a, const mac::FontFace& b) {
        return std::tie(a.family, a.italic, a.weight, a.fontName) < std::tie(b.family, b.italic, b.weight, b.fontName);
    });
    return faces;
}

} // namespace

GtkBackend::GtkBackend()
    : faces_(installedFaces()), measuringSurface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)),
      measuring_(cairo_create(measuringSurface_)) {
    const bool hasDejaVu = std::any_of(faces_.begin(), faces_.end(),
                                       [](const mac::FontFace& face) { return face.family == "DejaVu Sans"; });
    systemFamily_ = hasDejaVu ? "DejaVu Sans" : "Sans";
    // Text is measured with the font options the screen draws it with (its hinting and antialiasing): Pango then
    // loads each font once for both, with one cache of glyph metrics, instead of once for a plain image surface's
    // options and again for the screen's.
    if (GdkScreen* screen = gdk_screen_get_default()) {
        cairo_surface_t* similar =
            gdk_window_create_similar_surface(gdk_screen_get_root_window(screen), CAIRO_CONTENT_COLOR_ALPHA, 1, 1);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_surface_get_font_options(similar, options);
        cairo_set_font_options(measuring_, options);
        cairo_font_options_destroy(options);
        cairo_surface_destroy(similar);
    }
    // Taken after the screen's font options are set: textForDrawing compares contexts with this
    // value, and one taken earlier would describe options the layouts were not made with.
    measuringContext_ = contextOf(measuring_);
}

GtkBackend::~GtkBackend() {
    cairo_destroy(measuring_);
    cairo_surface_destroy(measuringSurface_);
}

mac::Size GtkBackend::sizeOfText(const mac::AttributedString& text, float maxWidth) const {
    if (text.isEmpty())
        return {};
    const std::string plain = text.string();
    // Held through the measuring too, because every measurement shares one cairo context, and
    // until the kept value is copied out of the store.
    std::lock_guard<std::mutex> lock(measuringMutex_);
    if (const mac::Size* kept = sized_.find(plain, text, maxWidth))
        return *kept;
    const mac::Size size = PangoText(measuring_, text, maxWidth).size();
    // The context key stays empty here and in layoutText: these stores hold results of the
    // measuring context alone, so text and width tell them apart.
    sized_.keep(plain, text, maxWidth, {}, size);
    return size;
}

mac::TextLines GtkBackend::layoutText(const mac::AttributedString& text, float maxWidth) const {
    if (text.isEmpty())
        return {};
    const std::string plain = text.string();
    std::lock_guard<std::mutex> lock(measuringMutex_);
    if (const Measured* kept = laidOut_.find(plain, text, maxWidth))
        return kept->lines;
    // A label is measured at the room it is offered and then laid out at its place's width: the same lines when
    // they fit both, and the same layout draws them.
    std::optional<Measured> measured;
    laidOut_.useOtherWidth(plain, text, {}, [&](const Measured& other) {
        if (std::optional<mac::TextLines> lines = linesAtAnotherWidth(other.lines, text, maxWidth))
            measured = Measured{std::move(*lines), other.layout};
        return measured.has_value();
    });
    if (!measured) {
        auto made = std::make_shared<PangoText>(measuring_, text, maxWidth);
        // Braced initializers run left to right, so the lines are read from the layout before the
        // pointer to it is moved away.
        measured = Measured{PangoText::linesOf(made), std::move(made)};
    }
    // Lines taken over from another width are stored under this width as well, sharing the layout,
    // so the next request finds them directly.
    laidOut_.keep(plain, text, maxWidth, {}, *measured);
    return measured->lines;
}

std::shared_ptr<PangoText> GtkBackend::textForDrawing(cairo_t* cr, const mac::AttributedString& text,
                                                      float maxWidth) const {
    const KeptTextContext context = contextOf(cr);
    const std::string plain = text.string();
    std::lock_guard<std::mutex> lock(drawingMutex_);
    if (const std::shared_ptr<PangoText>* kept = drawn_.find(plain, text, maxWidth, context))
        return *kept;
    std::shared_ptr<PangoText> made;
    // An equal matrix and equal font options mean the measured layout fits cr as it is. The
    // measuring mutex is taken inside the drawing one; code that holds the measuring mutex must
    // not then ask for the drawing one, or two threads could block each other.
    if (context == measuringContext_) {
        std::lock_guard<std::mutex> measuring(measuringMutex_);
        if (const Measured* measured = laidOut_.find(plain, text, maxWidth))
            made = measured->layout;
    }
    if (!made)
        made = std::make_shared<PangoText>(cr, text, maxWidth);
    drawn_.keep(plain, text, maxWidth, context, made);
    return made;
}

std::shared_ptr<const mac::ImageRep> GtkBackend::imageRepWithContentsOfFile(const std::filesystem::path& path) const {
    std::optional<std::string> bytes = keepableBytes(path);
    // A file too large to keep, or not readable here, goes straight to the decoder and is decoded
    // anew on each call.
    if (!bytes)
        return mac::BitmapImageRep::fromPngFile(path);
    const std::string key = path.string();
    {
        std::lock_guard<std::mutex> lock(picturesMutex_);
        // The path alone is not enough: comparing the bytes notices a file rewritten in place,
        // even at the same length.
        if (const auto kept = pictures_.find(key); kept != pictures_.end() && kept->second.bytes == *bytes)
            return kept->second.rep;
    }
    // Decoded without the lock, so a slow picture does not hold up other threads. Two threads may
    // therefore decode the same file at once, and the later one replaces the earlier one's entry
    // below.
    std::shared_ptr<const mac::ImageRep> rep = mac::BitmapImageRep::fromPngBytes(*bytes);
    if (!rep)
        return nullptr;
    std::lock_guard<std::mutex> lock(picturesMutex_);
    // The old entry must go first: emplace leaves an existing key untouched, and its pixels would
    // be counted twice.
    if (const auto old = pictures_.find(key); old != pictures_.end()) {
        pictureBytes_ -= pixelBytes(*old->second.rep);
        pictures_.erase(old);
    }
    // With 30 MiB kept, a 4 MiB picture would make 34, so the store is emptied and starts again at
    // 4. Pictures already handed out live on through their shared pointers.
    if (pictureBytes_ + pixelBytes(*rep) > kMostPictureBytes) {
        pictures_.clear();
        pictureBytes_ = 0;
    }
    // A picture larger than the whole limit is returned to the caller but not kept.
    if (pixelBytes(*rep) <= kMostPictureBytes) {
        pictures_.emplace(key, KeptPicture{std::move(*bytes), rep});
        pictureBytes_ += pixelBytes(*rep);
    }
    return rep;
}

} // namespace macgtk

namespace macgtk {

std::optional<mac::Screen> GtkBackend::displayScreen() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_monitor(display, 0) : nullptr;
    if (!monitor)
        return std::nullopt;
    GdkRectangle geometry{}, workarea{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &workarea);
    // The window peers count y up from this monitor's bottom edge, as the model does.
    const int bottom = geometry.y + geometry.height;
    const auto flipped = [bottom](const GdkRectangle& area) {
        return mac::Rect::make(static_cast<float>(area.x), static_cast<float>(bottom - area.y - area.height),
                               static_cast<float>(area.width), static_cast<float>(area.height));
    };
    return mac::Screen{flipped(geometry), flipped(workarea)};
}

} // namespace macgtk
