// A removed object keeps its slot until a new object takes it; until then
// no ray hits it.

#include "trace/primitives.h"

int removed_intersect(ray *, scene_object *, float *) { return 0; }
