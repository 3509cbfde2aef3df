#pragma once
// The sound of a movie: a queue of decoded sound that the decoding thread fills, and the voice
// that plays it and tells which movie time is being heard.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/Audio.h"

namespace taliven::video {

// Interleaved 16-bit stereo at the device's rate; `startUs` is the movie time of its first frame.
struct PcmChunk {
    int64_t startUs = 0;
    std::vector<int16_t> samples;
};

// Decoded sound waiting to be played. Any thread may call; every call takes the queue's lock.
class PcmQueue {
public:
    explicit PcmQueue(int rate) : rate(rate) {}
    void Push(PcmChunk chunk);
    int64_t GetFrames() const;
    // The movie time of the next frame; false when the queue is empty.
    bool GetHeadTime(int64_t& us) const;
    // Copies up to `frames` frames of the head chunk only (a chunk's time is its own); answers
    // the frames copied.
    uint32_t Read(int16_t* out, uint32_t frames);
    void Drop(int64_t frames);
    // Drops every frame whose time is before `us`.
    void DropUntil(int64_t us);

private:
    const int rate;
    mutable std::mutex lock;
    std::deque<PcmChunk> chunks;
    size_t offset = 0;  // frames of the head chunk already taken
    int64_t frames = 0;
};

// One looping voice a little ahead of its play cursor. Engine thread only.
class MovieSound {
public:
    static constexpr int kRingMs = 2000;
    static constexpr int kLeadMs = 200;
    // Sound whose time is this far off the clock is cut or padded to meet it.
    static constexpr int64_t kToleranceUs = 30000;

    explicit MovieSound(std::shared_ptr<audio::Device> device);
    ~MovieSound();
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

    int GetRate() const { return rate; }
    // Makes the (silent, stopped) voice; true on failure.
    bool Open();
    void Play();
    void Stop();
    // Counts what the cursor has played since the last call (`elapsedUs` of the caller's clock
    // resolves a cursor that went round the ring unseen). True, with the movie time at the
    // cursor, while the cursor is inside sound written from the queue.
    bool Heard(int64_t elapsedUs, int64_t& timeUs);
    // Writes queued sound ahead of the cursor up to the lead, meeting the clock: `nowUs` is the
    // movie time at the cursor now.
    void Refill(PcmQueue& queue, int64_t nowUs);
    // Everything written has been played.
    bool IsDrained() const { return played >= written; }
    // The voice was lost for good; the movie goes on without sound.
    bool HasFailed() const { return failed; }
    int64_t GetCorrected() const { return corrected; }

private:
    struct Segment {
        uint64_t start = 0;  // in frames written since the start
        uint64_t frames = 0;
        int64_t timeUs = 0;  // movie time of the first frame
    };

    // Locks a range of the ring, restoring a lost voice once. Null on failure (failed is set).
    uint8_t* LockRing(uint32_t frame, uint32_t frames);
    void UnlockRing();
    void Silence(uint32_t frame, uint32_t frames);
    void AddSegment(uint64_t start, uint64_t frames, int64_t timeUs);

    std::shared_ptr<audio::Device> device;
    std::unique_ptr<audio::Voice> voice;
    int rate = 0;
    uint32_t ringFrames = 0;
    uint32_t cursor = 0;
    uint64_t played = 0;
    uint64_t written = 0;
    std::deque<Segment> segments;
    int64_t corrected = 0;
    bool failed = false;
};

} // namespace taliven::video
