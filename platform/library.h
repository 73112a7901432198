// Loading a shared library by name and finding a function in it.
#pragma once

// A loaded library, numbered from 1; 0 means the load failed.
typedef int library_handle;

// Loads a library by its traditional name, "name.dll": the platform's file
// for it is "libname.so", looked for beside the executable first, then
// where the dynamic loader looks.  Returns 0 when it cannot be loaded.
library_handle load_library(const char *name);
// The function's address, or null when the library or function is missing.
void *find_function(library_handle library, const char *function);
// The platform file name a traditional library name maps to.
const char *platform_library_name(const char *name, char *buffer, int size);
