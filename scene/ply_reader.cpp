// The PLY reader (scene/ply_reader.h).  The header is read into a table of
// elements and their properties; the body is then read element by element
// in the header's order, one instance a line for ASCII files and packed
// little-endian values for binary ones, through one value source that
// knows which of the two it reads.

#include "scene/ply_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// size is what a binary value of the type takes; integer marks types whose ASCII values must be
// whole and which may count a list.
struct ply_type {
    const char *name;
    int size;     // bytes in a binary file
    int integer;  // 1 for the integer types
};

// The scalar types by both their old and their sized names.
const ply_type ply_types[] = {
    {"char", 1, 1},  {"uchar", 1, 1},  {"short", 2, 1},   {"ushort", 2, 1},
    {"int", 4, 1},   {"uint", 4, 1},   {"float", 4, 0},   {"double", 8, 0},
    {"int8", 1, 1},  {"uint8", 1, 1},  {"int16", 2, 1},   {"uint16", 2, 1},
    {"int32", 4, 1}, {"uint32", 4, 1}, {"float32", 4, 0}, {"float64", 8, 0},
};

// Linear search of the table; null for a name it lacks, which the header checks report as an
// unknown type.
const ply_type *find_type(const std::string &name)
{
    for (const ply_type &type : ply_types) {
        if (name == type.name) return &type;
    }
    return nullptr;
}

// One header property line; a list holds items of type, each instance giving its count first, in
// count_type.
struct ply_property {
    std::string name;
    const ply_type *type;        // of the value, or of each item of a list
    const ply_type *count_type;  // of a list's count; null for a scalar
};

// count is the number of instances the header declares; properties are in header order, which is
// the order of each instance's values.
struct ply_element {
    std::string name;
    long count;
    std::vector<ply_property> properties;
};

// Where a vertex's fields are among its properties (-1: absent).
struct vertex_layout {
    // Each is an index into the vertex element's properties, so values[x] in read_vertex is that
    // instance's x.
    int x = -1, y = -1, z = -1, nx = -1, ny = -1, nz = -1, u = -1, v = -1;
};

// The header's lines, one at a time, with their numbers for messages.
struct header_reader {
    // at is the next unread byte; once end_header is read it is where the body starts.
    const std::string *text;
    size_t at = 0;
    long line = 0;
};

int next_header_line(header_reader *in, std::vector<std::string> *words)
{
    if (in->at >= in->text->size()) return 0;
    size_t stop = in->text->find('\n', in->at);
    if (stop == std::string::npos) stop = in->text->size();
    std::istringstream line(in->text->substr(in->at, stop - in->at));
    in->at = std::min(stop + 1, in->text->size());  // the body may start at the very end
    in->line++;
    words->clear();
    for (std::string w; line >> w;) words->push_back(w);
    return 1;
}

// The body's values, from text lines or from packed bytes.
struct value_source {
    const std::string *text;
    const char *name;
    std::string *error;
    int binary;
    size_t at;  // the next byte to read
    // ASCII: the words of the line being read and the next one to take.
    long line;
    std::vector<std::string> words;
    size_t next_word = 0;
    // The instance being read, for messages.
    const char *element = "";
    long instance = 0;
    size_t instance_start = 0;

    // Messages name the element and instance number; ASCII adds the line, binary the byte offset
    // where the instance started, since binary bodies have no lines.
    int fail(const std::string &problem)
    {
        if (binary) {
            *error = std::string(name) + ": " + element + " " + std::to_string(instance) +
                     " (from byte " + std::to_string(instance_start) + "): " + problem;
        } else {
            *error = std::string(name) + " line " + std::to_string(line) + ": " + element + " " +
                     std::to_string(instance) + ": " + problem;
        }
        return 0;
    }
};

// Starts an instance: for ASCII, takes the next line that has words.
int begin_instance(value_source *in, const char *element, long instance)
{
    // Records where the instance begins for messages, even in binary mode, where nothing else is
    // needed.
    in->element = element;
    in->instance = instance;
    in->instance_start = in->at;
    if (in->binary) return 1;
    in->words.clear();
    in->next_word = 0;
    // Blank lines are read past, so an instance is the next line with words; each ASCII instance
    // must fit on one line.
    while (in->words.empty()) {
        if (in->at >= in->text->size()) {
            in->line++;
            return in->fail("the file ends before it");
        }
        size_t stop = in->text->find('\n', in->at);
        if (stop == std::string::npos) stop = in->text->size();
        std::istringstream line(in->text->substr(in->at, stop - in->at));
        in->at = std::min(stop + 1, in->text->size());
        in->line++;
        for (std::string w; line >> w;) in->words.push_back(w);
    }
    return 1;
}

// Ends an instance: an ASCII line must hold nothing more.
int end_instance(value_source *in)
{
    // Together with begin_instance this keeps one instance a line: leftover words fail.
    if (in->binary || in->next_word == in->words.size()) return 1;
    return in->fail("more values than its properties (\"" + in->words[in->next_word] + "\")");
}

// One value of the given type as a double.
int read_value(value_source *in, const ply_type *type, double *value)
{
    if (in->binary) {
        // Compared as remaining bytes and checked before at moves, so a short file fails here
        // rather than reading past its end.
        if (in->text->size() - in->at < static_cast<size_t>(type->size)) {
            return in->fail("the file ends inside it");
        }
        const char *p = in->text->data() + in->at;
        in->at += type->size;
        // Little-endian on every machine: assemble the bytes by hand.
        uint64_t bits = 0;
        // Byte k shifts by 8k: bytes 0x34 0x12 give 0x1234 whatever the host's byte order.
        for (int k = 0; k < type->size; k++) bits |= uint64_t(uint8_t(p[k])) << (8 * k);
        // Types are told apart by name; the integer types whose names begin with 'u' are unsigned.
        const std::string name = type->name;
        if (name == "float" || name == "float32") {
            uint32_t b32 = static_cast<uint32_t>(bits);
            float f;
            std::memcpy(&f, &b32, 4);
            *value = f;
        } else if (name == "double" || name == "float64") {
            std::memcpy(value, &bits, 8);
        } else {
            const int is_signed = name[0] != 'u';
            const int width = 8 * type->size;
            // Two's complement by hand: int16 bytes 0xFF 0xFF give bits 65535, top bit set, so
            // 65535 - 65536 = -1. width is at most 32 here, so the shift is defined.
            if (is_signed && width < 64 && (bits >> (width - 1)) & 1) {
                *value = static_cast<double>(static_cast<int64_t>(bits) - (int64_t(1) << width));
            } else {
                *value = static_cast<double>(bits);
            }
        }
    } else {
        if (in->next_word == in->words.size()) return in->fail("fewer values than its properties");
        const std::string &word = in->words[in->next_word++];
        char *end = nullptr;
        errno = 0;
        *value = std::strtod(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0' || errno == ERANGE) {
            return in->fail("expects a number, got \"" + word + "\"");
        }
        // An integer type takes "3" or "3.0" but not "3.5".
        if (type->integer && *value != std::floor(*value)) {
            return in->fail(std::string("expects an integer (") + type->name + "), got \"" + word +
                            "\"");
        }
    }
    // Both modes end here: a binary float holding NaN or infinity, or an ASCII "inf", is refused.
    if (!std::isfinite(*value)) return in->fail("a value is not a finite number");
    return 1;
}

// Reads a list's count, checked to be one a list can have.
int read_count(value_source *in, const ply_property &property, long *count)
{
    double n;
    if (!read_value(in, property.count_type, &n)) return 0;
    // Bounds the loops that read a list; a count of 0 passes here and is refused for faces by
    // read_face.
    if (n < 0 || n > 1e9) {
        return in->fail("list " + property.name + " has a count of " + std::to_string(n));
    }
    *count = static_cast<long>(n);
    return 1;
}

// Reads past one property of an element the model does not use.
int skip_property(value_source *in, const ply_property &property)
{
    double value;
    // A scalar takes one value; a list takes its count and then that many items, all discarded.
    if (!property.count_type) return read_value(in, property.type, &value);
    long count;
    if (!read_count(in, property, &count)) return 0;
    for (long k = 0; k < count; k++) {
        if (!read_value(in, property.type, &value)) return 0;
    }
    return 1;
}

// values: room for one value per property of the element.
int read_vertex(value_source *in, const ply_element &element, const vertex_layout &layout,
                double *values, mesh_model *model)
{
    // List properties of a vertex are read past and their values slots left as they were; the
    // layout only points at scalar properties, as find_property returns no lists.
    for (size_t p = 0; p < element.properties.size(); p++) {
        const ply_property &property = element.properties[p];
        if (property.count_type) {
            if (!skip_property(in, property)) return 0;
        } else if (!read_value(in, property.type, &values[p])) {
            return 0;
        }
    }
    auto at = [&](int p) { return static_cast<float>(values[p]); };
    // One position per instance, and one normal and texture coordinate when the layout has them,
    // so the arrays stay parallel and a vertex's index serves for each.
    model->positions.push_back(vec3{at(layout.x), at(layout.y), at(layout.z)});
    if (layout.nx >= 0) model->normals.push_back(vec3{at(layout.nx), at(layout.ny), at(layout.nz)});
    if (layout.u >= 0) model->texcoords.push_back(mesh_texcoord{at(layout.u), at(layout.v)});
    return 1;
}

// indices is the position of the vertex-index list among the face's properties; face is scratch
// space reused across instances.
int read_face(value_source *in, const ply_element &element, int indices, long vertex_count,
              const vertex_layout &layout, mesh_model *model, std::vector<int> *face)
{
    for (size_t p = 0; p < element.properties.size(); p++) {
        const ply_property &property = element.properties[p];
        if (static_cast<int>(p) != indices) {
            if (!skip_property(in, property)) return 0;
            continue;
        }
        long count;
        if (!read_count(in, property, &count)) return 0;
        // Fewer than three corners make no triangle.
        if (count < 3) {
            return in->fail("has " + std::to_string(count) + " corners; a face needs at least 3");
        }
        face->clear();
        for (long k = 0; k < count; k++) {
            double index;
            if (!read_value(in, property.type, &index)) return 0;
            // Unlike OBJ, indices count from 0, up to the vertex count the header declares.
            if (index < 0 || index >= vertex_count) {
                return in->fail("vertex index " + std::to_string(static_cast<long long>(index)) +
                                " is not defined (" + std::to_string(vertex_count) +
                                " vertices, from 0)");
            }
            face->push_back(static_cast<int>(index));
        }
    }
    // The same index serves for the normal and texture coordinate, as read_vertex keeps them
    // parallel to positions; -1 when the vertices have none.
    const int normal = layout.nx >= 0, texcoord = layout.u >= 0;
    // Fan from the first corner: a face 0 1 2 3 gives (0, 1, 2) and (0, 2, 3).
    for (size_t k = 1; k + 1 < face->size(); k++) {
        for (int i : {(*face)[0], (*face)[k], (*face)[k + 1]}) {
            model->corners.push_back(mesh_corner{i, normal ? i : -1, texcoord ? i : -1});
        }
    }
    return 1;
}

int find_property(const ply_element &element, const char *name)
{
    for (size_t p = 0; p < element.properties.size(); p++) {
        const ply_property &property = element.properties[p];
        if (!property.count_type && property.name == name) return static_cast<int>(p);
    }
    return -1;
}

}  // namespace

int read_ply_text(const std::string &text, const char *name, mesh_model *model, std::string *error)
{
    *model = mesh_model{};
    header_reader header{&text};
    // Header messages name the current header line; checks after the header name the end_header
    // line, as the count then stays put.
    auto fail = [&](const std::string &problem) {
        *error = std::string(name) + " line " + std::to_string(header.line) + ": " + problem;
        return 0;
    };
    std::vector<std::string> words;
    std::vector<ply_element> elements;
    int binary = -1;
    next_header_line(&header, &words);
    if (words.size() != 1 || words[0] != "ply") return fail("a PLY file starts with \"ply\"");
    for (;;) {
        if (!next_header_line(&header, &words)) return fail("the header has no end_header line");
        if (words.empty() || words[0] == "comment" || words[0] == "obj_info") continue;
        const std::string &key = words[0];
        if (key == "end_header") break;
        if (key == "format") {
            // The version word is required but not checked; a later format line replaces an
            // earlier one.
            if (words.size() != 3) return fail("format expects a kind and a version");
            if (words[1] == "ascii") {
                binary = 0;
            } else if (words[1] == "binary_little_endian") {
                binary = 1;
            } else {
                return fail("format \"" + words[1] +
                            "\" is not read (ascii and binary_little_endian are)");
            }
        } else if (key == "element") {
            char *end = nullptr;
            // The count must be a whole decimal number from 0 to 2e9.
            long count = words.size() == 3 ? std::strtol(words[2].c_str(), &end, 10) : -1;
            if (words.size() != 3 || *end != '\0' || count < 0 || count > 2000000000L) {
                return fail("element expects a name and a count");
            }
            elements.push_back(ply_element{words[1], count, {}});
        } else if (key == "property") {
            if (elements.empty()) return fail("property before any element");
            ply_property property;
            // property list <count type> <item type> <name>: words[2] types the count and words[3]
            // the items.
            if (words.size() == 5 && words[1] == "list") {
                property = ply_property{words[4], find_type(words[3]), find_type(words[2])};
                if (!property.count_type || !property.count_type->integer) {
                    return fail("a list's count type must be an integer type, got \"" + words[2] +
                                "\"");
                }
            } else if (words.size() == 3) {
                property = ply_property{words[2], find_type(words[1]), nullptr};
            } else {
                return fail("property expects a type and a name");
            }
            if (!property.type) {
                // words[size - 2] is the type word in both forms: the item type of a list or the
                // scalar's type.
                return fail("unknown type \"" + words[words.size() - 2] + "\"");
            }
            elements.back().properties.push_back(property);
        } else {
            return fail("unknown header line \"" + key + "\"");
        }
    }
    if (binary < 0) return fail("the header has no format line");

    const ply_element *vertices = nullptr, *faces = nullptr;
    for (const ply_element &element : elements) {
        // If several elements are named vertex, or face, the last one is used.
        if (element.name == "vertex") vertices = &element;
        if (element.name == "face") faces = &element;
    }
    if (!vertices || !faces) return fail("the header declares no vertex or no face element");
    vertex_layout layout;
    layout.x = find_property(*vertices, "x");
    layout.y = find_property(*vertices, "y");
    layout.z = find_property(*vertices, "z");
    if (layout.x < 0 || layout.y < 0 || layout.z < 0) {
        return fail("the vertex element lacks an x, y or z property");
    }
    layout.nx = find_property(*vertices, "nx");
    layout.ny = find_property(*vertices, "ny");
    layout.nz = find_property(*vertices, "nz");
    // Normals need all three components; without them only nx is set to -1, and nx is the only one
    // later code tests.
    if (layout.nx < 0 || layout.ny < 0 || layout.nz < 0) layout.nx = -1;
    const char *texcoord_names[][2] = {
        {"u", "v"}, {"s", "t"}, {"texture_u", "texture_v"}, {"texture_s", "texture_t"}};
    // Pairs are tried in this order and the first with both names present wins: a vertex with s, t
    // and u, v takes u, v.
    for (const auto &pair : texcoord_names) {
        const int u = find_property(*vertices, pair[0]), v = find_property(*vertices, pair[1]);
        if (layout.u < 0 && u >= 0 && v >= 0) {
            layout.u = u;
            layout.v = v;
        }
    }
    int indices = -1;
    // The list must have an integer item type; when several properties qualify, the last one is
    // used.
    for (size_t p = 0; p < faces->properties.size(); p++) {
        const ply_property &property = faces->properties[p];
        if (property.count_type && property.type->integer &&
            (property.name == "vertex_indices" || property.name == "vertex_index")) {
            indices = static_cast<int>(p);
        }
    }
    if (indices < 0) return fail("the face element has no integer list vertex_indices");

    // The body starts at the byte after end_header, and ASCII line numbers carry on from the
    // header's.
    value_source in{&text, name, error, binary, header.at, header.line, {}};
    std::vector<int> face;
    std::vector<double> values(vertices->properties.size());
    // Elements are read in the header's order, so a face element declared before the vertex one is
    // read first; its indices are checked against the declared vertex count, not against what has
    // been read.
    for (const ply_element &element : elements) {
        for (long k = 0; k < element.count; k++) {
            if (!begin_instance(&in, element.name.c_str(), k)) return 0;
            int ok;
            if (&element == vertices) {
                ok = read_vertex(&in, element, layout, values.data(), model);
            } else if (&element == faces) {
                ok = read_face(&in, element, indices, vertices->count, layout, model, &face);
            } else {
                // Any other element's properties are read past; once one fails the rest are not
                // read.
                ok = 1;
                for (const ply_property &property : element.properties) {
                    if (ok) ok = skip_property(&in, property);
                }
            }
            if (!ok || !end_instance(&in)) return 0;
        }
    }
    // A face element with no instances leaves no triangles, which is refused.
    if (model->corners.empty()) {
        *error = std::string(name) + ": no faces in the file";
        return 0;
    }
    return 1;
}
