/*
 * File helpers for picture checks: libpng's simplified API reads a PNG into the shared picture
 * type, with whole-file reads, sorted folder listings and mean brightness alongside.
 */
#include "tests/support/png_picture.h"

#include <dirent.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

picture read_png_picture(const std::string &path)
{
    picture p;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    // Asking for PNG_FORMAT_RGB makes libpng convert the pixels and drop alpha, so rgb holds three
    // bytes a pixel whatever the file held.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    // Width is set only after a full read, so a failed read leaves ok() false.
    p.rgb = std::move(rgb);
    return p;
}

std::string file_bytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::string> folder_names(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *d = opendir(folder.c_str());
    if (!d) return names;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    // readdir gives no set order; sorting makes the listing the same on every run.
    std::sort(names.begin(), names.end());
    return names;
}

double mean_brightness(const picture &p)
{
    if (!p.ok()) return 0;
    double sum = 0;
    for (uint8_t c : p.rgb) sum += c;
    // Every byte weighs the same: a 2 x 1 picture of (0,0,0) and (255,255,255) gives 127.5.
    return sum / static_cast<double>(p.rgb.size());
}
