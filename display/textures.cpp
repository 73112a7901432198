// GL texture objects for texel blocks.

#include "display/textures.h"

#include <GL/gl.h>

#include "scene/scene.h"

// The GL answers GL_VERSION only inside a current context; without one
// the dispatch library returns null instead of calling a driver.
int gl_context_current() { return glGetString(GL_VERSION) != nullptr; }

void upload_texture_as(const uint8_t *texels, int name)
{
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    // One level only: without a minifying filter that needs no mipmaps the
    // texture would be incomplete and draw as plain colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, texture_size, texture_size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels);
}

// Uploads the red, green and blue bytes of each texel; the GL keeps three
// components and drops the fourth byte.  The new texture is left bound.
int upload_texture(const uint8_t *texels)
{
    if (!gl_context_current()) return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    upload_texture_as(texels, static_cast<int>(name));
    return static_cast<int>(name);
}

void delete_texture(int name)
{
    if (!gl_context_current() || name <= 0) return;
    GLuint gl_name = static_cast<GLuint>(name);
    glDeleteTextures(1, &gl_name);
}

// Binding a name the new context never gave out makes a texture of that
// name (a compatibility context allows it), and glGenTextures passes over
// names in use, so later textures do not collide with these.
void reload_textures()
{
    for (int i = first_script_texture; i < texture_count; i++) {
        const texture_entry &entry = texture_table[i];
        if (entry.pixels && entry.texture_id != 0)
            upload_texture_as(entry.pixels, entry.texture_id);
    }
}
