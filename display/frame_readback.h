// The drawn frame as plain pixels, for snapshots and captures.
#pragma once

#include <cstdint>
#include <vector>

// Reads the frame drawn since the last present, window-sized, into rgb:
// 3 bytes per pixel (red, green, blue), rows top first.  rgb is resized
// to fit, so a caller that keeps it allocates only when the window size
// changes.  Sets *width and *height.
void read_frame_rgb(std::vector<uint8_t> *rgb, int *width, int *height);

// Writes top-first RGB rows as an 8-bit PNG file.  compression is zlib's
// level, 0 (fastest) .. 9 (smallest), or -1 for its default.  Returns 0
// when the file cannot be written.
int write_png_rgb(const char *path, const uint8_t *rgb, int width, int height, int compression);
