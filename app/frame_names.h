// Names of numbered frame files: a folder, or a name with one number
// field such as shot%04d.png.
#pragma once

#include <string>

struct frame_names {
    std::string prefix;  // text before the number, % already unescaped
    int digits;          // the number is zero-padded to this many digits
    std::string suffix;  // text after the number, ending in .png
};

// Reads a capture path that is no video: an existing folder or one that
// ends in "/" (frames frame0000.png, frame0001.png, ... in it), or a name
// with exactly one %d or %0Nd (N up to 9) and any %% for a percent sign
// (".png" is added unless the name ends in it).  Returns 0 with the
// reason in *error, worded to follow the option "--record", for any other
// % or a name without a number.
int parse_frame_names(const std::string &path, frame_names *names, std::string *error);

// The file name of frame number n.
std::string frame_file_name(const frame_names *names, long n);
