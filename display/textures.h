// GL texture objects for texel blocks.
#pragma once

#include <cstdint>

// Makes a GL texture of a 256 x 256 texel block (three components, linear
// filtering, no mipmaps) and returns its name; the name is also the
// texture's batch slot.  Returns 0 when no GL context is current.
int upload_texture(const uint8_t *texels);
// Uploads a texel block into the texture of this name, making it if the
// current context has none of that name; leaves it bound.
void upload_texture_as(const uint8_t *texels, int name);
// Uploads every texture of the texture table again under its name, into a
// context that has just been made (rayscreenmode): texture names are batch
// slots, so they must stay what they were.
void reload_textures();
// Non-zero when a GL context is current on this thread, so that textures
// can be made.
int gl_context_current();
// Deletes a GL texture made by upload_texture (or a flare sprite); nothing
// happens without a current context.
void delete_texture(int name);
