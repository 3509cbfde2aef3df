#pragma once
// For platform/gl only: the SDL driver behind CreateDevice.
#include "platform/gl/Gl.h"

namespace taliven::gl {

// Whether CreateSdlDevice may find a device: TALIVEN_FORCE_GL=1, or a graphics device is shown.
bool MayMakeSdlDevice();
// Sets the pixel format of GL windows made from now on (no depth or stencil, double-buffered).
void PrepareSdlWindows();
void PreferSdlFramebufferFetch(bool on);
Result CreateSdlDevice(WindowHandle window, bool debug, std::unique_ptr<Device>& device);

} // namespace taliven::gl
