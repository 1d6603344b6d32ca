// Draws every picture the controls and the wizard's pages use, with cairo, into the folder named on the command
// line: the control strips and grids (sizes as the controls cut them; faces of odd size, so nine-slicing keeps
// their corners exactly), the link icons (the arrow also mirrored, for right-to-left pages) and the pages' pictures
// of the equipment. The build runs it; running it again gives the same bytes (no text, no time in the files). Rows
// are written unfiltered: a program decodes each picture the first time a page shows it, and undoing the row
// filters was half of that cost, for files of a few KB.
//
// draw-pictures FOLDER   exit status 0, or 1 with a message when a picture cannot be written.

#include <cairo.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgb {
    double r, g, b;
};

constexpr Rgb kNavy{0.16, 0.27, 0.45}, kBlue{0.25, 0.47, 0.80}, kSky{0.62, 0.78, 0.95}, kPale{0.93, 0.95, 0.98};
constexpr Rgb kGrey{0.55, 0.57, 0.60}, kLight{0.82, 0.84, 0.87}, kDark{0.22, 0.23, 0.26}, kWhite{1, 1, 1};
constexpr Rgb kGreen{0.20, 0.65, 0.30}, kAmber{0.95, 0.65, 0.10}, kYellow{0.98, 0.85, 0.25}, kRed{0.80, 0.20, 0.20};

void set(cairo_t* cr, Rgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void verticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
}

// A rounded face with a gradient and an outline in the cell (x, 0, w, h).
void face(cairo_t* cr, double x, double w, double h, Rgb top, Rgb bottom, Rgb line, double lineWidth = 1.0) {
    roundedRect(cr, x + 0.5, 0.5, w - 1, h - 1, 4);
    verticalGradient(cr, 0, h, top, bottom);
    cairo_fill_preserve(cr);
    set(cr, line);
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke(cr);
}

// Button: five faces of 21 x 23 (normal, hover, pushed, disabled, default).
void button(cairo_t* cr) {
    const double w = 21, h = 23;
    face(cr, 0 * w, w, h, kWhite, kLight, kGrey);
    face(cr, 1 * w, w, h, kWhite, kSky, kBlue);
    face(cr, 2 * w, w, h, kSky, kBlue, kNavy);
    face(cr, 3 * w, w, h, kPale, kPale, kLight);
    face(cr, 4 * w, w, h, kSky, kBlue, kNavy, 2.0);
}

// The mark of a check box or radio button in one 18 x 18 frame.
void markFrame(cairo_t* cr, double x, bool radio, bool on, bool disabled, bool pressed) {
    const Rgb line = disabled ? kLight : (pressed ? kNavy : kGrey);
    const Rgb ink = disabled ? kGrey : kNavy;
    if (radio)
        cairo_arc(cr, x + 9, 9, 7.5, 0, 2 * M_PI);
    else
        roundedRect(cr, x + 1.5, 1.5, 15, 15, 3);
    verticalGradient(cr, 0, 18, kWhite, pressed ? kSky : (disabled ? kPale : kLight));
    cairo_fill_preserve(cr);
    set(cr, line);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (!on)
        return;
    set(cr, ink);
    if (radio) {
        cairo_arc(cr, x + 9, 9, 3.5, 0, 2 * M_PI);
        cairo_fill(cr);
        return;
    }
    cairo_set_line_width(cr, 2.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x + 4.5, 9.5);
    cairo_line_to(cr, x + 7.5, 12.5);
    cairo_line_to(cr, x + 13.5, 5);
    cairo_stroke(cr);
}

// Check box and radio strips: eight 18 x 18 frames: off, on, off pressed, on pressed, off hover, on hover, off
// disabled, on disabled.
void markStrip(cairo_t* cr, bool radio) {
    for (int i = 0; i < 8; ++i)
        markFrame(cr, i * 18, radio, i % 2 == 1, i >= 6, i == 2 || i == 3);
}

// Drop-down: a 25 x 21 nine-grid frame (its arrow is drawn by the control, so stretching never distorts it).
void dropDown(cairo_t* cr) {
    face(cr, 0, 25, 21, kWhite, kLight, kGrey);
}

// Progress bar: two 21 x 13 halves side by side, the empty track and the fill.
void progressBar(cairo_t* cr) {
    roundedRect(cr, 0.5, 0.5, 20, 12, 4);
    verticalGradient(cr, 0, 13, kLight, kPale);
    cairo_fill_preserve(cr);
    set(cr, kGrey);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    roundedRect(cr, 21.5, 0.5, 20, 12, 4);
    verticalGradient(cr, 0, 13, kSky, kBlue);
    cairo_fill_preserve(cr);
    set(cr, kNavy);
    cairo_stroke(cr);
}

// Link arrow: four 16 x 16 states (normal, hover, pushed, disabled); the help icon: one 16 x 16 circle.
void linkArrow(cairo_t* cr) {
    const Rgb inks[] = {kBlue, kSky, kNavy, kLight};
    for (int i = 0; i < 4; ++i) {
        const double x = i * 16;
        set(cr, inks[i]);
        cairo_arc(cr, x + 8, 8, 7, 0, 2 * M_PI);
        cairo_fill(cr);
        set(cr, kWhite);
        cairo_move_to(cr, x + 6, 4);
        cairo_line_to(cr, x + 11, 8);
        cairo_line_to(cr, x + 6, 12);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

// A strip of `states` pictures drawn by `draw`, each mirrored left to right within its own cell, pixel for pixel:
// the picture that points the other way, for a right-to-left layout.
void mirroredStates(cairo_t* cr, const std::function<void(cairo_t*)>& draw, int width, int height, int states) {
    cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* original = cairo_create(strip);
    draw(original);
    cairo_destroy(original);
    const int cell = width / states;
    for (int i = 0; i < states; ++i) {
        cairo_save(cr);
        cairo_rectangle(cr, i * cell, 0, cell, height);
        cairo_clip(cr);
        // x becomes (2i + 1) * cell - x: the cell's own mirror image.
        cairo_translate(cr, (2 * i + 1) * cell, 0);
        cairo_scale(cr, -1, 1);
        cairo_set_source_surface(cr, strip, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(strip);
}

void linkHelp(cairo_t* cr) {
    set(cr, kBlue);
    cairo_arc(cr, 8, 8, 7, 0, 2 * M_PI);
    cairo_fill(cr);
    set(cr, kWhite);
    cairo_set_line_width(cr, 2);
    cairo_arc(cr, 8, 6, 2.5, M_PI, 2.2 * M_PI);
    cairo_line_to(cr, 8, 10);
    cairo_stroke(cr);
    cairo_arc(cr, 8, 12.5, 1.2, 0, 2 * M_PI);
    cairo_fill(cr);
}

// A box of equipment: body with a shadowed base.
void body(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom) {
    roundedRect(cr, x, y, w, h, 8);
    verticalGradient(cr, y, y + h, top, bottom);
    cairo_fill_preserve(cr);
    set(cr, kDark);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void lamp(cairo_t* cr, double x, double y, Rgb c) {
    set(cr, c);
    cairo_arc(cr, x, y, 3, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Router, front (240 x 80): body, antennas and the row of lamps.
void routerFront(cairo_t* cr) {
    set(cr, kDark);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (double x : {40.0, 200.0}) {
        cairo_move_to(cr, x, 36);
        cairo_line_to(cr, x, 6);
        cairo_stroke(cr);
    }
    body(cr, 10, 34, 220, 40, kLight, kGrey);
    const Rgb lamps[] = {kGreen, kGreen, kAmber, kGreen, kGreen, kGreen, kGreen};
    for (int i = 0; i < 7; ++i)
        lamp(cr, 60 + i * 20, 54, lamps[i]);
}

// An Ethernet port at (x, y), 20 x 16, in the colour of its kind.
void port(cairo_t* cr, double x, double y, Rgb frame) {
    set(cr, frame);
    cairo_rectangle(cr, x, y, 20, 16);
    cairo_fill(cr);
    set(cr, kDark);
    cairo_rectangle(cr, x + 3, y + 3, 14, 10);
    cairo_fill(cr);
    set(cr, kAmber);
    for (int i = 0; i < 4; ++i)
        cairo_rectangle(cr, x + 5 + i * 3, y + 4, 1.5, 3);
    cairo_fill(cr);
}

// Router, back (240 x 90): power socket, Internet port (yellow), four computer ports (blue), reset.
void routerBack(cairo_t* cr) {
    body(cr, 10, 20, 220, 60, kLight, kGrey);
    set(cr, kDark);
    cairo_arc(cr, 36, 50, 8, 0, 2 * M_PI);
    cairo_fill(cr);
    set(cr, kLight);
    cairo_arc(cr, 36, 50, 2.5, 0, 2 * M_PI);
    cairo_fill(cr);
    port(cr, 62, 42, kYellow);
    for (int i = 0; i < 4; ++i)
        port(cr, 100 + i * 26, 42, kBlue);
    set(cr, kRed);
    cairo_arc(cr, 214, 50, 3, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Modem (120 x 100): an upright box with lamps and its line port.
void modem(cairo_t* cr) {
    body(cr, 30, 6, 60, 88, kPale, kLight);
    const Rgb lamps[] = {kGreen, kGreen, kAmber, kGreen};
    for (int i = 0; i < 4; ++i)
        lamp(cr, 60, 22 + i * 14, lamps[i]);
    port(cr, 50, 72, kYellow);
}

// Computer (140 x 120): screen on a stand, and a keyboard.
void computer(cairo_t* cr) {
    roundedRect(cr, 14, 6, 112, 76, 6);
    set(cr, kDark);
    cairo_fill(cr);
    cairo_rectangle(cr, 20, 12, 100, 62);
    verticalGradient(cr, 12, 74, kSky, kBlue);
    cairo_fill(cr);
    set(cr, kGrey);
    cairo_rectangle(cr, 62, 82, 16, 14);
    cairo_fill(cr);
    roundedRect(cr, 40, 94, 60, 6, 2);
    cairo_fill(cr);
    roundedRect(cr, 20, 104, 100, 12, 3);
    set(cr, kLight);
    cairo_fill_preserve(cr);
    set(cr, kGrey);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Wi-Fi (64 x 64): a dot and three arcs.
void wifi(cairo_t* cr) {
    set(cr, kBlue);
    cairo_arc(cr, 32, 52, 5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (double r : {14.0, 26.0, 38.0}) {
        cairo_arc(cr, 32, 52, r, -3 * M_PI / 4, -M_PI / 4);
        cairo_stroke(cr);
    }
}

// A cable with a plug at each end (160 x 40) in the plug's colour.
void cable(cairo_t* cr, Rgb plug) {
    set(cr, kDark);
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, 26, 20);
    cairo_curve_to(cr, 60, 2, 100, 38, 134, 20);
    cairo_stroke(cr);
    for (double x : {6.0, 134.0}) {
        roundedRect(cr, x, 12, 20, 16, 3);
        set(cr, plug);
        cairo_fill_preserve(cr);
        set(cr, kDark);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

// DSL line (180 x 60): a wall socket, the line and a filter.
void dslLine(cairo_t* cr) {
    body(cr, 6, 10, 40, 40, kWhite, kLight);
    set(cr, kDark);
    cairo_rectangle(cr, 18, 24, 16, 12);
    cairo_fill(cr);
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, 46, 30);
    cairo_line_to(cr, 120, 30);
    cairo_stroke(cr);
    body(cr, 120, 18, 36, 24, kPale, kLight);
    set(cr, kDark);
    cairo_move_to(cr, 156, 30);
    cairo_line_to(cr, 176, 30);
    cairo_stroke(cr);
}

// Sheet background, nine-sliced: a white panel with a soft shadow and a blue top rule, of odd size so the
// middle row and column (the stretched ones) are one pixel of plain panel.
void popupPanel(cairo_t* cr) {
    const double w = 61, h = 61, inset = 6;
    for (int i = 0; i < 6; ++i) {
        roundedRect(cr, inset - 5 + i, inset - 3 + i, w - 2 * (inset - 5 + i), h - 2 * (inset - 5 + i) + 2, 10);
        set(cr, kDark, 0.035);
        cairo_fill(cr);
    }
    roundedRect(cr, inset + 0.5, inset + 0.5, w - 2 * inset - 1, h - 2 * inset - 1, 7);
    verticalGradient(cr, inset, h - inset, kWhite, kPale);
    cairo_fill_preserve(cr);
    set(cr, kGrey);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_rectangle(cr, inset + 7, inset + 3, w - 2 * inset - 14, 2);
    set(cr, kBlue);
    cairo_fill(cr);
}

// Power adapter (140 x 60): a wall plug, its lead and the barrel plug that goes into the router.
void powerAdapter(cairo_t* cr) {
    body(cr, 6, 10, 44, 40, kWhite, kLight);
    set(cr, kDark);
    for (double y : {22.0, 34.0}) {
        cairo_rectangle(cr, 0, y, 8, 4);
        cairo_fill(cr);
    }
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, 50, 30);
    cairo_curve_to(cr, 80, 10, 90, 50, 112, 30);
    cairo_stroke(cr);
    roundedRect(cr, 112, 24, 20, 12, 3);
    set(cr, kGrey);
    cairo_fill(cr);
    set(cr, kGreen);
    cairo_arc(cr, 28, 30, 3, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Update (80 x 80): a package with an arrow pointing down into it.
void updatePackage(cairo_t* cr) {
    body(cr, 12, 40, 56, 34, kPale, kSky);
    set(cr, kNavy);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, 12, 52);
    cairo_line_to(cr, 68, 52);
    cairo_stroke(cr);
    set(cr, kGreen);
    cairo_rectangle(cr, 34, 4, 12, 26);
    cairo_fill(cr);
    cairo_move_to(cr, 24, 28);
    cairo_line_to(cr, 56, 28);
    cairo_line_to(cr, 40, 46);
    cairo_close_path(cr);
    cairo_fill(cr);
}

struct Picture {
    const char* name;
    int width, height;
    std::function<void(cairo_t*)> draw;
};

const std::vector<Picture>& pictures() {
    static const std::vector<Picture> all = {
        {"button.png", 105, 23, button},
        {"checkbox.png", 144, 18, [](cairo_t* cr) { markStrip(cr, false); }},
        {"radiobutton.png", 144, 18, [](cairo_t* cr) { markStrip(cr, true); }},
        {"dropdown.png", 25, 21, dropDown},
        {"progressbar.png", 42, 13, progressBar},
        {"link-arrow.png", 64, 16, linkArrow},
        {"link-arrow-rtl.png", 64, 16, [](cairo_t* cr) { mirroredStates(cr, linkArrow, 64, 16, 4); }},
        {"link-help.png", 16, 16, linkHelp},
        {"router-front.png", 240, 80, routerFront},
        {"router-back.png", 240, 90, routerBack},
        {"modem.png", 120, 100, modem},
        {"computer.png", 140, 120, computer},
        {"wifi.png", 64, 64, wifi},
        {"cable-ethernet.png", 160, 40, [](cairo_t* cr) { cable(cr, kBlue); }},
        {"cable-internet.png", 160, 40, [](cairo_t* cr) { cable(cr, kYellow); }},
        {"cable-phone.png", 160, 40, [](cairo_t* cr) { cable(cr, kLight); }},
        {"dsl-line.png", 180, 60, dslLine},
        {"popup_mac.png", 61, 61, popupPanel},
        {"power-adapter.png", 140, 60, powerAdapter},
        {"update.png", 80, 80, updatePackage},
    };
    return all;
}

// The surface as an 8-bit RGBA PNG, its colours taken back out of the premultiplied pixels the way cairo's own
// writer does, every row unfiltered. False when the file cannot be written.
bool writePng(cairo_surface_t* surface, const std::string& path) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> rows(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        unsigned char* out = rows.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            const std::uint32_t pixel = in[x];
            const unsigned alpha = pixel >> 24;
            const auto channel = [&](int shift) {
                const unsigned value = (pixel >> shift) & 0xff;
                return static_cast<unsigned char>(alpha ? (value * 255 + alpha / 2) / alpha : 0);
            };
            out[0] = channel(16);
            out[1] = channel(8);
            out[2] = channel(0);
            out[3] = static_cast<unsigned char>(alpha);
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Set only once every call has passed (libpng jumps back to the setjmp on an error).
    volatile bool written = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, rows.data() + static_cast<std::size_t>(y) * width * 4);
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw-pictures FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    int status = 0;
    for (const Picture& picture : pictures()) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
        cairo_t* cr = cairo_create(surface);
        picture.draw(cr);
        cairo_destroy(cr);
        const std::string path = folder + "/" + picture.name;
        if (!writePng(surface, path)) {
            std::fprintf(stderr, "draw-pictures: %s could not be written\n", path.c_str());
            status = 1;
        }
        cairo_surface_destroy(surface);
    }
    cairo_debug_reset_static_data();
    return status;
}
