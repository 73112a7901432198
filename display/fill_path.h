// Who fills the picture: the GL, from the vertex batches, or the walk
// threads, into a pixel array the GL shows as one picture.
#pragma once

enum fill_path { fill_unset, fill_gl, fill_cpu };

// The path the frame being drawn takes (fill_for_frame).
extern fill_path frame_fill;
// The path chosen at start-up, once the GL context exists
// (choose_fill_path): a frame takes it unless a script asked otherwise.
extern fill_path start_fill;

// Set when every frame is traced pixel by pixel (--every-pixel): the walk
// threads then fill every frame's picture, whatever path was asked for.
extern int every_pixel_fill;

// Whether a GL renderer string names a software renderer (llvmpipe,
// softpipe, swrast), where the GL's cost follows the number of quads.
int software_renderer(const char *renderer);
// The path to take: the one asked for, or else the walk threads' fill on
// a software renderer and the GL's on hardware (and when the renderer is
// not known).
fill_path choose_fill_path(fill_path asked, const char *renderer);
// The path the next frame takes: the threads' with every pixel traced,
// else the one a script asked for (rayctl -fill, a fill_path or
// fill_unset), or else the start-up choice.
fill_path fill_for_frame(int asked);
// "gl" or "cpu"; fill_unset reads "gl".
const char *fill_path_name(fill_path path);
// The path a word names ("gl", "cpu"), or fill_unset for any other.
fill_path fill_path_named(const char *word);
