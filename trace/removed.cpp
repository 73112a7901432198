// A removed object keeps its slot until a new object takes it; until then
// no ray hits it.

#include "trace/primitives.h"

int removed_intersect(const ray *, const scene_object *, hit_record *) { return 0; }
