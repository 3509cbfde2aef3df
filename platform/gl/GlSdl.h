#pragma once
// For platform/gl only: the SDL driver behind CreateDevice.
#include "platform/gl/Gl.h"

namespace taliven::gl {

// Sets the pixel format of GL windows made from now on (no depth or stencil, double-buffered).
void PrepareSdlWindows();
void PreferSdlFramebufferFetch(bool on);
Result CreateSdlDevice(WindowHandle window, bool debug, std::unique_ptr<Device>& device);

} // namespace taliven::gl
