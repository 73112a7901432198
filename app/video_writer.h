// Writing captured frames as a video file through FFmpeg's libraries.
#pragma once

#include <cstdint>
#include <string>

struct video_writer;

// True when the path ends in one of the video containers: .mp4, .mkv,
// .webm (any case).
int is_video_path(const char *path);

// Opens path for a video of width x height pixels at fps frames a second
// (fps > 0; fractional rates such as 29.97 are kept as a fraction).  The
// codec is the best of the build's encoders for the container: H.264
// (libx264) for .mp4 and .mkv, else MPEG-4 part 2; VP9 for .webm, else
// VP8.  Odd sizes lose their last column or row, which 4:2:0 video cannot
// hold.  Sets *codec to the encoder's description.  Returns null with the
// reason in *error; nothing is left open then.
video_writer *open_video(const char *path, int width, int height, double fps, std::string *codec,
                         std::string *error);

// Encodes one frame of top-first RGB rows, width x height; a frame of
// another size than the video is scaled to it.  Returns 0 with the reason
// in *error.
int write_video_frame(video_writer *video, const uint8_t *rgb, int width, int height,
                      std::string *error);

// Flushes the encoder, finishes the file and frees the writer.  Returns 0
// with the reason in *error when the file could not be finished.
int close_video(video_writer *video, std::string *error);
