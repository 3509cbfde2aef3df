#pragma once
// Movie playback: a movie file decoded on a thread of its own, its sound played through the sound
// device, its pictures handed to the engine to present.
//
// Contract:
// - `Movie::Open` takes a native (UTF-8) path and opens only that regular file: the file protocol
//   alone is allowed and only the container formats of kContainerFormats are probed, so a movie
//   can never make the decoder open another file or a URL. Open decodes the first picture and a
//   little sound before it returns; a file that opens but yields neither fails to open.
// - One decoding thread per movie runs the decoder and nothing else; no engine code runs on it.
//   Every `Movie` call comes from one engine thread. With `Options::synchronous` there is no
//   thread at all: `Poll` decodes what is needed on the caller's thread (for tests).
// - Decoded pictures wait in a queue of a few frames and sound in a queue of about a second, so a
//   movie of any length holds a bounded amount of memory.
// - Sound is resampled to the device's rate, 16-bit stereo, and played on one voice that `Poll`
//   refills. The movie's clock is the time of the sound heard; while there is none (no sound
//   track, a gap, the sound ended) the caller's clock carries it on from there.
// - `Poll` shows the latest picture whose time has come (older ones are dropped) and answers
//   `State::Ended` once the last picture has had its time and the sound has played out. A read or
//   decode error that stops the decoder ends the movie the same way; it never hangs.
// - Destroying a movie stops its sound and joins its thread at once (a read in progress is
//   interrupted).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/Audio.h"

namespace taliven::video {

// Demuxers a movie may be probed against (local files of known container formats only).
extern const char* const kContainerFormats;

struct Options {
    // The device the sound plays on; null means audio::OpenDefaultDevice().
    std::shared_ptr<audio::Device> device;
    // Microseconds of a monotonic clock; empty means the steady clock.
    std::function<int64_t()> clock;
    // Decode inside Poll instead of on a thread.
    bool synchronous = false;
};

enum class State { Playing, Ended };

// Where the picture goes inside a target of B, G, R, X pixels; it may reach outside the target.
struct Placement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct Statistics {
    int64_t framesShown = 0;
    // Pictures whose time passed before a poll could show them.
    int64_t framesDropped = 0;
    // Audio frames that had to be thrown away or padded to keep the sound on the clock.
    int64_t soundCorrected = 0;
};

class Movie {
public:
    // Null when the file cannot be opened or decoded; `error`, when given, says why (for logs).
    static std::unique_ptr<Movie> Open(const std::string& nativePath, Options options, std::string* error = nullptr);
    virtual ~Movie() = default;
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // The picture's size in pixels (0 without a picture) and its shape as displayed, x:y with
    // the pixel aspect applied (0:0 without a picture).
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void GetAspectRatio(int& x, int& y) const = 0;
    virtual bool HasSound() const = 0;

    // Starts the clock and the sound. Calls before Start show nothing.
    virtual void Start() = 0;
    // Once per engine frame. `Ended` is final.
    virtual State Poll() = 0;
    // True when the picture to show changed since the last Draw.
    virtual bool HasNewPicture() const = 0;
    // The movie time in microseconds from the start of the movie.
    virtual int64_t GetTime() const = 0;
    // The time of the picture shown; -1 before the first.
    virtual int64_t GetPictureTime() const = 0;
    // Scales the current picture into `placement` of a target `width` x `height` with rows of
    // `pitch` bytes; what the picture leaves uncovered becomes black.
    virtual void Draw(unsigned char* pixels, int width, int height, int pitch, const Placement& placement) = 0;
    virtual Statistics GetStatistics() const = 0;

protected:
    Movie() = default;
};

} // namespace taliven::video
