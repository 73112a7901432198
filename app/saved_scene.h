// A copy of every scene table, camera value, run-time setting and flare
// slot, and the display's mode, so that a scene can be rebuilt from its
// script and put back as it was when the script fails.
#pragma once

struct saved_scene;

// Copies the scene as it is now.  The texture blocks and GL textures stay
// owned by the tables; the copy only names them.
saved_scene *save_scene();

// Puts the saved scene back after a failed rebuild: frees every texture
// block, GL texture and flare sprite the failed script made, then restores
// the tables, opens the display again in the saved mode when the script
// changed it, and deletes the copy.
void restore_scene(saved_scene *saved);

// After a good rebuild: frees the saved scene's texture blocks, GL
// textures and flare sprites, which nothing uses any more, and deletes the
// copy.
void discard_saved_scene(saved_scene *saved);
