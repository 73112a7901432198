// Composition of one frame.
#pragma once

// Presents the previous frame, traces and draws this one, then the
// overlay.  Called once per pass of the main loop.
void render_frame();
