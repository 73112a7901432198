// The once-a-second frame-rate control of the trace grid, as pure
// functions so they can be checked case by case.
#pragma once

#include <cstdint>

// Grid edge for the next second: the edge times measured / target frame
// rate, the factor held to 0.9 .. 1.1 and the edge to 64 .. 256, truncated.
// *ratio receives the unlimited ratio as a 32-bit float (printed by the
// report).  With no target (force_fps 0 or less) the grid is kept and
// the ratio is 1.
int next_grid_edge(int grid_edge, int frames, int force_fps, float *ratio);

// Clock rate in MHz from cycles counted over one second (low 32 bits, as
// the report prints it).
int32_t cycles_to_mhz(uint64_t cycles);
// Running average: the first measurement, then half the old plus half the
// new, each half truncated.
int32_t average_mhz(int32_t average, int32_t mhz);
