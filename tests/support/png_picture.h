// Reading PNG pictures the program writes, for picture checks.
#pragma once

#include <string>

#include "tests/support/run_program.h"

// An 8-bit RGB or RGBA PNG as a picture (alpha dropped); an empty
// picture when the file is missing or no such PNG.
picture read_png_picture(const std::string &path);

// The whole file's bytes; empty when it cannot be read.
std::string file_bytes(const std::string &path);

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> folder_names(const std::string &folder);

// Mean of red, green and blue over the whole picture, 0 .. 255.
double mean_brightness(const picture &p);
