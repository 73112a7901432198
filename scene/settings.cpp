// Run-time controls and their start-up values.

#include "scene/settings.h"

// Holds the run-time controls as globals with their start-up values; reset_settings restores every
// one but edge_samples.
int trace_quality = 8;
int lensflares = 1;
int force_fps = 0;
int index_shadows = 1;
int pixel_edges = 1;
std::string frame_command;
int edge_samples = 1;
int fill_asked = 0;

void reset_settings()
{
    trace_quality = 8;
    lensflares = 1;
    force_fps = 0;
    index_shadows = 1;
    pixel_edges = 1;
    frame_command.clear();
    fill_asked = 0;
}
