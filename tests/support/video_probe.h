// What the ffprobe program reads in a video, for capture checks.
#pragma once

#include <string>

// ffprobe's account of a video's first video stream, decoded in full:
// "codec_name=h264|r_frame_rate=30/1|nb_read_frames=12\n"; its error
// text when it cannot read the file.
std::string probe_video(const std::string &path);
