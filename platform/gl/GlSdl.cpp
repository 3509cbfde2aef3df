/*
 * Runs the GL device on an SDL window: it picks or refuses a context, keeps pictures as integer
 * textures, shades quads with programs compiled per kind and shows the result with a swap. Open
 * builds what lives in a context; Reset closes that context and calls Open again, so old handles
 * are forgotten. Texture, draw and present calls pass through Ready, which refuses once the device
 * is lost; Present and QueryStatus learn of a loss from the driver. Without framebuffer fetch,
 * Draw records what it wrote so that a barrier comes before a later draw reads it.
 */
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <utility>

#include "platform/gl/GlFunctions.h"
#include "platform/gl/GlRows.h"
#include "platform/gl/GlSdl.h"
#include "platform/gl/GlShaders.h"
#include "platform/window/SdlWindow.h"

namespace taliven::gl {

namespace {

// Whether the system shows a device a hardware GL driver could use (see Gl.h).
bool ShowsGraphicsDevice()
{
    // With an error code a missing /dev/dri gives an empty loop instead of an exception, and the
    // two device files below are still tried.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        // rfind from position 0 tests the start of the name only: card0 and renderD128 count,
        // by-path does not.
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0)
            return true;
    }
    return std::filesystem::exists("/dev/nvidia0", error) || std::filesystem::exists("/dev/dxg", error);
}

// Matches a part of the driver's name, since renderer strings usually carry versions and other
// details around it.
bool IsSoftwareRasterizer(const std::string& renderer)
{
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(name) != std::string::npos)
            return true;
    return false;
}

// The setting is read in Open, so a change reaches an existing device only at its next Reset.
bool& FetchPreferred()
{
    static bool preferred = true;
    return preferred;
}

// Only the exact text "1" counts; "true", "01" or an empty value leave the switch off.
bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

// TALIVEN_GL_MAX_TEXTURE_SIZE=n, a positive number: the texture limit the device keeps to when it
// is below the context's, so that small pictures reach what only pictures over the limit reach.
int LoweredTextureLimit()
{
    const char* value = std::getenv("TALIVEN_GL_MAX_TEXTURE_SIZE");
    char* end = nullptr;
    // strtol stops at the first character that is no digit, so "4096" gives 4096 while "4096x"
    // leaves *end at 'x' and the limit unset. Unset is INT_MAX, which the std::min in Open turns
    // into the context's own limit.
    const long limit = value ? std::strtol(value, &end, 10) : 0;
    return value && *end == '\0' && limit > 0 && limit <= INT_MAX ? static_cast<int>(limit) : INT_MAX;
}

// TALIVEN_GL_DEBUG=1: the device chosen, or why none was, and the debug context's errors go to
// standard error (for a developer, and for tests of whole runs).
bool Reporting()
{
    return IsSet("TALIVEN_GL_DEBUG");
}

// A rectangle of target pixels, its right and lower edges exclusive.
struct Rect {
    int x, y, width, height;
    bool Overlaps(const Rect& o) const
    {
        // Rectangles that only touch do not overlap: x 0 width 10 and x 10 width 5 share no pixel,
        // so neighbouring quads need no barrier between them.
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

// The constructor makes no context; Open must succeed before the device is handed out. The object
// must stay at one address while its context lives, because the debug callback holds a pointer to
// it.
class SdlDevice final : public Device {
public:
    SdlDevice(SDL_Window* window, bool debug) : window(window), debug(debug) {}
    ~SdlDevice() override { CloseContext(); }

    Result Open();

    std::string GetRendererName() const override { return renderer; }
    int GetMaxTextureSize() const override { return maxTextureSize; }
    Result CreateTexture(int width, int height, Format format, Texture& texture) override;
    void DestroyTexture(Texture texture) override;
    Result Upload(Texture texture, int y, int rows, const unsigned char* pixels, int pitch) override;
    Result Read(Texture texture, int y, int rows, unsigned char* pixels, int pitch) override;
    void Clear(Texture target, std::uint32_t value) override;
    void Draw(Texture target, const Quad& quad) override;
    Result Present(Texture backBuffer, std::span<const Overlay> overlays) override;
    Result QueryStatus() override;
    Result Reset() override;
    // The exchange leaves an empty list behind, so a message is reported once.
    std::vector<std::string> TakeDebugMessages() override { return std::exchange(messages, {}); }

private:
    struct TextureInfo {
        int width = 0;
        int height = 0;
        Format format = Format::kBgra;
        // Made by FramebufferOf on first need and deleted with the texture; 0 means not made yet.
        GLuint framebuffer = 0;
    };

    // One compiled kind of quad, with its uniforms.
    struct Program {
        GLuint name = 0;
        // GL ignores a uniform set at location -1, so a program whose formula does not use one of
        // these needs no special case in Draw.
        GLint rect = -1, size = -1, origin = -1, start = -1, steps = -1, bounds = -1, opacity = -1, colorKey = -1;
    };
    // One picture of a present: the rectangle (x, y, width, height) of the window shows the texture
    // with its top-left at (x, y), black where the texture does not reach.
    void PresentQuad(Texture picture, int x, int y, int width, int height, int drawableWidth, int drawableHeight);

    static void APIENTRY OnDebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                                        const void* self);
    // Makes the context current; false when there is none or the device is lost.
    bool Ready();
    void CloseContext();
    SDL_GLContext MakeContext(bool robustAccess);
    Result BuildShared();
    // The program for a kind of quad, compiled on first use; null when it does not compile.
    Program* ProgramFor(int sampling, bool masked, const Quad& quad);
    GLuint Compile(GLenum kind, const std::string& source);
    // Whether a shader or program reports `status`; when it does not, its log goes to the debug
    // messages and it is deleted.
    template <typename GetStatus, typename GetLog, typename Delete>
    bool Built(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog, Delete remove);
    // The quad vertex shader with a fragment shader (deleted here), made current; 0 on failure.
    GLuint Link(GLuint fragment);
    TextureInfo* Find(Texture texture);
    // What an upload or a read of rows y.. of a texture needs: the texture, its bytes a pixel, and
    // a current context; any other answer than kOk is the call's.
    Result RowAccess(Texture texture, int y, int rows, const void* pixels, int pitch, TextureInfo*& info,
                     int& bytes);
    GLuint FramebufferOf(Texture texture, TextureInfo& info);
    // Reads of the target see earlier writes to the same pixels only across a barrier; a draw that
    // does not read it needs none but is remembered for later ones.
    void BarrierFor(Texture target, const Rect& rect, bool reads);

    // Not owned; it must outlive the device, since contexts are made on it again at Reset.
    SDL_Window* window;
    bool debug;
    SDL_GLContext context = nullptr;
    Functions f;
    std::string renderer;
    int maxTextureSize = 0;
    // Set when the context really reports resets; only then may GetGraphicsResetStatus be called,
    // as the pointer can be null otherwise.
    bool robust = false;
    // Fixed in Open. It decides both the text of the quad shaders and whether Draw binds the
    // target and issues barriers, so it must not change while programs exist.
    bool fetch = false;
    // Set by a reported reset and at the start of Reset; only a fully successful Open clears it.
    bool lost = false;
    // Kept for the life of the context, because programs compiled later attach it too.
    GLuint vertexShader = 0;
    // Keyed by the bits ProgramFor packs. An entry with name 0 records a kind that failed to
    // build.
    std::unordered_map<int, Program> programs;
    Program present;
    // A core profile refuses draws without a bound vertex array, even when no vertex attributes
    // are used.
    GLuint vertexArray = 0;
    GLuint blank = 0;
    std::unordered_map<Texture, TextureInfo> textures;
    // The target whose writes are being tracked. 0 stands for none and makes the next tracked draw
    // start with a barrier.
    Texture barrierTarget = 0;
    // Rectangles written to barrierTarget since the last barrier.
    std::vector<Rect> written;
    std::vector<std::string> messages;
};

// These are needed before a window is made as well as before a context, because the window's pixel
// format is chosen at its creation and the context must suit it.
void SetPixelFormatAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
}

// On success SDL has also made the new context current, which the loading of functions in Open
// relies on.
SDL_GLContext SdlDevice::MakeContext(bool robustAccess)
{
    SetPixelFormatAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    const int debugFlag = debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, debugFlag | (robustAccess ? SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG : 0));
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION,
                        robustAccess ? SDL_GL_CONTEXT_RESET_LOSE_CONTEXT : SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
    SDL_GLContext made = SDL_GL_CreateContext(window);
    // SDL's attributes are global. The reset drops the profile, version and robustness requests so
    // they do not leak into contexts made elsewhere, and the pixel format is set again for windows
    // made later.
    SDL_GL_ResetAttributes();
    SetPixelFormatAttributes();
    return made;
}

// A failure returns with whatever was built so far still in place; the destructor or Reset closes
// it. The steps depend on each other: functions load before any query, and the fetch choice
// precedes the first compiled quad program.
Result SdlDevice::Open()
{
    // A robust context reports device resets; where none can be made, an ordinary one serves.
    bool robustAccess = true;
    context = MakeContext(true);
    if (!context) {
        robustAccess = false;
        context = MakeContext(false);
    }
    if (!context)
        return Result::kNoContext;
    if (!f.Load())
        return Result::kMissingFeature;
    const GLubyte* name = f.GetString(GL_RENDERER);
    renderer = name ? reinterpret_cast<const char*>(name) : "";
    if (IsSoftwareRasterizer(renderer) && !IsSet("TALIVEN_FORCE_GL"))
        return Result::kSoftwareRasterizer;
    GLint strategy = 0;
    f.GetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &strategy);
    // Both are needed: the function to ask with, and a context that promises to report a loss
    // through it.
    robust = f.GetGraphicsResetStatus && strategy == GL_LOSE_CONTEXT_ON_RESET;
    if (robustAccess && !robust) {
        // Robust access that reports no resets only costs bounds checks on every read.
        SDL_GL_DeleteContext(context);
        context = MakeContext(false);
        // Function pointers may belong to the context they were asked from, so the replacement
        // context loads its own.
        if (!context || !f.Load())
            return Result::kNoContext;
    }
    // The destination is read by framebuffer fetch where the context has it (no barrier between
    // quads), else from the target texture across texture barriers.
    fetch = FetchPreferred() && SDL_GL_ExtensionSupported("GL_EXT_shader_framebuffer_fetch");
    // With neither way to read the destination, blending in the shader is impossible.
    if (!fetch && !f.TextureBarrier)
        return Result::kMissingFeature;
    f.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    maxTextureSize = std::min(maxTextureSize, LoweredTextureLimit());
    if (debug && f.DebugMessageCallback) {
        // Synchronous output runs the callback inside the GL call that caused the message, on the
        // same thread, so messages needs no lock.
        f.Enable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        f.DebugMessageCallback(OnDebugMessage, this);
    }
    // Must come before ProgramFor, whose link step attaches the shared vertex shader.
    if (const Result built = BuildShared(); built != Result::kOk)
        return built;
    // The commonest kind, so a context that cannot compile quads fails here, not in a frame.
    Quad plain;
    plain.blend = Blend::kNormal;
    plain.sourceAlpha = true;
    if (!ProgramFor(0, false, plain))
        return Result::kMissingFeature;
    // Blending happens in the fragment shader on integer values, so the fixed stages stay off.
    // They are set once here and no other method turns them on.
    f.Disable(GL_BLEND);
    f.Disable(GL_DEPTH_TEST);
    f.Disable(GL_SCISSOR_TEST);
    f.Disable(GL_CULL_FACE);
    f.Disable(GL_DITHER);
    // The default alignment of 4 would pad rows: a grey texture 5 pixels wide with a pitch of 5
    // would be stepped through 8 bytes at a time.
    f.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    f.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // One swap for each vertical refresh, where the driver grants it; a refusal is not an error
    // here.
    SDL_GL_SetSwapInterval(1);
    lost = false;
    return Result::kOk;
}

void APIENTRY SdlDevice::OnDebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                                        const void* self)
{
    // Errors pass whatever their severity, other types only when severe; performance hints and
    // notices are dropped.
    if (type != GL_DEBUG_TYPE_ERROR && severity != GL_DEBUG_SEVERITY_HIGH)
        return;
    static_cast<SdlDevice*>(const_cast<void*>(self))->messages.emplace_back(message ? message : "");
    if (Reporting())
        std::fprintf(stderr, "gl: %s\n", message ? message : "");
}

template <typename GetStatus, typename GetLog, typename Delete>
bool SdlDevice::Built(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog, Delete remove)
{
    GLint ok = 0;
    getStatus(object, status, &ok);
    if (ok)
        return true;
    // Longer logs are cut to 1023 characters and a terminator.
    char log[1024] = {};
    getLog(object, sizeof log, nullptr, log);
    messages.emplace_back(log);
    remove(object);
    return false;
}

GLuint SdlDevice::Compile(GLenum kind, const std::string& source)
{
    GLuint shader = f.CreateShader(kind);
    const char* text = source.c_str();
    // A null length array means the text ends at its zero byte.
    f.ShaderSource(shader, 1, &text, nullptr);
    f.CompileShader(shader);
    return Built(shader, GL_COMPILE_STATUS, f.GetShaderiv, f.GetShaderInfoLog, f.DeleteShader) ? shader : 0;
}

Result SdlDevice::BuildShared()
{
    vertexShader = Compile(GL_VERTEX_SHADER, kQuadVertexShader);
    if (!vertexShader)
        return Result::kMissingFeature;
    f.GenVertexArrays(1, &vertexArray);
    f.BindVertexArray(vertexArray);
    // Bound where a quad has no mask, so every sampler has a texture.
    f.GenTextures(1, &blank);
    f.BindTexture(GL_TEXTURE_2D, blank);
    const unsigned char zero = 0;
    f.TexImage2D(GL_TEXTURE_2D, 0, GL_R8UI, 1, 1, 0, GL_RED_INTEGER, GL_UNSIGNED_BYTE, &zero);
    // Link passes a failed compile on as 0, so one test below covers both. It also leaves the
    // program current, which the Uniform1i call needs.
    present.name = Link(Compile(GL_FRAGMENT_SHADER, kPresentFragmentShader));
    if (!present.name)
        return Result::kMissingFeature;
    // Texture unit 0 is the one Present makes active before PresentQuad binds pictures.
    f.Uniform1i(f.GetUniformLocation(present.name, "frame"), 0);
    present.rect = f.GetUniformLocation(present.name, "rect");
    present.size = f.GetUniformLocation(present.name, "size");
    present.origin = f.GetUniformLocation(present.name, "drawable");  // the drawable's size
    present.start = f.GetUniformLocation(present.name, "offset");  // the picture's place in the window
    return Result::kOk;
}

GLuint SdlDevice::Link(GLuint fragment)
{
    if (!fragment)
        return 0;
    const GLuint program = f.CreateProgram();
    f.AttachShader(program, vertexShader);
    f.AttachShader(program, fragment);
    f.LinkProgram(program);
    // GL only marks an attached shader for deletion and frees it together with the program, so
    // this holds for a failed link too.
    f.DeleteShader(fragment);
    if (!Built(program, GL_LINK_STATUS, f.GetProgramiv, f.GetProgramInfoLog, f.DeleteProgram))
        return 0;
    f.UseProgram(program);
    return program;
}

SdlDevice::Program* SdlDevice::ProgramFor(int sampling, bool masked, const Quad& q)
{
    // What the formula does not read is left out of the key, so equal programs are made once.
    const int blend = static_cast<int>(q.blend);
    const bool sourceAlpha = q.sourceAlpha && q.blend != Blend::kCopy && q.blend != Blend::kColorKey;
    // Opacities from 255 up share the full formulas. kCopy has no opacity, so it keeps one key for
    // each sampling and mask choice.
    const bool full = q.opacity >= 255 && q.blend != Blend::kCopy;
    // Bits 0-1 hold the sampling, bit 2 the mask, bits 3-5 the blend, bit 6 the source alpha and
    // bit 7 full opacity. The quad compiled in Open gives 0 + 0 + 8 + 64 + 128 = 200. A blend
    // value above 7 would run into the alpha bit.
    const int key = sampling | (masked ? 4 : 0) | (blend << 3) | (sourceAlpha ? 64 : 0) | (full ? 128 : 0);
    auto found = programs.find(key);
    if (found != programs.end())
        return found->second.name ? &found->second : nullptr;
    // The entry is made before compiling, so a kind that fails stays in the map with name 0 and is
    // not compiled again on each draw. References into an unordered_map survive later insertions,
    // so the pointer returned stays good until CloseContext.
    Program& made = programs[key];
    const std::string source = std::string("#version 330 core\n") +
                               (fetch ? "#extension GL_EXT_shader_framebuffer_fetch : require\n#define FETCH 1\n"
                                      : "#define FETCH 0\n") +
                               "#define SAMPLING " + std::to_string(sampling) + "\n#define MASKED " +
                               std::to_string(masked ? 1 : 0) + "\n#define BLEND " + std::to_string(blend) +
                               "\n#define SOURCE_ALPHA " + std::to_string(sourceAlpha ? 1 : 0) + "\n#define FULL " +
                               std::to_string(full ? 1 : 0) + "\n" + kQuadFragmentShader;
    const GLuint program = Link(Compile(GL_FRAGMENT_SHADER, source));
    if (!program)
        return nullptr;
    // The samplers keep these units for the program's life: 0 the target, 1 the image, 2 the mask.
    // Draw binds to the same numbers.
    f.Uniform1i(f.GetUniformLocation(program, "target"), 0);
    f.Uniform1i(f.GetUniformLocation(program, "image"), 1);
    f.Uniform1i(f.GetUniformLocation(program, "mask"), 2);
    made.name = program;
#define TALIVEN_UNIFORM(name) made.name = f.GetUniformLocation(program, #name);
    TALIVEN_UNIFORM(rect)
    TALIVEN_UNIFORM(size)
    TALIVEN_UNIFORM(origin)
    TALIVEN_UNIFORM(start)
    TALIVEN_UNIFORM(steps)
    TALIVEN_UNIFORM(bounds)
    TALIVEN_UNIFORM(opacity)
    TALIVEN_UNIFORM(colorKey)
#undef TALIVEN_UNIFORM
    return &made;
}

void SdlDevice::CloseContext()
{
    if (!context)
        return;
    // Deleting the context frees every object in it (a reset context has lost them already).
    SDL_GL_DeleteContext(context);
    context = nullptr;
    // Names from the old context could be given out again by the next one, so all records of them
    // go. Collected messages stay for TakeDebugMessages.
    textures.clear();
    programs.clear();
    present = Program();
    vertexShader = vertexArray = blank = 0;
    barrierTarget = 0;
    written.clear();
}

bool SdlDevice::Ready()
{
    if (!context || lost)
        return false;
    // SDL makes contexts of its own current too (an accelerated window surface): ask, not assume.
    if (SDL_GL_GetCurrentContext() != context && SDL_GL_MakeCurrent(window, context) != 0)
        return false;
    return true;
}

SdlDevice::TextureInfo* SdlDevice::Find(Texture texture)
{
    auto found = textures.find(texture);
    return found == textures.end() ? nullptr : &found->second;
}

GLuint SdlDevice::FramebufferOf(Texture texture, TextureInfo& info)
{
    if (!info.framebuffer) {
        // This binds the new framebuffer for drawing and reading alike; callers then bind the
        // returned name to the point they need.
        f.GenFramebuffers(1, &info.framebuffer);
        f.BindFramebuffer(GL_FRAMEBUFFER, info.framebuffer);
        f.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        if (f.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            messages.emplace_back("incomplete framebuffer");
        barrierTarget = 0;
    }
    return info.framebuffer;
}

Result SdlDevice::CreateTexture(int width, int height, Format format, Texture& texture)
{
    // Cleared first, so a failed call leaves the caller with the handle that is never a texture.
    texture = 0;
    if (lost)
        return Result::kDeviceLost;
    if (!Ready())
        return Result::kNoContext;
    if (width <= 0 || height <= 0 || width > maxTextureSize || height > maxTextureSize)
        return Result::kInvalidCall;
    // GL keeps old errors until asked; they are drained so that the check after TexImage2D sees
    // only this texture's.
    while (f.GetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    f.GenTextures(1, &name);
    f.BindTexture(GL_TEXTURE_2D, name);
    // Integer textures are complete only with nearest filtering, and with level 0 as the last
    // level no smaller levels are needed.
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    const bool grey = format == Format::kGrey;
    f.TexImage2D(GL_TEXTURE_2D, 0, grey ? GL_R8UI : GL_RGBA8UI, width, height, 0,
                 grey ? GL_RED_INTEGER : GL_BGRA_INTEGER, GL_UNSIGNED_BYTE, nullptr);
    const GLenum error = f.GetError();
    if (error != GL_NO_ERROR || name == 0) {
        f.DeleteTextures(1, &name);
        return error == GL_OUT_OF_MEMORY ? Result::kOutOfMemory : Result::kInvalidCall;
    }
    textures[name] = TextureInfo{width, height, format, 0};
    texture = name;
    // TexImage2D without data leaves the contents undefined. The record must be in textures before
    // this, because Clear looks the handle up.
    Clear(texture, 0);
    return Result::kOk;
}

void SdlDevice::DestroyTexture(Texture texture)
{
    TextureInfo* info = Find(texture);
    if (!info || !Ready())
        return;
    if (info->framebuffer)
        f.DeleteFramebuffers(1, &info->framebuffer);
    GLuint name = texture;
    f.DeleteTextures(1, &name);
    textures.erase(texture);
    // GL may hand the same name to the next texture, which must not inherit the rectangles tracked
    // for this one.
    if (barrierTarget == texture)
        barrierTarget = 0;
}

Result SdlDevice::RowAccess(Texture texture, int y, int rows, const void* pixels, int pitch, TextureInfo*& info,
                            int& bytes)
{
    info = Find(texture);
    // A loss is answered before the arguments are judged, so callers see kDeviceLost even for a
    // handle that would be invalid.
    if (lost)
        return Result::kDeviceLost;
    bytes = info && info->format == Format::kGrey ? 1 : 4;
    if (!info || !FitsRows(info->width, info->height, bytes, y, rows, pixels, pitch))
        return Result::kInvalidCall;
    if (!Ready())
        return Result::kNoContext;
    return Result::kOk;
}

Result SdlDevice::Upload(Texture texture, int y, int rows, const unsigned char* pixels, int pitch)
{
    TextureInfo* info = nullptr;
    int bytes = 0;
    if (const Result refused = RowAccess(texture, y, rows, pixels, pitch, info, bytes); refused != Result::kOk)
        return refused;
    f.BindTexture(GL_TEXTURE_2D, texture);
    // GL counts the row length in pixels: a pitch of 2048 bytes is 512 for BGRA and 2048 for grey.
    // FitsRows has made sure that the division leaves no remainder.
    f.PixelStorei(GL_UNPACK_ROW_LENGTH, pitch / bytes);
    f.TexSubImage2D(GL_TEXTURE_2D, 0, 0, y, info->width, rows, bytes == 1 ? GL_RED_INTEGER : GL_BGRA_INTEGER,
                    GL_UNSIGNED_BYTE, pixels);
    // Back to the default, so no later transfer inherits this pitch.
    f.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return Result::kOk;
}

Result SdlDevice::Read(Texture texture, int y, int rows, unsigned char* pixels, int pitch)
{
    TextureInfo* info = nullptr;
    int bytes = 0;
    if (const Result refused = RowAccess(texture, y, rows, pixels, pitch, info, bytes); refused != Result::kOk)
        return refused;
    // Reading needs a framebuffer, as ReadPixels takes its pixels from one. No row is flipped: row
    // 0 of the texture is already the top of the picture.
    f.BindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferOf(texture, *info));
    f.PixelStorei(GL_PACK_ROW_LENGTH, pitch / bytes);
    f.ReadPixels(0, y, info->width, rows, bytes == 1 ? GL_RED_INTEGER : GL_BGRA_INTEGER, GL_UNSIGNED_BYTE, pixels);
    f.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    return Result::kOk;
}

void SdlDevice::Clear(Texture target, std::uint32_t value)
{
    TextureInfo* info = Find(target);
    if (!info || !Ready())
        return;
    f.BindFramebuffer(GL_DRAW_FRAMEBUFFER, FramebufferOf(target, *info));
    const auto byte = [value](int shift) { return static_cast<GLuint>((value >> shift) & 0xFF); };
    // The order is red, green, blue, alpha: 0xFF112233 clears to 0x11, 0x22, 0x33, 0xFF, which the
    // BGRA transfers give back in memory as 33 22 11 FF. A grey texture has the red channel alone.
    const GLuint rgba[4] = {info->format == Format::kGrey ? byte(0) : byte(16), byte(8), byte(0), byte(24)};
    f.ClearBufferuiv(GL_COLOR, 0, rgba);
    // A clear is a write like a draw, so a later quad that reads these pixels needs a barrier. For
    // another target nothing is noted, since a draw into it starts with a barrier anyway.
    if (barrierTarget == target)
        written.push_back(Rect{0, 0, info->width, info->height});
}

void SdlDevice::BarrierFor(Texture target, const Rect& rect, bool reads)
{
    constexpr size_t kMaxTracked = 256;
    const bool overlaps =
        reads && std::any_of(written.begin(), written.end(), [&rect](const Rect& r) { return r.Overlaps(rect); });
    // Example: after a quad covering x 0-99 of a target, one starting at x 100 on the same rows
    // goes without a barrier, and one starting at x 99 that reads the target forces it. The limit
    // of 256 keeps the search through written short.
    if (target != barrierTarget || overlaps || written.size() >= kMaxTracked) {
        f.TextureBarrier();
        barrierTarget = target;
        written.clear();
    }
    // Added after any clearing of the list, so the draw about to happen is tracked whether or not
    // it reads.
    written.push_back(rect);
}

void SdlDevice::Draw(Texture target, const Quad& q)
{
    TextureInfo* info = Find(target);
    TextureInfo* image = Find(q.image);
    if (!info || !image || image->format != Format::kBgra || info->format != Format::kBgra || q.width <= 0 ||
        q.height <= 0 || !Ready())
        return;
    // Clips the quad to the target. With x -5 and width 20 on a target 10 wide, x becomes 0 and
    // the width min(15, 10) - 0 = 10. originX is left alone, so pixel 0 still shows the same
    // sample as before the clip.
    const Rect rect{std::max(q.x, 0), std::max(q.y, 0), std::min(q.x + q.width, info->width) - std::max(q.x, 0),
                    std::min(q.y + q.height, info->height) - std::max(q.y, 0)};
    if (rect.width <= 0 || rect.height <= 0)
        return;
    TextureInfo* mask = Find(q.mask);
    // An unknown mask, or one that is not grey, draws the quad unmasked.
    const bool masked = mask && mask->format == Format::kGrey;
    // The source rectangle never reaches past the image.
    const int right = std::min(q.right, image->width - 1), bottom = std::min(q.bottom, image->height - 1);
    const int left = std::max(q.left, 0), top = std::max(q.top, 0);

    // Unit steps whose samples all fall inside the source need neither the 16.16 walk nor the
    // bounds test.
    int sampling = q.bilinear ? 2 : 1;
    if (!q.bilinear && q.dudx == 0x10000 && q.dvdx == 0 && q.dudy == 0 && q.dvdy == 0x10000) {
        const int i0 = rect.x - q.originX, j0 = rect.y - q.originY;
        // With whole steps the fraction of u never carries, so (u + i * 0x10000) >> 16 equals (u
        // >> 16) + i. With u 0x8000, originX 10 and rect.x 12, x0 is 2; a width of 30 then needs
        // right to be at least 31.
        const int x0 = (q.u >> 16) + i0, y0 = (q.v >> 16) + j0;
        if (x0 >= left && y0 >= top && x0 + rect.width - 1 <= right && y0 + rect.height - 1 <= bottom)
            sampling = 0;
    }
    Program* program = ProgramFor(sampling, masked, q);
    if (!program)
        return;
    f.BindFramebuffer(GL_DRAW_FRAMEBUFFER, FramebufferOf(target, *info));
    f.Viewport(0, 0, info->width, info->height);
    f.UseProgram(program->name);
    f.BindVertexArray(vertexArray);
    // The target is bound as a texture while it is also being drawn into; the barriers issued
    // below are what make such reads defined.
    if (!fetch) {
        f.ActiveTexture(GL_TEXTURE0);
        f.BindTexture(GL_TEXTURE_2D, target);
    }
    f.ActiveTexture(GL_TEXTURE1);
    f.BindTexture(GL_TEXTURE_2D, q.image);
    f.ActiveTexture(GL_TEXTURE2);
    f.BindTexture(GL_TEXTURE_2D, masked ? q.mask : blank);
    f.Uniform4i(program->rect, rect.x, rect.y, rect.width, rect.height);
    f.Uniform2i(program->size, info->width, info->height);
    f.Uniform2i(program->origin, q.originX, q.originY);
    f.Uniform2i(program->start, q.u, q.v);
    f.Uniform4i(program->steps, q.dudx, q.dvdx, q.dudy, q.dvdy);
    f.Uniform4i(program->bounds, left, top, right, bottom);
    f.Uniform1i(program->opacity, std::clamp(q.opacity, 0, 255));
    f.Uniform1i(program->colorKey, static_cast<GLint>(q.colorKey & 0xFFFFFFu));
    // Must directly precede the draw. kCopy does not read the destination, so an overlap alone
    // gives it no barrier.
    if (!fetch)
        BarrierFor(target, rect, q.blend != Blend::kCopy);
    // No vertex buffer is bound: the quad's place reaches the shaders through the uniforms.
    f.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Relies on Present having bound the window's framebuffer, the present program and texture unit 0.
void SdlDevice::PresentQuad(Texture picture, int x, int y, int width, int height, int drawableWidth,
                            int drawableHeight)
{
    f.BindTexture(GL_TEXTURE_2D, picture);
    // The window's row 0 is at the top, the drawable's at the bottom.
    f.Uniform4i(present.rect, x, drawableHeight - y - height, width, height);
    f.Uniform2i(present.size, drawableWidth, drawableHeight);
    f.Uniform2i(present.origin, drawableWidth, drawableHeight);
    f.Uniform2i(present.start, x, y);
    f.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

Result SdlDevice::Present(Texture backBuffer, std::span<const Overlay> overlays)
{
    TextureInfo* info = Find(backBuffer);
    if (lost)
        return Result::kDeviceLost;
    if (!info)
        return Result::kInvalidCall;
    if (!Ready())
        return Result::kNoContext;
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    // Integer pixels cannot be blitted into the window: one quad over the whole drawable, then one
    // for each overlay.
    f.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    f.Viewport(0, 0, drawableWidth, drawableHeight);
    f.UseProgram(present.name);
    f.BindVertexArray(vertexArray);
    f.ActiveTexture(GL_TEXTURE0);
    // Drawn first and over the whole drawable, so overlays land on top and nothing of an earlier
    // frame shows through.
    PresentQuad(backBuffer, 0, 0, drawableWidth, drawableHeight, drawableWidth, drawableHeight);
    for (const Overlay& overlay : overlays) {
        const TextureInfo* picture = Find(overlay.picture);
        if (picture && picture->format == Format::kBgra)
            PresentQuad(overlay.picture, overlay.x, overlay.y, picture->width, picture->height, drawableWidth,
                        drawableHeight);
    }
    SDL_GL_SwapWindow(window);
    // Some drivers (an offscreen surface) do not submit the frame at the swap.
    f.Flush();
    // Tracking starts afresh with each frame, so its first tracked draw begins with a barrier.
    barrierTarget = 0;
    written.clear();
    // Asked once a frame here, so a reset during drawing comes to light at the next Present or
    // QueryStatus.
    if (robust && f.GetGraphicsResetStatus() != GL_NO_ERROR) {
        lost = true;
        return Result::kDeviceLost;
    }
    return Result::kOk;
}

Result SdlDevice::QueryStatus()
{
    // The state after a failed Reset: there is nothing to wait for, so the caller may try again.
    if (!context)
        return Result::kDeviceNotReset;
    if (robust) {
        // Ready cannot be used here, because it refuses a lost device, and that is just the one to
        // be asked about.
        if (SDL_GL_GetCurrentContext() != context)
            SDL_GL_MakeCurrent(window, context);
        if (f.GetGraphicsResetStatus() != GL_NO_ERROR) {
            lost = true;
            return Result::kDeviceLost;
        }
    }
    // The driver reports the reset until it is over. Once it answers no error, lost is still set,
    // and that combination means ready for Reset.
    return lost ? Result::kDeviceNotReset : Result::kOk;
}

Result SdlDevice::Reset()
{
    CloseContext();
    // Set before Open, so that if it fails the other calls keep answering kDeviceLost. The shared
    // objects are built without going through Ready, so the flag does not hinder them.
    lost = true;
    const Result opened = Open();
    if (opened != Result::kOk) {
        // Drops a half-built context, which leaves QueryStatus answering kDeviceNotReset.
        CloseContext();
        lost = true;
    }
    return opened;
}

} // namespace

void PreferSdlFramebufferFetch(bool on)
{
    FetchPreferred() = on;
}

bool MayMakeSdlDevice()
{
    return IsSet("TALIVEN_FORCE_GL") || ShowsGraphicsDevice();
}

// Must run before the window is created to have an effect on it.
void PrepareSdlWindows()
{
    SetPixelFormatAttributes();
}

Result CreateSdlDevice(WindowHandle window, bool debug, std::unique_ptr<Device>& device)
{
    // Tested before the window or any GL driver is touched, which keeps this refusal cheap.
    if (!MayMakeSdlDevice()) {
        if (Reporting())
            std::fprintf(stderr, "gl: no device: %s (no graphics device)\n", ResultName(Result::kSoftwareRasterizer));
        return Result::kSoftwareRasterizer;
    }
    SDL_Window* sdl = GetSdlWindow(window);
    if (!sdl || !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL)) {
        if (Reporting())
            std::fprintf(stderr, "gl: no device: %s\n", ResultName(Result::kNoWindow));
        return Result::kNoWindow;
    }
    const bool report = Reporting();
    // Reporting needs a debug context for its errors, so it turns one on even when the caller did
    // not ask.
    auto made = std::make_unique<SdlDevice>(sdl, debug || report);
    const Result result = made->Open();
    if (report) {
        if (result == Result::kOk)
            std::fprintf(stderr, "gl: device %s\n", made->GetRendererName().c_str());
        else
            std::fprintf(stderr, "gl: no device: %s\n", ResultName(result));
    }
    // Only a working device reaches the caller. Otherwise made is destroyed on return, which
    // deletes the context, and device keeps what it held.
    if (result == Result::kOk)
        device = std::move(made);
    return result;
}

} // namespace taliven::gl
