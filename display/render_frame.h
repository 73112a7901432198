// Composition of one frame.
#pragma once

// Presents the previous frame, traces and draws this one, then the
// overlay.  Called once per pass of the main loop.
void render_frame();

// Gives the block walk its GL drawing of full batches and mixed blocks.
// Called once a GL context exists.
void install_frame_drawing();
