#include "macgtk/CairoGraphicsContext.h"

#include "mac/appkit/View.h"
#include "macgtk/GtkBackend.h"
#include "macgtk/PangoText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace macgtk {

namespace {

constexpr double kDegrees = M_PI / 180.0;

// A text to draw on cr: the backend keeps its Pango layout from one paint to the next (a title or a label is drawn
// with every frame that shows it); another backend's text is laid out here.
std::shared_ptr<PangoText> textToDraw(cairo_t* cr, const mac::AttributedString& text, float maxWidth) {
    if (const auto* gtk = dynamic_cast<const GtkBackend*>(&mac::Backend::current()))
        return gtk->textForDrawing(cr, text, maxWidth);
    return std::make_shared<PangoText>(cr, text, maxWidth);
}

} // namespace

CairoGraphicsContext::CairoGraphicsContext(cairo_t* cr, double height) : cr_(cr), height_(height) {
    cairo_save(cr_);
    // Views draw with y growing upwards from the bottom edge.
    cairo_translate(cr_, 0, height_);
    cairo_scale(cr_, 1, -1);
}

CairoGraphicsContext::~CairoGraphicsContext() {
    while (!saved_.empty())
        restoreGraphicsState();
    cairo_restore(cr_);
}

void CairoGraphicsContext::saveGraphicsState() {
    cairo_save(cr_);
    saved_.push_back(state_);
}

void CairoGraphicsContext::restoreGraphicsState() {
    if (saved_.empty())
        return;
    cairo_restore(cr_);
    state_ = saved_.back();
    saved_.pop_back();
}

void CairoGraphicsContext::translate(float dx, float dy) {
    cairo_translate(cr_, dx, dy);
}

void CairoGraphicsContext::clipToRect(mac::Rect rect) {
    cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.size.width, rect.size.height);
    cairo_clip(cr_);
}

std::optional<mac::Rect> CairoGraphicsContext::clipBounds() const {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // In user space: the flip and the translations are taken into account by cairo.
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return mac::Rect::make(static_cast<float>(std::min(x0, x1)), static_cast<float>(std::min(y0, y1)),
                           static_cast<float>(std::abs(x1 - x0)), static_cast<float>(std::abs(y1 - y0)));
}

void CairoGraphicsContext::setShouldAntialias(bool antialias) {
    state_.antialias = antialias;
    cairo_set_antialias(cr_, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CairoGraphicsContext::setSource(mac::Color color) {
    cairo_set_source_rgba(cr_, color.redComponent(), color.greenComponent(), color.blueComponent(),
                          color.alphaComponent());
}

void CairoGraphicsContext::appendPath(const mac::BezierPath& path) {
    cairo_new_path(cr_);
    for (const mac::BezierPath::Element& element : path.elements()) {
        switch (element.kind) {
        case mac::BezierPath::Element::Kind::MoveTo:
            cairo_move_to(cr_, element.point.x, element.point.y);
            break;
        case mac::BezierPath::Element::Kind::LineTo:
            cairo_line_to(cr_, element.point.x, element.point.y);
            break;
        case mac::BezierPath::Element::Kind::Close:
            cairo_close_path(cr_);
            break;
        case mac::BezierPath::Element::Kind::Arc:
            // Counter-clockwise in unflipped coordinates is cairo's positive direction here, as y grows upwards.
            if (element.clockwise)
                cairo_arc_negative(cr_, element.point.x, element.point.y, element.radius, element.startAngle * kDegrees,
                                   element.endAngle * kDegrees);
            else
                cairo_arc(cr_, element.point.x, element.point.y, element.radius, element.startAngle * kDegrees,
                          element.endAngle * kDegrees);
            break;
        }
    }
}

void CairoGraphicsContext::fillPath(const mac::BezierPath& path) {
    appendPath(path);
    setSource(state_.fill);
    cairo_fill(cr_);
}

void CairoGraphicsContext::strokePath(const mac::BezierPath& path) {
    appendPath(path);
    setSource(state_.stroke);
    cairo_set_line_width(cr_, path.lineWidth());
    cairo_stroke(cr_);
}

void CairoGraphicsContext::drawAttributedString(const mac::AttributedString& text, mac::Rect rect) {
    cairo_save(cr_);
    cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.size.width, rect.size.height);
    cairo_clip(cr_);
    // Text is laid out top-down from the rect's top edge.
    cairo_translate(cr_, rect.minX(), rect.maxY());
    cairo_scale(cr_, 1, -1);
    textToDraw(cr_, text, rect.size.width)->show(cr_);
    cairo_restore(cr_);
}

void CairoGraphicsContext::drawTextLayout(const mac::TextLayout& layout, mac::Point topLeft) {
    const std::size_t count = layout.numberOfLines();
    if (count == 0)
        return;
    cairo_save(cr_);
    // Lines run downwards from the top-left corner.
    cairo_translate(cr_, topLeft.x, topLeft.y);
    cairo_scale(cr_, 1, -1);
    textToDraw(cr_, layout.attributedString(), layout.containerSize().width)->showLines(cr_, count);
    cairo_restore(cr_);
}

namespace {

cairo_filter_t filterFor(mac::ImageInterpolation interpolation) {
    switch (interpolation) {
    case mac::ImageInterpolation::Off:
        return CAIRO_FILTER_NEAREST;
    case mac::ImageInterpolation::Low:
        return CAIRO_FILTER_BILINEAR;
    case mac::ImageInterpolation::High:
    case mac::ImageInterpolation::Default:
        break;
    }
    // Cairo's "best" enlarges with a sharp kernel, nearly without blending: "good" is the smoothest enlargement.
    return CAIRO_FILTER_GOOD;
}

} // namespace

namespace {

// A surface over the picture's pixels (a reference, not a copy); null for a picture without pixels.
cairo_surface_t* surfaceOf(const mac::ImageRep* rep) {
    if (!rep || !rep->pixels())
        return nullptr;
    // Cairo only reads a source surface; the pixels outlive it (the image is held by the caller).
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(rep->pixels()));
    return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, rep->pixelsWide(), rep->pixelsHigh(),
                                               rep->pixelsWide() * 4);
}

// A window's pictures are drawn again with every frame that shows them. Drawn from the pixels in memory, each
// drawing sends the whole picture to the X server once more; a copy kept on the server, made the first time,
// is composited there. A picture's pixels do not change once it is drawn, so a copy serves as long as its
// picture lives; the copies of pictures that are gone are let go when another is made.
class ServerCopies {
public:
    ~ServerCopies() {
        for (auto& [rep, copy] : copies_)
            release(copy);
    }

    // The server's copy of the picture for drawing into target; null when target is not on an X server (then
    // the pixels are drawn as they are) or the copy cannot be made.
    cairo_surface_t* copyFor(const std::shared_ptr<const mac::ImageRep>& rep, cairo_surface_t* target) {
        if (!rep || !target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB)
            return nullptr;
        cairo_device_t* device = cairo_surface_get_device(target);
        if (const auto found = copies_.find(rep.get()); found != copies_.end()) {
            if (found->second.rep.lock() == rep && found->second.device == device)
                return found->second.surface;
            release(found->second);
            copies_.erase(found);
        }
        for (auto entry = copies_.begin(); entry != copies_.end();) {
            if (!entry->second.rep.expired()) {
                ++entry;
                continue;
            }
            release(entry->second);
            entry = copies_.erase(entry);
        }
        cairo_surface_t* pixels = surfaceOf(rep.get());
        if (!pixels)
            return nullptr;
        cairo_surface_t* copy =
            cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR_ALPHA, rep->pixelsWide(), rep->pixelsHigh());
        cairo_t* cr = cairo_create(copy);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, pixels, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(pixels);
        if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(copy);
            return nullptr;
        }
        copies_[rep.get()] = Copy{rep, cairo_device_reference(device), copy};
        return copy;
    }

private:
    struct Copy {
        std::weak_ptr<const mac::ImageRep> rep;
        cairo_device_t* device = nullptr;
        cairo_surface_t* surface = nullptr;
    };
    static void release(Copy& copy) {
        cairo_surface_destroy(copy.surface);
        cairo_device_destroy(copy.device);
    }

    std::unordered_map<const mac::ImageRep*, Copy> copies_;
};

ServerCopies& serverCopies() {
    // Drawing happens on the main thread only. Never destroyed: the display outlives every window, and the
    // process's end lets the server go.
    static ServerCopies* copies = new ServerCopies;
    return *copies;
}

// Pictures drawn in pieces (a nine-grid) are drawn again with each frame that shows them, a progress bar's
// track with every step of its fill: nine composites each time. The pieces of a picture at one size, seen a
// second time, are drawn once into a picture kept on the server, which is composited alone from then on.
class KeptPieces {
public:
    using Piece = mac::GraphicsContext::ImagePiece;

    ~KeptPieces() {
        for (Entry& entry : entries_)
            release(entry);
    }

    // The kept picture for these pieces at this size on target's server, made by `draw` (given a context on a
    // new transparent picture) the second time they are asked for; null the first time (noted as seen only with
    // `noteIfNew`), or when target is not on an X server.
    template <typename Draw>
    cairo_surface_t* pictureFor(const mac::Image& image, const std::vector<Piece>& pieces, int width, int height,
                                cairo_surface_t* target, bool noteIfNew, Draw&& draw) {
        const std::shared_ptr<const mac::ImageRep>& rep = image.rep();
        if (!rep || !target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB)
            return nullptr;
        cairo_device_t* device = cairo_surface_get_device(target);
        ++clock_;
        for (Entry& entry : entries_) {
            // The cheap comparisons first: a bar's track and fill differ in their width only.
            if (entry.width != width || entry.height != height || entry.device != device ||
                entry.source != image.sourceRect() || entry.pieces != pieces || entry.rep.lock() != rep)
                continue;
            entry.used = clock_;
            if (!entry.surface)
                entry.surface = make(target, width, height, draw);
            return entry.surface;
        }
        if (!noteIfNew)
            return nullptr;
        forgetOne();
        entries_.push_back(
            Entry{rep, cairo_device_reference(device), image.sourceRect(), width, height, pieces, nullptr, clock_});
        return nullptr;
    }

private:
    struct Entry {
        std::weak_ptr<const mac::ImageRep> rep;
        cairo_device_t* device = nullptr;
        mac::Rect source;
        int width = 0;
        int height = 0;
        std::vector<Piece> pieces;
        cairo_surface_t* surface = nullptr;
        std::uint64_t used = 0;
    };
    static constexpr std::size_t kMostEntries = 32;

    template <typename Draw> static cairo_surface_t* make(cairo_surface_t* target, int width, int height, Draw& draw) {
        cairo_surface_t* picture = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR_ALPHA, width, height);
        if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(picture);
            return nullptr;
        }
        cairo_t* cr = cairo_create(picture);
        draw(cr);
        cairo_destroy(cr);
        return picture;
    }
    static void release(Entry& entry) {
        if (entry.surface)
            cairo_surface_destroy(entry.surface);
        cairo_device_destroy(entry.device);
    }
    // Room for one more: the pictures of images that are gone first, then the one used longest ago.
    void forgetOne() {
        for (auto entry = entries_.begin(); entry != entries_.end();) {
            if (!entry->rep.expired()) {
                ++entry;
                continue;
            }
            release(*entry);
            entry = entries_.erase(entry);
        }
        if (entries_.size() < kMostEntries)
            return;
        const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                             [](const Entry& a, const Entry& b) { return a.used < b.used; });
        release(*oldest);
        entries_.erase(oldest);
    }

    std::vector<Entry> entries_;
    std::uint64_t clock_ = 0;
};

KeptPieces& keptPieces() {
    // As the server copies: the main thread only, never destroyed.
    static KeptPieces* pieces = new KeptPieces;
    return *pieces;
}

// Whether a picture made of the pieces at the origin holds exactly the pixels they draw: each piece keeps its
// pixels or stretches a single row or column (so no sample falls between two source pixels), and every rect is
// on whole pixels.
bool piecesKeepTheirPixels(const std::vector<mac::GraphicsContext::ImagePiece>& pieces) {
    const auto whole = [](mac::Rect rect) {
        return rect.minX() == std::floor(rect.minX()) && rect.minY() == std::floor(rect.minY()) &&
               rect.size.width == std::floor(rect.size.width) && rect.size.height == std::floor(rect.size.height);
    };
    return std::all_of(pieces.begin(), pieces.end(), [&](const mac::GraphicsContext::ImagePiece& piece) {
        if (piece.destination.isEmpty())
            return true;
        const mac::Size from = piece.source.size, to = piece.destination.size;
        return whole(piece.source) && whole(piece.destination) && (from.width == to.width || from.width == 1) &&
               (from.height == to.height || from.height == 1);
    });
}

} // namespace

void CairoGraphicsContext::drawImage(const mac::Image& image, mac::Rect rect, float fraction) {
    // Only pictures with pixels draw; others (a header read alone, or never loaded) draw nothing.
    const mac::Rect source = image.sourceRect();
    if (source.isEmpty() || rect.isEmpty() || fraction <= 0.0f)
        return;
    // A picture outside the part being drawn changes no pixel: the pieces of a stretched picture away from a
    // small change (a progress step) are not composited at all.
    if (const std::optional<mac::Rect> clip = clipBounds(); clip && clip->intersection(rect).isEmpty())
        return;
    const mac::ImageRep* rep = image.rep().get();
    cairo_surface_t* whole = serverCopies().copyFor(image.rep(), cairo_get_group_target(cr_));
    if (whole)
        cairo_surface_reference(whole);
    else
        whole = surfaceOf(rep);
    if (!whole)
        return;
    const bool all = source.minX() == 0 && source.minY() == 0 && source.size.width == rep->pixelsWide() &&
                     source.size.height == rep->pixelsHigh();
    cairo_surface_t* part = all ? cairo_surface_reference(whole)
                                : cairo_surface_create_for_rectangle(whole, source.minX(), source.minY(),
                                                                     source.size.width, source.size.height);
    cairo_surface_destroy(whole);
    cairo_save(cr_);
    cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.size.width, rect.size.height);
    cairo_clip(cr_);
    // The picture's first row goes to the top of the rect.
    cairo_translate(cr_, rect.minX(), rect.maxY());
    cairo_scale(cr_, rect.size.width / source.size.width, -rect.size.height / source.size.height);
    cairo_set_source_surface(cr_, part, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr_);
    // Edge pixels are repeated outwards, so a scaled picture (or a part of one) does not fade at its border.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // Without anti-aliasing every pixel shows one source pixel, unblended with its neighbours.
    cairo_pattern_set_filter(pattern, state_.antialias ? filterFor(image.interpolation()) : CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(cr_, std::min(1.0f, fraction));
    cairo_restore(cr_);
    cairo_surface_destroy(part);
}

void CairoGraphicsContext::drawImagePieces(const mac::Image& image, const std::vector<ImagePiece>& pieces,
                                           mac::Size area, float fraction) {
    const int width = static_cast<int>(area.width), height = static_cast<int>(area.height);
    // The views' coordinates moved by whole pixels only: the kept picture lands where the pieces would.
    cairo_matrix_t matrix;
    cairo_get_matrix(cr_, &matrix);
    const bool onPixels = matrix.xx == 1 && matrix.yx == 0 && matrix.xy == 0 && matrix.yy == -1 &&
                          matrix.x0 == std::floor(matrix.x0) && matrix.y0 == std::floor(matrix.y0);
    if (width <= 0 || height <= 0 || width != area.width || height != area.height || !onPixels || fraction <= 0.0f ||
        !piecesKeepTheirPixels(pieces))
        return GraphicsContext::drawImagePieces(image, pieces, area, fraction);
    if (const std::optional<mac::Rect> clip = clipBounds();
        clip && clip->intersection(mac::Rect::make(0, 0, area.width, area.height)).isEmpty())
        return;
    cairo_surface_t* target = cairo_get_group_target(cr_);
    const bool antialias = state_.antialias;
    const auto keptFor = [&](const std::vector<ImagePiece>& drawn, mac::Size size, bool noteIfNew) {
        return keptPieces().pictureFor(image, drawn, static_cast<int>(size.width), height, target, noteIfNew,
                                       [&](cairo_t* cr) {
                                           CairoGraphicsContext pictureContext(cr, height);
                                           pictureContext.setShouldAntialias(antialias);
                                           pictureContext.GraphicsContext::drawImagePieces(image, drawn, size, 1.0f);
                                       });
    };
    if (cairo_surface_t* picture = keptFor(pieces, area, false)) {
        paintKept(picture, height, {0, width, 0, width}, fraction);
        return;
    }
    // A nine-grid at a width not seen before (a growing fill): its narrowest drawing, with the one middle column
    // repeated across the middle, shows the same pixels. A width drawn that way is not noted: a fill would leave
    // one entry behind at every step.
    const int middle = static_cast<int>(image.size().width) / 2;
    const mac::Size narrowest{static_cast<float>(2 * middle + 1), area.height};
    if (width > narrowest.width && pieces == ImagePiece::nineGrid(image.size(), area)) {
        if (cairo_surface_t* picture = keptFor(ImagePiece::nineGrid(image.size(), narrowest), narrowest, true)) {
            paintKept(picture, height, {0, middle, 0, middle}, fraction);
            paintKept(picture, height, {middle, 1, middle, width - 2 * middle}, fraction);
            paintKept(picture, height, {middle + 1, middle, width - middle, middle}, fraction);
            return;
        }
    }
    keptFor(pieces, area, true);
    GraphicsContext::drawImagePieces(image, pieces, area, fraction);
}

void CairoGraphicsContext::paintKept(cairo_surface_t* picture, int height, KeptColumns columns, float fraction) {
    if (columns.fromWidth <= 0 || columns.toWidth <= 0)
        return;
    // Drawn from a part of its own, so no sample of a stretched column falls on its neighbours.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(picture, columns.from, 0, columns.fromWidth, height);
    cairo_save(cr_);
    cairo_rectangle(cr_, columns.to, 0, columns.toWidth, height);
    cairo_clip(cr_);
    // The picture's first row at the top, as the pieces were drawn into it.
    cairo_translate(cr_, columns.to, height);
    cairo_scale(cr_, static_cast<double>(columns.toWidth) / columns.fromWidth, -1);
    cairo_set_source_surface(cr_, part, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(cr_, std::min(1.0f, fraction));
    cairo_restore(cr_);
    cairo_surface_destroy(part);
}

void CairoGraphicsContext::drawFocusRing(const mac::BezierPath& path) {
    // A stroke twice the ring's width along the path, of which only the half outside the path is kept: the ring
    // stands round the view and leaves what the view shows alone.
    cairo_save(cr_);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
    appendPath(path);
    cairo_rectangle(cr_, x1, y1, x2 - x1, y2 - y1);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr_);
    appendPath(path);
    const mac::Color ring = mac::Color::keyboardFocusIndicatorColor();
    cairo_set_source_rgba(cr_, ring.redComponent(), ring.greenComponent(), ring.blueComponent(), 0.85);
    cairo_set_line_width(cr_, 2.0 * mac::kFocusRingWidth);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

} // namespace macgtk
