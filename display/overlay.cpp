// The overlay's drawing: boxes and bitmap text in window pixels, with the
// frame's GL state left as it was found.

#include "display/overlay.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/overlay_font.h"
#include "display/window.h"

// Text is drawn at twice the font's size on windows at least this wide, so
// that it stays readable on large screens.
static const int large_text_width = 1280;

static int text_scale() { return screen_width >= large_text_width ? 2 : 1; }

// Switches to a window-pixel projection with untextured, alpha-blended
// drawing; end_pixel_drawing returns to the frame's state.
static void begin_pixel_drawing()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, screen_width, screen_height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

static void end_pixel_drawing()
{
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glColor3f(1, 1, 1);
}

static void fill_box(int x, int y, int w, int h)
{
    glBegin(GL_QUADS);
    glVertex2i(x, y);
    glVertex2i(x, y + h);
    glVertex2i(x + w, y + h);
    glVertex2i(x + w, y);
    glEnd();
}

// A line of text to draw: count characters from start.
struct text_line {
    const char *start;
    int count;
};
// The most lines one box of text holds.
constexpr int max_text_lines = 40;
static_assert(max_error_lines <= max_text_lines, "an error box fits a box of text");

// The pixels of a box of text, RGBA, bottom row first, as glDrawPixels
// takes them.  Kept from frame to frame and grown only for a larger box, so
// that steady frames allocate nothing.
static std::vector<uint8_t> text_pixels;

// Draws lines of text with the top-left corner of the first at (x, y) in
// the colour rgba: the glyphs are set into text_pixels (the rest left
// transparent) and drawn with one glDrawPixels, scaled by scale and
// blended, instead of a quad for every lit run of every glyph row.
// Characters outside printable ASCII show as '?'.
static void draw_text_lines(const text_line *lines, int line_count, int x, int y, int scale,
                            const uint8_t rgba[4])
{
    int columns = 0;
    for (int k = 0; k < line_count; k++) {
        if (lines[k].count > columns) columns = lines[k].count;
    }
    int width = columns * overlay_font_width, height = line_count * overlay_font_height;
    if (width == 0 || height == 0) return;
    size_t bytes = size_t(width) * height * 4;
    if (text_pixels.size() < bytes) text_pixels.resize(bytes);
    std::memset(text_pixels.data(), 0, bytes);
    for (int k = 0; k < line_count; k++) {
        for (int i = 0; i < lines[k].count; i++) {
            int c = static_cast<unsigned char>(lines[k].start[i]);
            if (c < overlay_font_first || c >= overlay_font_first + overlay_font_glyphs) c = '?';
            const uint8_t *glyph = overlay_font[c - overlay_font_first];
            for (int row = 0; row < overlay_font_height; row++) {
                int bits = glyph[row];
                if (!bits) continue;
                int from_bottom = height - 1 - (k * overlay_font_height + row);
                uint8_t *pixel =
                    text_pixels.data() + 4 * (size_t(from_bottom) * width + i * overlay_font_width);
                for (int col = 0; col < overlay_font_width; col++, pixel += 4) {
                    if (bits & (0x20 >> col)) std::memcpy(pixel, rgba, 4);
                }
            }
        }
    }
    // The raster position is set inside the window, where it is always
    // valid, and moved from there to the box's bottom-left corner in
    // window coordinates (y up).
    glRasterPos2f(0.5f, screen_height - 0.5f);
    glBitmap(0, 0, 0, 0, static_cast<float>(x),
             static_cast<float>(screen_height - (y + height * scale)), nullptr);
    glPixelZoom(static_cast<float>(scale), static_cast<float>(scale));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, text_pixels.data());
    glPixelZoom(1, 1);
}

// Splits text into lines at '\n' and, past columns characters, at the
// last space (or anywhere, for a longer word).  Calls line(start, count)
// for the first max_lines of them and returns how many it gave.  It reads
// at most columns + 1 bytes a line, never to the end of a long text, so a
// message of megabytes costs no more than the lines shown.
template <typename F>
static int wrap_lines(const char *text, int columns, int max_lines, F line)
{
    int found = 0;
    const char *p = text;
    while (*p && found < max_lines) {
        size_t length = strnlen(p, size_t(columns) + 1);
        const char *end = static_cast<const char *>(std::memchr(p, '\n', length));
        int take, skip = 0;
        if (end) {
            take = static_cast<int>(end - p);
            skip = 1;
        } else if (length <= size_t(columns)) {
            take = static_cast<int>(length);
        } else {
            take = columns;
            for (int k = columns; k > columns / 2; k--) {
                if (p[k] == ' ') {
                    take = k;
                    skip = 1;
                    break;
                }
            }
        }
        line(p, take);
        found++;
        p += take + skip;
    }
    return found;
}

// Splits text as wrap_lines does into lines (at most max_text_lines);
// returns how many.
static int gather_lines(const char *text, int columns, int max_lines, text_line *lines)
{
    int count = 0;
    wrap_lines(text, columns, max_lines, [&](const char *start, int length) {
        lines[count++] = text_line{start, length};
    });
    return count;
}

void draw_overlay_figures(const char *text)
{
    int scale = text_scale();
    text_line lines[max_text_lines];
    int rows = gather_lines(text, 200, max_text_lines, lines);
    int columns = 0;
    for (int k = 0; k < rows; k++) {
        if (lines[k].count > columns) columns = lines[k].count;
    }
    int width = columns * overlay_font_width * scale;
    int margin = 4 * scale, line_height = overlay_font_height * scale;
    begin_pixel_drawing();
    glColor4f(0, 0, 0, 0.6f);
    fill_box(0, 0, width + 2 * margin, rows * line_height + 2 * margin);
    static const uint8_t grey[4] = {230, 230, 230, 255};
    draw_text_lines(lines, rows, margin, margin, scale, grey);
    end_pixel_drawing();
}

void draw_overlay_error(const char *text)
{
    int scale = text_scale();
    int margin = 4 * scale, line_height = overlay_font_height * scale;
    int columns = (screen_width - 2 * margin) / (overlay_font_width * scale);
    if (columns < 10) columns = 10;
    text_line lines[max_text_lines];
    int rows = gather_lines(text, columns, max_error_lines, lines);
    int height = rows * line_height + 2 * margin;
    begin_pixel_drawing();
    glColor4f(0.35f, 0, 0, 0.8f);
    fill_box(0, screen_height - height, screen_width, height);
    static const uint8_t amber[4] = {255, 217, 77, 255};
    draw_text_lines(lines, rows, margin, screen_height - height + margin, scale, amber);
    end_pixel_drawing();
}

int overlay_figures_text(char *text, size_t size, const overlay_figures *f)
{
    char fps[16] = "--";
    if (f->fps >= 0) std::snprintf(fps, sizeof fps, "%d", f->fps);
    char traced[64];
    if (f->every_pixel) {
        std::snprintf(traced, sizeof traced, "every pixel traced: %d rays", f->traced);
    } else {
        const double points = double(f->grid_width + 1) * double(f->grid_height + 1);
        std::snprintf(traced, sizeof traced, "grid %d x %d  traced %.1f%%  quads %d", f->grid_width,
                      f->grid_height, 100.0 * f->traced / points, f->quads);
    }
    return std::snprintf(text, size,
                         "%s fps%s  %s\n"
                         "script %.1f ms  trace %.1f ms  GL %.1f ms  threads %d  fill %s",
                         fps, f->state, traced, f->script_ms, f->trace_ms, f->draw_ms, f->threads,
                         f->fill);
}
