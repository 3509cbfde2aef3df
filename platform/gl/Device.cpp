/*
 * Obtains graphics devices, from an installed maker or else from SDL, and puts results into words.
 * The maker and the debug switch are process-wide and read when a device is made, so a change
 * affects later CreateDevice calls and leaves existing devices alone. An installed maker is not
 * told about the debug switch.
 */
#include "platform/gl/Gl.h"
#include "platform/gl/GlSdl.h"
#include "platform/window/SdlWindow.h"

namespace taliven::gl {

namespace {

struct Text {
    const char* name;
    const char* description;
};

Text TextOf(Result result)
{
    switch (result) {
    case Result::kOk: return {"GLR_OK", "The call succeeded."};
    case Result::kDeviceLost: return {"GLR_DEVICE_LOST", "The device is lost and cannot be reset yet."};
    case Result::kDeviceNotReset: return {"GLR_DEVICE_NOT_RESET", "The device is lost and can be reset now."};
    case Result::kNoWindow: return {"GLR_NO_WINDOW", "The window has no surface a GL context can draw to."};
    case Result::kNoContext: return {"GLR_NO_CONTEXT", "No OpenGL 3.3 core context could be made."};
    case Result::kSoftwareRasterizer:
        return {"GLR_SOFTWARE_RASTERIZER", "The context is a software rasteriser, not a hardware device."};
    case Result::kMissingFeature:
        return {"GLR_MISSING_FEATURE", "The context lacks an entry point, extension or shader the renderer needs."};
    case Result::kOutOfMemory: return {"GLR_OUT_OF_MEMORY", "The device has no memory for the texture."};
    case Result::kInvalidCall: return {"GLR_INVALID_CALL", "The arguments are invalid for this call."};
    }
    // Reached by a value that is no listed enumerator; the switch has no default, so compilers can
    // warn when a new result lacks its text.
    return {"GLR_UNKNOWN", "Unknown result."};
}

// A function-local static is built at first use, so the order in which files initialise their
// globals does not matter.
DeviceMaker& Maker()
{
    static DeviceMaker maker;
    return maker;
}

bool& DebugContexts()
{
    static bool on = false;
    return on;
}

} // namespace

const char* ResultName(Result result)
{
    return TextOf(result).name;
}

const char* ResultDescription(Result result)
{
    return TextOf(result).description;
}

Result CreateDevice(WindowHandle window, std::unique_ptr<Device>& device)
{
    // Drops the caller's old device before a new one is made, so two never overlap here and a
    // failing maker does not leave the old one behind.
    device.reset();
    if (Maker())
        return Maker()(window, device);
    return CreateSdlDevice(window, DebugContexts(), device);
}

void RequestWindows(bool on)
{
    RequestOpenGLWindows(on);
    if (on)
        PrepareSdlWindows();
}

void EnableDebugContexts(bool on)
{
    DebugContexts() = on;
}

void PreferFramebufferFetch(bool on)
{
    PreferSdlFramebufferFetch(on);
}

void UseDeviceMaker(DeviceMaker maker)
{
    Maker() = std::move(maker);
}

} // namespace taliven::gl
