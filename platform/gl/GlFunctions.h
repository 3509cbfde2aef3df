#pragma once
// For the GL driver only: the entry points it calls, loaded through SDL_GL_GetProcAddress with the
// types of <GL/glcorearb.h>. No other file of the engine sees a GL header.
#include <GL/glcorearb.h>

namespace taliven::gl {

// X(type, name): the function gl<name>, required by the driver.
#define TALIVEN_GL_REQUIRED(X)                                        \
    X(PFNGLGETSTRINGPROC, GetString)                                  \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                              \
    X(PFNGLGETERRORPROC, GetError)                                    \
    X(PFNGLENABLEPROC, Enable)                                        \
    X(PFNGLDISABLEPROC, Disable)                                      \
    X(PFNGLVIEWPORTPROC, Viewport)                                    \
    X(PFNGLCLEARBUFFERUIVPROC, ClearBufferuiv)                        \
    X(PFNGLFLUSHPROC, Flush)                                          \
    X(PFNGLGENTEXTURESPROC, GenTextures)                              \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                        \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                              \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                          \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                          \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                          \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                              \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                      \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                      \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)            \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)        \
    X(PFNGLCREATESHADERPROC, CreateShader)                            \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                            \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                          \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                              \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                    \
    X(PFNGLDELETESHADERPROC, DeleteShader)                            \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                          \
    X(PFNGLATTACHSHADERPROC, AttachShader)                            \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                              \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                            \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                  \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                          \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                  \
    X(PFNGLUNIFORM2IPROC, Uniform2i)                                  \
    X(PFNGLUNIFORM4IPROC, Uniform4i)                                  \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                      \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                      \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)

// Optional entry points; null when the context lacks them.
#define TALIVEN_GL_OPTIONAL(X)                                        \
    X(PFNGLDEBUGMESSAGECALLBACKPROC, DebugMessageCallback)            \
    X(PFNGLGETGRAPHICSRESETSTATUSPROC, GetGraphicsResetStatus)

struct Functions {
#define TALIVEN_GL_MEMBER(type, name) type name = nullptr;
    TALIVEN_GL_REQUIRED(TALIVEN_GL_MEMBER)
    TALIVEN_GL_OPTIONAL(TALIVEN_GL_MEMBER)
#undef TALIVEN_GL_MEMBER
    // glTextureBarrier, or the ARB/NV extension's function of the same type.
    PFNGLTEXTUREBARRIERPROC TextureBarrier = nullptr;

    // Loads every entry point of the current context; false when a required one is missing.
    bool Load();
};

} // namespace taliven::gl
