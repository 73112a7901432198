// Capture of every drawn frame to numbered PNG files or a video, at a
// fixed frame rate of animation time.
#pragma once

#include <string>

// Checks a --record path before start-up: a video container, a folder or
// a name with a frame number.  Returns 0 with the reason in *error.
int check_record_path(const char *path, std::string *error);

// Arms the capture to path (making the frames' folder if it is missing);
// name is how the console lines call it.  The video or the first PNG is
// written with the first frame.  frames is the number the run will draw,
// 0 when it runs until it is ended (Esc, closing the window, Ctrl-C, the
// script's exit): the capture is finished however the program ends.
// Returns 0 with the reason in *error.
int start_recording(const char *path, const char *name, double fps, long frames,
                    std::string *error);

// Whether a capture is armed.
int recording();

// Writes the frame drawn since the last present.  Prints a progress bar
// on standard error when that is a terminal.  Returns 0 when the frame
// could not be written (said why); the capture is then closed.
int record_frame();

// Finishes the video or the sequence and says what was written.  Does
// nothing when nothing is being recorded, so it may be called again.
// Returns 0 when the capture could not be finished (said why).
int finish_recording();
