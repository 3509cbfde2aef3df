#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/gl/GlFunctions.h"
#include "platform/gl/GlSdl.h"
#include "platform/gl/GlShaders.h"
#include "platform/window/SdlWindow.h"

namespace taliven::gl {

namespace {

bool IsSoftwareRasterizer(const std::string& renderer)
{
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(name) != std::string::npos)
            return true;
    return false;
}

bool ForcedByEnvironment()
{
    const char* force = std::getenv("TALIVEN_FORCE_GL");
    return force && std::strcmp(force, "1") == 0;
}

struct Rect {
    int x, y, width, height;
    bool Overlaps(const Rect& o) const
    {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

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
    Result Present(Texture backBuffer) override;
    Result QueryStatus() override;
    Result Reset() override;
    std::vector<std::string> TakeDebugMessages() override { return std::exchange(messages, {}); }

private:
    struct TextureInfo {
        int width = 0;
        int height = 0;
        Format format = Format::kBgra;
        GLuint framebuffer = 0;
    };

    static void APIENTRY OnDebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                                        const void* self);
    // Makes the context current; false when there is none or the device is lost.
    bool Ready();
    void CloseContext();
    Result BuildProgram();
    TextureInfo* Find(Texture texture);
    GLuint FramebufferOf(Texture texture, TextureInfo& info);
    // Reads of the target see earlier writes to the same pixels only across a barrier.
    void BarrierFor(Texture target, const Rect& rect);

    SDL_Window* window;
    bool debug;
    SDL_GLContext context = nullptr;
    Functions f;
    std::string renderer;
    int maxTextureSize = 0;
    bool robust = false;
    bool lost = false;
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint blank = 0;
    struct {
        GLint rect, size, origin, start, steps, bounds, bilinear, masked, blend, sourceAlpha, opacity, colorKey;
    } uniform{};
    std::unordered_map<Texture, TextureInfo> textures;
    Texture barrierTarget = 0;
    std::vector<Rect> written;
    std::vector<std::string> messages;

    static SdlDevice* current;
};

SdlDevice* SdlDevice::current = nullptr;

void SetPixelFormatAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
}

Result SdlDevice::Open()
{
    SetPixelFormatAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    const int debugFlag = debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0;
    // A robust context reports device resets; where none can be made, an ordinary one serves.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, debugFlag | SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
    context = SDL_GL_CreateContext(window);
    if (!context) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, debugFlag);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
        context = SDL_GL_CreateContext(window);
    }
    SDL_GL_ResetAttributes();
    SetPixelFormatAttributes();
    if (!context)
        return Result::kNoContext;
    current = this;
    if (!f.Load())
        return Result::kMissingFeature;
    const GLubyte* name = f.GetString(GL_RENDERER);
    renderer = name ? reinterpret_cast<const char*>(name) : "";
    if (IsSoftwareRasterizer(renderer) && !ForcedByEnvironment())
        return Result::kSoftwareRasterizer;
    if (!f.TextureBarrier)
        return Result::kMissingFeature;
    f.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    GLint strategy = 0;
    f.GetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &strategy);
    robust = f.GetGraphicsResetStatus && strategy == GL_LOSE_CONTEXT_ON_RESET;
    if (debug && f.DebugMessageCallback) {
        f.Enable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        f.DebugMessageCallback(OnDebugMessage, this);
    }
    if (const Result built = BuildProgram(); built != Result::kOk)
        return built;
    f.Disable(GL_BLEND);
    f.Disable(GL_DEPTH_TEST);
    f.Disable(GL_SCISSOR_TEST);
    f.Disable(GL_CULL_FACE);
    f.Disable(GL_DITHER);
    f.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    f.PixelStorei(GL_PACK_ALIGNMENT, 1);
    SDL_GL_SetSwapInterval(1);
    lost = false;
    return Result::kOk;
}

void APIENTRY SdlDevice::OnDebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                                        const void* self)
{
    if (type == GL_DEBUG_TYPE_ERROR || severity == GL_DEBUG_SEVERITY_HIGH)
        static_cast<SdlDevice*>(const_cast<void*>(self))->messages.emplace_back(message ? message : "");
}

Result SdlDevice::BuildProgram()
{
    auto compile = [this](GLenum kind, const char* source) -> GLuint {
        GLuint shader = f.CreateShader(kind);
        f.ShaderSource(shader, 1, &source, nullptr);
        f.CompileShader(shader);
        GLint ok = 0;
        f.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            f.GetShaderInfoLog(shader, sizeof log, nullptr, log);
            messages.emplace_back(log);
            f.DeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vertex = compile(GL_VERTEX_SHADER, kQuadVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kQuadFragmentShader);
    if (!vertex || !fragment)
        return Result::kMissingFeature;
    program = f.CreateProgram();
    f.AttachShader(program, vertex);
    f.AttachShader(program, fragment);
    f.LinkProgram(program);
    f.DeleteShader(vertex);
    f.DeleteShader(fragment);
    GLint linked = 0;
    f.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = {};
        f.GetProgramInfoLog(program, sizeof log, nullptr, log);
        messages.emplace_back(log);
        return Result::kMissingFeature;
    }
    f.UseProgram(program);
    f.Uniform1i(f.GetUniformLocation(program, "target"), 0);
    f.Uniform1i(f.GetUniformLocation(program, "image"), 1);
    f.Uniform1i(f.GetUniformLocation(program, "mask"), 2);
#define TALIVEN_UNIFORM(name) uniform.name = f.GetUniformLocation(program, #name);
    TALIVEN_UNIFORM(rect)
    TALIVEN_UNIFORM(size)
    TALIVEN_UNIFORM(origin)
    TALIVEN_UNIFORM(start)
    TALIVEN_UNIFORM(steps)
    TALIVEN_UNIFORM(bounds)
    TALIVEN_UNIFORM(bilinear)
    TALIVEN_UNIFORM(masked)
    TALIVEN_UNIFORM(blend)
    TALIVEN_UNIFORM(sourceAlpha)
    TALIVEN_UNIFORM(opacity)
    TALIVEN_UNIFORM(colorKey)
#undef TALIVEN_UNIFORM
    f.GenVertexArrays(1, &vertexArray);
    f.BindVertexArray(vertexArray);
    // Bound where a quad has no mask, so every sampler has a texture.
    f.GenTextures(1, &blank);
    f.BindTexture(GL_TEXTURE_2D, blank);
    const unsigned char zero = 0;
    f.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &zero);
    return Result::kOk;
}

void SdlDevice::CloseContext()
{
    if (!context)
        return;
    // Deleting the context frees every object in it (a reset context has lost them already).
    SDL_GL_DeleteContext(context);
    context = nullptr;
    if (current == this)
        current = nullptr;
    textures.clear();
    program = vertexArray = blank = 0;
    barrierTarget = 0;
    written.clear();
}

bool SdlDevice::Ready()
{
    if (!context || lost)
        return false;
    if (current != this) {
        if (SDL_GL_MakeCurrent(window, context) != 0)
            return false;
        current = this;
    }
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
    texture = 0;
    if (lost)
        return Result::kDeviceLost;
    if (!Ready())
        return Result::kNoContext;
    if (width <= 0 || height <= 0 || width > maxTextureSize || height > maxTextureSize)
        return Result::kInvalidCall;
    while (f.GetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    f.GenTextures(1, &name);
    f.BindTexture(GL_TEXTURE_2D, name);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    const bool grey = format == Format::kGrey;
    f.TexImage2D(GL_TEXTURE_2D, 0, grey ? GL_R8 : GL_RGBA8, width, height, 0, grey ? GL_RED : GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    const GLenum error = f.GetError();
    if (error != GL_NO_ERROR || name == 0) {
        f.DeleteTextures(1, &name);
        return error == GL_OUT_OF_MEMORY ? Result::kOutOfMemory : Result::kInvalidCall;
    }
    textures[name] = TextureInfo{width, height, format, 0};
    texture = name;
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
    if (barrierTarget == texture)
        barrierTarget = 0;
}

Result SdlDevice::Upload(Texture texture, int y, int rows, const unsigned char* pixels, int pitch)
{
    TextureInfo* info = Find(texture);
    if (lost)
        return Result::kDeviceLost;
    const int bytes = info && info->format == Format::kGrey ? 1 : 4;
    if (!info || !pixels || y < 0 || rows <= 0 || y + rows > info->height || pitch % bytes != 0 ||
        pitch < info->width * bytes)
        return Result::kInvalidCall;
    if (!Ready())
        return Result::kNoContext;
    f.BindTexture(GL_TEXTURE_2D, texture);
    f.PixelStorei(GL_UNPACK_ROW_LENGTH, pitch / bytes);
    f.TexSubImage2D(GL_TEXTURE_2D, 0, 0, y, info->width, rows, bytes == 1 ? GL_RED : GL_BGRA, GL_UNSIGNED_BYTE,
                    pixels);
    f.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return Result::kOk;
}

Result SdlDevice::Read(Texture texture, int y, int rows, unsigned char* pixels, int pitch)
{
    TextureInfo* info = Find(texture);
    if (lost)
        return Result::kDeviceLost;
    const int bytes = info && info->format == Format::kGrey ? 1 : 4;
    if (!info || !pixels || y < 0 || rows <= 0 || y + rows > info->height || pitch % bytes != 0 ||
        pitch < info->width * bytes)
        return Result::kInvalidCall;
    if (!Ready())
        return Result::kNoContext;
    f.BindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferOf(texture, *info));
    f.PixelStorei(GL_PACK_ROW_LENGTH, pitch / bytes);
    f.ReadPixels(0, y, info->width, rows, bytes == 1 ? GL_RED : GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    f.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    return Result::kOk;
}

void SdlDevice::Clear(Texture target, std::uint32_t value)
{
    TextureInfo* info = Find(target);
    if (!info || !Ready())
        return;
    f.BindFramebuffer(GL_DRAW_FRAMEBUFFER, FramebufferOf(target, *info));
    const auto byte = [value](int shift) { return static_cast<float>((value >> shift) & 0xFF) / 255.0f; };
    const float rgba[4] = {info->format == Format::kGrey ? byte(0) : byte(16), byte(8), byte(0), byte(24)};
    f.ClearBufferfv(GL_COLOR, 0, rgba);
    if (barrierTarget == target)
        written.push_back(Rect{0, 0, info->width, info->height});
}

void SdlDevice::BarrierFor(Texture target, const Rect& rect)
{
    constexpr size_t kMaxTracked = 256;
    const bool overlaps =
        std::any_of(written.begin(), written.end(), [&rect](const Rect& r) { return r.Overlaps(rect); });
    if (target != barrierTarget || overlaps || written.size() >= kMaxTracked) {
        f.TextureBarrier();
        barrierTarget = target;
        written.clear();
    }
    written.push_back(rect);
}

void SdlDevice::Draw(Texture target, const Quad& q)
{
    TextureInfo* info = Find(target);
    TextureInfo* image = Find(q.image);
    if (!info || !image || image->format != Format::kBgra || info->format != Format::kBgra || q.width <= 0 ||
        q.height <= 0 || !Ready())
        return;
    const Rect rect{std::max(q.x, 0), std::max(q.y, 0), std::min(q.x + q.width, info->width) - std::max(q.x, 0),
                    std::min(q.y + q.height, info->height) - std::max(q.y, 0)};
    if (rect.width <= 0 || rect.height <= 0)
        return;
    TextureInfo* mask = Find(q.mask);
    const bool masked = mask && mask->format == Format::kGrey;
    // The source rectangle never reaches past the image.
    const int right = std::min(q.right, image->width - 1), bottom = std::min(q.bottom, image->height - 1);
    const int left = std::max(q.left, 0), top = std::max(q.top, 0);

    f.BindFramebuffer(GL_DRAW_FRAMEBUFFER, FramebufferOf(target, *info));
    f.Viewport(0, 0, info->width, info->height);
    f.UseProgram(program);
    f.BindVertexArray(vertexArray);
    f.ActiveTexture(GL_TEXTURE0);
    f.BindTexture(GL_TEXTURE_2D, target);
    f.ActiveTexture(GL_TEXTURE1);
    f.BindTexture(GL_TEXTURE_2D, q.image);
    f.ActiveTexture(GL_TEXTURE2);
    f.BindTexture(GL_TEXTURE_2D, masked ? q.mask : blank);
    f.Uniform4i(uniform.rect, rect.x, rect.y, rect.width, rect.height);
    f.Uniform2i(uniform.size, info->width, info->height);
    f.Uniform2i(uniform.origin, q.originX, q.originY);
    f.Uniform2i(uniform.start, q.u, q.v);
    f.Uniform4i(uniform.steps, q.dudx, q.dvdx, q.dudy, q.dvdy);
    f.Uniform4i(uniform.bounds, left, top, right, bottom);
    f.Uniform1i(uniform.bilinear, q.bilinear ? 1 : 0);
    f.Uniform1i(uniform.masked, masked ? 1 : 0);
    f.Uniform1i(uniform.blend, static_cast<int>(q.blend));
    f.Uniform1i(uniform.sourceAlpha, q.sourceAlpha ? 1 : 0);
    f.Uniform1i(uniform.opacity, std::clamp(q.opacity, 0, 255));
    f.Uniform1i(uniform.colorKey, static_cast<GLint>(q.colorKey & 0xFFFFFFu));
    BarrierFor(target, rect);
    f.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

Result SdlDevice::Present(Texture backBuffer)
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
    f.BindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferOf(backBuffer, *info));
    f.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    f.Viewport(0, 0, drawableWidth, drawableHeight);
    if (drawableWidth != info->width || drawableHeight != info->height) {
        f.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        f.Clear(GL_COLOR_BUFFER_BIT);
    }
    // Memory row 0 is the top of the window: the blit turns the rows over.
    f.BlitFramebuffer(0, 0, info->width, info->height, 0, drawableHeight, info->width,
                      drawableHeight - info->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window);
    barrierTarget = 0;
    written.clear();
    if (robust && f.GetGraphicsResetStatus() != GL_NO_ERROR) {
        lost = true;
        return Result::kDeviceLost;
    }
    return Result::kOk;
}

Result SdlDevice::QueryStatus()
{
    if (!context)
        return Result::kDeviceNotReset;
    if (robust) {
        if (current != this && SDL_GL_MakeCurrent(window, context) == 0)
            current = this;
        if (f.GetGraphicsResetStatus() != GL_NO_ERROR) {
            lost = true;
            return Result::kDeviceLost;
        }
    }
    return lost ? Result::kDeviceNotReset : Result::kOk;
}

Result SdlDevice::Reset()
{
    CloseContext();
    lost = true;
    const Result opened = Open();
    if (opened != Result::kOk) {
        CloseContext();
        lost = true;
    }
    return opened;
}

} // namespace

void PrepareSdlWindows()
{
    SetPixelFormatAttributes();
}

Result CreateSdlDevice(WindowHandle window, bool debug, std::unique_ptr<Device>& device)
{
    SDL_Window* sdl = GetSdlWindow(window);
    if (!sdl || !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL))
        return Result::kNoWindow;
    auto made = std::make_unique<SdlDevice>(sdl, debug);
    const Result result = made->Open();
    if (result == Result::kOk)
        device = std::move(made);
    return result;
}

} // namespace taliven::gl
