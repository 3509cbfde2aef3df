#include "GRAPHICS/Win32/CDsVideo.h"

#include "platform/os/FileSystem.h"

namespace taliven {

CDsVideo::CDsVideo(WindowHandle gameWindow, IGraphicRenderer& graphicRenderer)
    : window(gameWindow), renderer(graphicRenderer)
{
}

CDsVideo::~CDsVideo()
{
    Close();
}

bool CDsVideo::Play(const std::string& name)
{
    Close();
    // Names are looked up as Windows would: without regard to letter case.
    const std::string path = os::ResolveFileName(name);
    if (path.empty()) {
        return true;
    }
    // The sound device opens with the first movie (or sound) and stays open from then on, as the
    // sound players keep it: reopened for each movie, a recording driver would start its file again.
    if (!options.device) {
        options.device = audio::OpenDefaultDevice();
    }
    movie = video::Movie::Open(path, options);
    if (!movie) {
        return true;
    }
    int x = 0, y = 0;
    movie->GetAspectRatio(x, y);
    aspectRatio = x > 0 && y > 0 ? static_cast<double>(x) / static_cast<double>(y) : 0.0;
    Layout();
    movie->Start();
    return false;
}

void CDsVideo::Close()
{
    movie.reset();
}

void CDsVideo::Layout()
{
    if (!movie) {
        return;
    }
    // The back buffer is the part of the window the renderer shows.
    int w = renderer.GetWidth();
    int h = renderer.GetHeight();
    if (w <= 0 || h <= 0) {
        WindowSystem().GetClientSize(window, w, h);
    }
    if (aspectRatio <= 0.0) {
        // No shape to keep: the picture fills the window.
        placement = video::Placement{0, 0, w, h};
    } else if (aspectRatio >= 1.0) {
        const int pictureHeight = static_cast<int>(static_cast<double>(w) / aspectRatio);
        placement = video::Placement{0, (h - pictureHeight) / 2, w, pictureHeight};
    } else {
        const int pictureWidth = static_cast<int>(aspectRatio * static_cast<double>(h));
        placement = video::Placement{(w - pictureWidth) / 2, 0, pictureWidth, h};
    }
    layoutChanged = true;
}

void CDsVideo::PollEnd()
{
    if (movie && movie->Poll() == video::State::Ended) {
        Close();
    }
}

void CDsVideo::Render()
{
    if (!movie || (!movie->HasNewPicture() && !layoutChanged)) {
        return;
    }
    ISurface* target = renderer.GetRenderTarget();
    if (!target || target->GetBytesPerPixel() != 4 || target->GetHeight() <= 0) {
        return;
    }
    renderer.RenderStart();
    target->Lock();
    if (unsigned char* pixels = target->GetRow(0)) {
        movie->Draw(pixels, target->GetWidth(), target->GetHeight(), target->GetPitch(), placement);
        target->OnPixelsWritten();
    }
    target->Unlock();
    renderer.RenderEnd();
    layoutChanged = false;
}

} // namespace taliven
