// Reading a model file of either kind (scene/mesh_model.h).

#include "scene/mesh_model.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "scene/obj_reader.h"
#include "scene/ply_reader.h"

int read_whole_file(const char *path, std::string *text, std::string *error)
{
    // Opened in binary mode so the text reaches the readers byte for byte, which binary PLY bodies
    // need.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = std::string(path) + ": cannot open: " + std::strerror(errno);
        return 0;
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        *error = std::string(path) + ": cannot read: " + std::strerror(errno);
        return 0;
    }
    *text = content.str();
    return 1;
}

int read_mesh_file(const char *path, mesh_model *model, std::string *error)
{
    std::string text;
    if (!read_whole_file(path, &text, error)) return 0;
    // Either line ending counts, so a file starting "ply\r\n" is PLY too; text whose first line is
    // anything else, or that is shorter, goes to the OBJ reader.
    const int ply = text.compare(0, 4, "ply\n") == 0 || text.compare(0, 5, "ply\r\n") == 0;
    if (ply) return read_ply_text(text, path, model, error);
    return read_obj_text(text, path, model, error);
}
