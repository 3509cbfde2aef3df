/*
 * Fills the table of GL entry points through SDL. A context must be current before Load runs.
 * Required functions load first, because the choice of optional ones calls GetIntegerv; those go
 * by version or extension, and their absence does not fail the load.
 */
#include "platform/gl/GlFunctions.h"

#include <SDL.h>

namespace taliven::gl {

namespace {

template <class T> bool Get(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return slot != nullptr;
}

} // namespace

bool Functions::Load()
{
    bool complete = true;
// Get stands left of &&, so the remaining slots are still looked up after one name is missing.
#define TALIVEN_GL_LOAD(type, name) complete = Get(name, "gl" #name) && complete;
    TALIVEN_GL_REQUIRED(TALIVEN_GL_LOAD)
#undef TALIVEN_GL_LOAD
    if (!complete)
        return false;
    // A context answers for names it does not support too, so versions and extensions decide.
    GLint major = 0, minor = 0;
    GetIntegerv(GL_MAJOR_VERSION, &major);
    GetIntegerv(GL_MINOR_VERSION, &minor);
    // Context 4.5 gives 45.
    const int version = major * 10 + minor;
    if (version >= 43 || SDL_GL_ExtensionSupported("GL_KHR_debug"))
        Get(DebugMessageCallback, "glDebugMessageCallback");
    if (version >= 45)
        Get(GetGraphicsResetStatus, "glGetGraphicsResetStatus");
    else if (SDL_GL_ExtensionSupported("GL_ARB_robustness"))
        Get(GetGraphicsResetStatus, "glGetGraphicsResetStatusARB");
    if (version >= 45 || SDL_GL_ExtensionSupported("GL_ARB_texture_barrier"))
        Get(TextureBarrier, "glTextureBarrier");
    else if (SDL_GL_ExtensionSupported("GL_NV_texture_barrier"))
        Get(TextureBarrier, "glTextureBarrierNV");
    return true;
}

} // namespace taliven::gl
