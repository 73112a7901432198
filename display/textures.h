// GL texture objects for texel blocks.
#pragma once

#include <cstdint>

// Makes a GL texture of a 256 x 256 texel block (three components, linear
// filtering, no mipmaps) and returns its name; the name is also the
// texture's batch slot.  Returns 0 when no GL context is current.
int upload_texture(const uint8_t *texels);
// Non-zero when a GL context is current on this thread, so that textures
// can be made.
int gl_context_current();
// Deletes a GL texture made by upload_texture (or a flare sprite); nothing
// happens without a current context.
void delete_texture(int name);
