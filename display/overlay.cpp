// The overlay's drawing: boxes and bitmap text in window pixels, with the
// frame's GL state left as it was found.

#include "display/overlay.h"

#include <GL/gl.h>

#include <cstring>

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

// Draws count characters of text with its top-left corner at (x, y), each
// row of a glyph as runs of lit pixels.  Characters outside printable
// ASCII show as '?'.
static void draw_text_run(const char *text, int count, int x, int y, int scale)
{
    glBegin(GL_QUADS);
    for (int i = 0; i < count; i++) {
        int c = static_cast<unsigned char>(text[i]);
        if (c < overlay_font_first || c >= overlay_font_first + overlay_font_glyphs) c = '?';
        const uint8_t *glyph = overlay_font[c - overlay_font_first];
        int gx = x + i * overlay_font_width * scale;
        for (int row = 0; row < overlay_font_height; row++) {
            int bits = glyph[row];
            for (int col = 0; col < overlay_font_width;) {
                if (!(bits & (0x20 >> col))) {
                    col++;
                    continue;
                }
                int start = col;
                while (col < overlay_font_width && (bits & (0x20 >> col))) col++;
                int x0 = gx + start * scale, x1 = gx + col * scale;
                int y0 = y + row * scale, y1 = y0 + scale;
                glVertex2i(x0, y0);
                glVertex2i(x0, y1);
                glVertex2i(x1, y1);
                glVertex2i(x1, y0);
            }
        }
    }
    glEnd();
}

// Splits text into lines at '\n' and, past columns characters, at the
// last space (or anywhere, for a longer word).  Calls line(start, count)
// for at most max_lines of them; returns how many it found in all.
template <typename F>
static int wrap_lines(const char *text, int columns, int max_lines, F line)
{
    int found = 0;
    const char *p = text;
    while (*p) {
        const char *end = std::strchr(p, '\n');
        int length = end ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
        int take = length, skip = 0;
        if (length > columns) {
            take = columns;
            for (int k = columns; k > columns / 2; k--) {
                if (p[k] == ' ') {
                    take = k;
                    skip = 1;
                    break;
                }
            }
        } else {
            skip = end ? 1 : 0;
        }
        if (found < max_lines) line(p, take);
        found++;
        p += take + skip;
    }
    return found;
}

void draw_overlay_figures(const char *text)
{
    int scale = text_scale();
    int columns = 0, rows = 0, width = 0;
    wrap_lines(text, 200, 40, [&](const char *, int count) {
        rows++;
        if (count > columns) columns = count;
    });
    width = columns * overlay_font_width * scale;
    int margin = 4 * scale, line_height = overlay_font_height * scale;
    begin_pixel_drawing();
    glColor4f(0, 0, 0, 0.6f);
    fill_box(0, 0, width + 2 * margin, rows * line_height + 2 * margin);
    glColor4f(0.9f, 0.9f, 0.9f, 1);
    int y = margin;
    wrap_lines(text, 200, 40, [&](const char *start, int count) {
        draw_text_run(start, count, margin, y, scale);
        y += line_height;
    });
    end_pixel_drawing();
}

void draw_overlay_error(const char *text)
{
    int scale = text_scale();
    int margin = 4 * scale, line_height = overlay_font_height * scale;
    int columns = (screen_width - 2 * margin) / (overlay_font_width * scale);
    if (columns < 10) columns = 10;
    int lines = wrap_lines(text, columns, max_error_lines, [](const char *, int) {});
    if (lines > max_error_lines) lines = max_error_lines;
    int height = lines * line_height + 2 * margin;
    begin_pixel_drawing();
    glColor4f(0.35f, 0, 0, 0.8f);
    fill_box(0, screen_height - height, screen_width, height);
    glColor4f(1, 0.85f, 0.3f, 1);
    int y = screen_height - height + margin;
    wrap_lines(text, columns, max_error_lines, [&](const char *start, int count) {
        draw_text_run(start, count, margin, y, scale);
        y += line_height;
    });
    end_pixel_drawing();
}
