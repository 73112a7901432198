// Shared-library loading over the dynamic loader.

#include "platform/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

// Handles are indices into this table, from 1 to max_libraries; loaded_count only grows, and no
// entry is ever cleared, so a handle stays valid for the life of the program.
constexpr int max_libraries = 16;
static void *loaded[max_libraries + 1];  // entry 0 unused: handle 0 is failure
static int loaded_count = 0;

// Example: "tools/cyclemeter.DLL" keeps "cyclemeter.DLL" after the last slash, drops ".DLL"
// (matched in any case) and gives "libcyclemeter.so"; a name without ".dll", such as "foo.bin",
// keeps its extension and gives "libfoo.bin.so". snprintf cuts the result to fit size.
const char *platform_library_name(const char *name, char *buffer, int size)
{
    const char *base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    int length = static_cast<int>(std::strlen(base));
    const char *dot = std::strrchr(base, '.');
    if (dot && strcasecmp(dot, ".dll") == 0) length = static_cast<int>(dot - base);
    std::snprintf(buffer, size, "lib%.*s.so", length, base);
    return buffer;
}

library_handle load_library(const char *name)
{
    // Each success takes a new slot, even for a library loaded before, so the seventeenth load
    // fails.
    if (loaded_count == max_libraries) return 0;
    char file[256];
    platform_library_name(name, file, sizeof file);

    void *library = nullptr;
    char exe[PATH_MAX];
    // readlink does not end the string with a null, so one byte is kept free for the one written
    // below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        char *slash = std::strrchr(exe, '/');
        if (slash) {
            char beside[PATH_MAX + 256];
            std::snprintf(beside, sizeof beside, "%.*s/%s", static_cast<int>(slash - exe), exe,
                          file);
            library = dlopen(beside, RTLD_NOW | RTLD_LOCAL);
        }
    }
    if (!library) library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) return 0;
    // Pre-increment, so the first handle is 1 and 0 stays free to mean failure.
    loaded[++loaded_count] = library;
    return loaded_count;
}

void *find_function(library_handle library, const char *function)
{
    if (library <= 0 || library > loaded_count) return nullptr;
    return dlsym(loaded[library], function);
}
