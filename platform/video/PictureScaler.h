#pragma once
// Decoded pictures scaled and converted into the engine's B, G, R, X targets.

#include <vector>

#include "platform/video/Video.h"

struct AVFrame;
struct SwsContext;

namespace taliven::video {

// Keeps the scaler and its colour settings between pictures of one movie. Engine thread only.
class PictureScaler {
public:
    PictureScaler() = default;
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // Scales `picture` into `placement` of the target and blacks out the rest of the target; a
    // null picture, an empty placement or one wholly outside leaves the target black.
    void Draw(const AVFrame* picture, unsigned char* pixels, int width, int height, int pitch,
              const Placement& placement);

private:
    // True when the picture could not be scaled.
    bool Scale(const AVFrame& frame, unsigned char* target, int pitch, int width, int height);

    SwsContext* scaler = nullptr;
    int colourSpace = -1;
    int colourRange = -1;
    std::vector<unsigned char> scratch;
};

} // namespace taliven::video
