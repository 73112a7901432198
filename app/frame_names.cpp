// Frame file names.  The user's pattern is read here, once, into plain
// text around one number; it never reaches a printf format.

#include "app/frame_names.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>

static int is_folder(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static int ends_with_png(const std::string &text)
{
    return text.size() >= 4 && strcasecmp(text.c_str() + text.size() - 4, ".png") == 0;
}

int parse_frame_names(const std::string &path, frame_names *names, std::string *error)
{
    if (path.empty()) {
        *error = "needs a folder, a name with %04d, or a .mp4, .mkv or .webm file";
        return 0;
    }
    // A trailing slash counts as a folder even if none exists yet: "shots/" gives
    // shots/frame0000.png, shots/frame0001.png and so on.
    if (path.back() == '/' || is_folder(path)) {
        names->prefix = path.back() == '/' ? path + "frame" : path + "/frame";
        names->digits = 4;
        names->suffix = ".png";
        return 1;
    }
    std::string before, after;
    int digits = -1;
    for (size_t i = 0; i < path.size(); i++) {
        // Text before the number field goes to before and text after it to after. digits stays -1
        // until a field has been seen.
        std::string &text = digits < 0 ? before : after;
        if (path[i] != '%') {
            text += path[i];
            continue;
        }
        if (i + 1 < path.size() && path[i + 1] == '%') {
            text += '%';
            i++;
            continue;
        }
        // %d or %0Nd with N of one digit.
        size_t j = i + 1;
        int width = 0;
        // j + 2 < size leaves room for a 'd' after the width. "%05d" gives width 5 and "%d" gives
        // width 0, which pads nothing. "%010d" is refused because only one width digit is read and
        // a '0' then stands where the 'd' must be.
        if (j + 2 < path.size() && path[j] == '0' && path[j + 1] >= '1' && path[j + 1] <= '9') {
            width = path[j + 1] - '0';
            j += 2;
        }
        if (j >= path.size() || path[j] != 'd') {
            *error = "\"" + path +
                     "\": a % must start %d, %0Nd (N from 1 to 9) or %% for a percent sign";
            return 0;
        }
        if (digits >= 0) {
            *error = "\"" + path + "\" has more than one frame number";
            return 0;
        }
        digits = width;
        i = j;
    }
    if (digits < 0) {
        *error = "\"" + path +
                 "\" is no folder, has no frame number (%04d) and is no .mp4, .mkv or .webm";
        return 0;
    }
    // "shot%04d" gets ".png" added, while "shot%04d.PNG" keeps its own ending.
    if (!ends_with_png(after)) after += ".png";
    names->prefix = before;
    names->digits = digits;
    names->suffix = after;
    return 1;
}

std::string frame_file_name(const frame_names *names, long n)
{
    char number[32];
    // The width is passed as an argument, never taken from the user's text. digits 4 and n 7 give
    // "0007", and a number wider than digits is printed in full.
    std::snprintf(number, sizeof number, "%0*ld", names->digits, n);
    return names->prefix + number + names->suffix;
}
