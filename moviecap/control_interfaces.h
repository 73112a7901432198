// The interfaces of the movie control and the surface it draws into.
#pragma once

#include <cstdint>

#include "control_registry.h"

constexpr const char *movie_control_clsid = "{D27CDB6E-AE6D-11CF-96B8-444553540000}";
constexpr const char *movie_interface_iid = "{D27CDB6C-AE6D-11CF-96B8-444553540000}";
constexpr const char *view_interface_iid = "{3AF24292-0C96-11CE-A0CF-00AA00600AB8}";

// Playback. Every slot takes the control that handed out the interface and
// returns a status; after a failure error_text says what went wrong.
struct movie_interface {
	control *ctl;
	int (*put_movie)(control *ctl, const char *path);
	int (*put_menu)(control *ctl, bool show);
	int (*current_frame)(control *ctl, int32_t *frame);
	const char *(*error_text)(control *ctl);
};

// Pixel memory of 32-bit pixels, blue, green, red and an undefined fourth
// byte, in rows of width * 4 bytes with no gap; the first row in memory is
// the bottom row of the picture.
struct capture_surface {
	uint8_t *pixels;
	int32_t width, height;
};

// A rectangle on a surface in picture coordinates: top 0 is the top row,
// right and bottom are exclusive.
struct surface_rect {
	int32_t left, top, right, bottom;
};

// Drawing. draw scales the control's current picture to fill bounds.
struct view_interface {
	control *ctl;
	int (*draw)(control *ctl, const capture_surface *surface, const surface_rect *bounds);
};

extern const control_class movie_control_class;
