/*
 * Runs ffprobe on a video through a shell pipe and returns all it prints, errors included, as one
 * string.
 */
#include "tests/support/video_probe.h"

#include <cstdio>

std::string probe_video(const std::string &path)
{
    std::string command =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,nb_read_frames,r_frame_rate -of compact=p=0 '" +
        path + "' 2>&1";
    std::string text;
    FILE *p = popen(command.c_str(), "r");
    // Empty when the shell cannot be started.
    if (!p) return text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) text += buf;
    pclose(p);
    return text;
}
