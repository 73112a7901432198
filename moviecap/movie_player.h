// The players behind the movie control, one per kind of movie, as rows
// of function slots. The control picks a player by the movie's content
// (movie_control.cpp) and drives it from its timer.
#pragma once

#include <cstdint>
#include <string>

#include "control_interfaces.h"

struct movie_player;

struct player_kind {
	const char *name;
	// Opens the movie at path and makes its first frame frame 0.
	// Returns null with *error set ("<what> "<path>": <reason>").
	movie_player *(*open)(const char *path, host_window *host, std::string *error);
	// One timer tick: the next frame, or frame 0 again after the last.
	// Returns false with *error set when playback cannot go on.
	bool (*advance)(movie_player *player, std::string *error);
	// The number of the frame shown; a new number means a new picture.
	int32_t (*frame)(movie_player *player);
	// Nanoseconds between two frames.
	int64_t (*frame_interval)(movie_player *player);
	// Draws the frame shown to fill bounds on surface. Returns false with
	// *error set when it cannot.
	bool (*draw)(movie_player *player, const capture_surface *surface, const surface_rect *bounds,
	             std::string *error);
	// Frees the player and all it holds.
	void (*close)(movie_player *player);
};

// Any movie FFmpeg can read: video files, SWF files with a video stream.
extern const player_kind video_player_kind;
// SWF files drawn by their tags.
extern const player_kind vector_player_kind;

// Frame intervals are kept between these bounds (nanoseconds): a faster
// timer would only drop ticks, a slower one would look like a hang.
constexpr int64_t min_frame_interval = 1000000;
constexpr int64_t max_frame_interval = 10000000000;

// What the control knows of a movie file before it picks a player.
enum movie_content { content_other, content_vector_swf };

// Looks at the regular file at path: content_vector_swf for a SWF file
// that holds no video stream and frees no characters (FFmpeg's bitmap
// movies replace their one bitmap so, frame by frame). A SWF file that cannot be
// read sets *swf_error, for when FFmpeg cannot play it either. Never
// opens a fifo or a device, which are left to FFmpeg.
movie_content sniff_movie(const char *path, std::string *swf_error);
