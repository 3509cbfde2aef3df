#pragma once

#include <memory>
#include <string>

#include "GRAPHICS/IGraphicRenderer.h"
#include "platform/video/Video.h"
#include "platform/window/Window.h"

namespace taliven {

// Plays a movie over the whole game window. The graphics system owns one: while a movie is open
// it draws no scene, polls the movie's end once a frame and has the movie present its picture,
// laid out by the movie's shape in the renderer's back buffer with black around it.
class CDsVideo {
public:
    CDsVideo(WindowHandle window, IGraphicRenderer& renderer);
    virtual ~CDsVideo();
    CDsVideo(const CDsVideo&) = delete;
    CDsVideo& operator=(const CDsVideo&) = delete;

    // Closes any movie, then starts the named one: a path in the file system relative to the
    // working folder (pack files are not read), in the system's character set. False on
    // success; on failure nothing is open.
    bool Play(const std::string& name);
    // Stops the movie and its sound at once; nothing when none is open.
    void Close();
    bool IsOpen() const { return movie != nullptr; }
    // Fits the movie to the back buffer: a wide movie fills its width, a tall one its height,
    // centred (a wide movie in a wider window overflows it above and below).
    void Layout();
    // Closes the movie once it has ended (or failed).
    void PollEnd();
    // Presents the movie's picture when it or the layout changed since the last present.
    void Render();
    // How movies are decoded, timed and heard (tests: a fake clock and device, no thread).
    void SetOptions(video::Options movieOptions) { options = std::move(movieOptions); }
    video::Movie* GetMovie() const { return movie.get(); }

    WindowHandle window;
    // The open movie; null when closed.
    std::unique_ptr<video::Movie> movie;
    // Width over height as displayed; 0 when the movie tells none. Kept after Close.
    double aspectRatio = 0.0;
    // The picture's place in the back buffer.
    video::Placement placement;

private:
    IGraphicRenderer& renderer;
    video::Options options;
    bool layoutChanged = false;
};

} // namespace taliven
