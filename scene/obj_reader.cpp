// The OBJ reader (scene/obj_reader.h).

#include "scene/obj_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Carries the file's name and the current line's number into every message; fail writes "name line
// N: problem" to *error and returns 0, so a caller can return its result directly.
struct line_reader {
    const char *name;
    long line;
    std::string *error;

    int fail(const std::string &problem)
    {
        *error = std::string(name) + " line " + std::to_string(line) + ": " + problem;
        return 0;
    }
};

// A whole token read as a finite number.
int read_number(const std::string &word, double *value)
{
    // The whole token must be taken: "1.5x" fails, as do an overflowing "1e999" (ERANGE) and "nan"
    // or "inf", which strtod reads but which are not finite.
    const char *start = word.c_str();
    char *end = nullptr;
    errno = 0;
    *value = std::strtod(start, &end);
    return end != start && *end == '\0' && errno != ERANGE && std::isfinite(*value);
}

// A whole token read as a non-zero int.
int read_index(const char *start, const char *stop, long *value)
{
    // An empty slice, as between the slashes of "5//7", is no index; the slice is copied so strtol
    // stops at its end rather than at the next slash.
    if (start == stop) return 0;
    std::string word(start, stop);
    char *end = nullptr;
    errno = 0;
    *value = std::strtol(word.c_str(), &end, 10);
    // Zero is refused because indices count from 1; the 2e9 bounds keep count + index within long
    // and the resolved value within int.
    return *end == '\0' && errno != ERANGE && *value != 0 && *value > -2000000000L &&
           *value < 2000000000L;
}

// Resolves a 1-based or negative (counting back) index against count
// items defined so far; -1 when out of range.
int resolve(long index, size_t count)
{
    // Worked: index 3 gives 2; with count 5, index -1 gives 4 (the last defined) and -6 gives -1;
    // index 6 gives 5, past the end, so -1.
    long resolved = index > 0 ? index - 1 : static_cast<long>(count) + index;
    if (resolved < 0 || resolved >= static_cast<long>(count)) return -1;
    return static_cast<int>(resolved);
}

int read_vector(line_reader *at, const std::vector<std::string> &words, size_t least, size_t most,
                double out[7])
{
    // words[0] is the statement's key, so the rest are its numbers; out takes at most 7, the
    // largest most a caller passes.
    size_t given = words.size() - 1;
    if (given < least || given > most) {
        char text[96];
        if (least == most) {
            std::snprintf(text, sizeof text, "%s expects %zu numbers, got %zu", words[0].c_str(),
                          least, given);
        } else {
            std::snprintf(text, sizeof text, "%s expects %zu to %zu numbers, got %zu",
                          words[0].c_str(), least, most, given);
        }
        return at->fail(text);
    }
    for (size_t i = 0; i < given; i++) {
        if (!read_number(words[i + 1], &out[i])) {
            return at->fail(words[0] + " expects a finite number, got \"" + words[i + 1] + "\"");
        }
    }
    return 1;
}

// One face corner: v, v/vt, v//vn or v/vt/vn.
int read_corner(line_reader *at, const std::string &word, const mesh_model *model,
                mesh_corner *corner)
{
    const char *p = word.c_str();
    const char *slash1 = std::strchr(p, '/');
    const char *slash2 = slash1 ? std::strchr(slash1 + 1, '/') : nullptr;
    const char *end = p + word.size();
    // For "5/2/7", slash1 follows 5 and slash2 follows 2; a third slash is an error.
    if (slash2 && std::strchr(slash2 + 1, '/')) {
        return at->fail("bad face corner \"" + word + "\": more than two slashes");
    }
    long v = 0, vt = 0, vn = 0;
    corner->texcoord = -1;
    if (!read_index(p, slash1 ? slash1 : end, &v)) {
        return at->fail("bad face corner \"" + word + "\": expects a non-zero vertex index");
    }
    // Resolved against what has been defined so far, so a face can only use v lines above it.
    corner->position = resolve(v, model->positions.size());
    if (corner->position < 0) {
        return at->fail("face corner \"" + word + "\": vertex " + std::to_string(v) +
                        " is not defined (" + std::to_string(model->positions.size()) +
                        " vertices so far)");
    }
    corner->normal = -1;
    if (slash1) {
        const char *t_end = slash2 ? slash2 : end;
        // "5//7" has nothing between the slashes and skips the texture coordinate; "5/" alone is
        // refused below.
        if (t_end != slash1 + 1) {
            if (read_index(slash1 + 1, t_end, &vt)) {
                corner->texcoord = resolve(vt, model->texcoords.size());
            }
            if (corner->texcoord < 0) {
                return at->fail("face corner \"" + word +
                                "\": texture coordinate index is not defined (" +
                                std::to_string(model->texcoords.size()) + " so far)");
            }
        } else if (!slash2) {
            return at->fail("bad face corner \"" + word + "\": nothing after the slash");
        }
    }
    if (slash2) {
        if (!read_index(slash2 + 1, end, &vn)) {
            return at->fail("bad face corner \"" + word + "\": expects a non-zero normal index");
        }
        corner->normal = resolve(vn, model->normals.size());
        if (corner->normal < 0) {
            return at->fail("face corner \"" + word + "\": normal " + std::to_string(vn) +
                            " is not defined (" + std::to_string(model->normals.size()) +
                            " normals so far)");
        }
    }
    return 1;
}

int read_line(line_reader *at, const std::string &text, mesh_model *model)
{
    // Everything from '#' on is a comment; a line that is blank after that is read past.
    std::string body = text.substr(0, text.find('#'));
    std::istringstream in(body);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return 1;
    const std::string &key = words[0];
    double n[7];
    // Keys other than v, vn, vt and f fall through and the line is read past.
    if (key == "v") {
        // x y z, an optional w or an r g b colour after them.
        if (!read_vector(at, words, 3, 7, n)) return 0;
        model->positions.push_back(
            vec3{static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])});
    } else if (key == "vn") {
        if (!read_vector(at, words, 3, 3, n)) return 0;
        model->normals.push_back(
            vec3{static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])});
    } else if (key == "vt") {
        // u, an optional v and an optional w (read past).
        if (!read_vector(at, words, 1, 3, n)) return 0;
        // With only u given, v is taken as 0.
        model->texcoords.push_back(mesh_texcoord{static_cast<float>(n[0]),
                                                 words.size() > 2 ? static_cast<float>(n[1]) : 0});
    } else if (key == "f") {
        if (words.size() < 4) {
            return at->fail("f expects at least 3 corners, got " +
                            std::to_string(words.size() - 1));
        }
        // Every corner is read before any triangle is stored, so a bad corner leaves no part of
        // its face in the model.
        std::vector<mesh_corner> face(words.size() - 1);
        for (size_t i = 0; i < face.size(); i++) {
            if (!read_corner(at, words[i + 1], model, &face[i])) return 0;
        }
        // A fan from the first corner: n corners give n - 2 triangles, e.g. corners a b c d give
        // (a, b, c) and (a, c, d).
        for (size_t i = 1; i + 1 < face.size(); i++) {
            model->corners.push_back(face[0]);
            model->corners.push_back(face[i]);
            model->corners.push_back(face[i + 1]);
        }
    }
    return 1;
}

}  // namespace

int read_obj_text(const std::string &text, const char *name, mesh_model *model, std::string *error)
{
    *model = mesh_model{};
    line_reader at{name, 0, error};
    size_t start = 0;
    // Lines are split on '\n' only; a '\r' left before it is whitespace to the word split. Text
    // ending in '\n' adds no empty last line, since start then equals the size.
    while (start < text.size()) {
        size_t stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        // Lines are numbered from 1 for messages.
        at.line++;
        // On failure the model keeps what earlier lines added.
        if (!read_line(&at, text.substr(start, stop - start), model)) return 0;
        start = stop + 1;
    }
    // A file of only vertices, or an empty one, is refused.
    if (model->corners.empty()) {
        *error = std::string(name) + ": no faces (f lines) in the file";
        return 0;
    }
    return 1;
}

int read_obj_file(const char *path, mesh_model *model, std::string *error)
{
    std::string text;
    if (!read_whole_file(path, &text, error)) return 0;
    return read_obj_text(text, path, model, error);
}
