/*
 * Plays decoded movie sound through a looping ring voice and turns the play cursor into movie
 * time. Refill takes time-stamped chunks from the queue and writes them, or silence, a short lead
 * ahead of the cursor, noting in segments which movie time each stretch holds. Heard advances the
 * played count, wipes what was played and looks the count up in those segments. The counts played
 * and written are in frames and keep growing; only the remainder by the ring's length is a ring
 * position. Open makes the voice, and Refill relies on the count Heard last updated.
 */
#include "platform/video/MovieSound.h"

#include <algorithm>
#include <cstring>

namespace taliven::video {

namespace {

constexpr uint32_t kFrameBytes = 4;  // 16-bit stereo

int64_t FramesToUs(int64_t frames, int rate)
{
    return frames * 1000000 / rate;
}

int64_t UsToFrames(int64_t us, int rate)
{
    return us * rate / 1000000;
}

} // namespace

void PcmQueue::Push(PcmChunk chunk)
{
    // A chunk without one whole frame is left out, so the head chunk always has something to read.
    if (chunk.samples.size() < 2)
        return;
    std::lock_guard<std::mutex> guard(lock);
    frames += static_cast<int64_t>(chunk.samples.size() / 2);
    chunks.push_back(std::move(chunk));
}

int64_t PcmQueue::GetFrames() const
{
    std::lock_guard<std::mutex> guard(lock);
    return frames;
}

bool PcmQueue::GetHeadTime(int64_t& us) const
{
    std::lock_guard<std::mutex> guard(lock);
    if (chunks.empty())
        return false;
    // With a start of 1000000 us, 480 frames taken and a rate of 48000, the head time is 1010000
    // us.
    us = chunks.front().startUs + FramesToUs(static_cast<int64_t>(offset), rate);
    return true;
}

uint32_t PcmQueue::Read(int16_t* out, uint32_t wanted)
{
    std::lock_guard<std::mutex> guard(lock);
    if (chunks.empty())
        return 0;
    PcmChunk& head = chunks.front();
    const size_t left = head.samples.size() / 2 - offset;
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(left, wanted));
    std::memcpy(out, head.samples.data() + offset * 2, size_t(count) * kFrameBytes);
    offset += count;
    frames -= count;
    // A used-up chunk goes at once, so offset stays below the head's length and the next call sees
    // the next chunk's own time.
    if (offset == head.samples.size() / 2) {
        chunks.pop_front();
        offset = 0;
    }
    return count;
}

void PcmQueue::Drop(int64_t count)
{
    std::lock_guard<std::mutex> guard(lock);
    while (count > 0 && !chunks.empty()) {
        const size_t left = chunks.front().samples.size() / 2 - offset;
        if (static_cast<int64_t>(left) <= count) {
            count -= static_cast<int64_t>(left);
            frames -= static_cast<int64_t>(left);
            chunks.pop_front();
            offset = 0;
        } else {
            offset += static_cast<size_t>(count);
            frames -= count;
            count = 0;
        }
    }
}

void PcmQueue::DropUntil(int64_t us)
{
    int64_t head = 0;
    // The lock is taken anew by each call because the mutex is not recursive. At least one frame
    // is dropped each time: a difference shorter than a frame rounds to zero and would loop
    // forever.
    while (GetHeadTime(head) && head < us)
        Drop(std::max<int64_t>(1, UsToFrames(us - head, rate)));
}

MovieSound::MovieSound(std::shared_ptr<audio::Device> soundDevice) : device(std::move(soundDevice))
{
    rate = device ? device->GetRate() : 0;
}

MovieSound::~MovieSound()
{
    Stop();
}

bool MovieSound::Open()
{
    if (!device || rate <= 0)
        return true;
    // At a rate of 48000 the ring holds 96000 frames, or 384000 bytes.
    ringFrames = static_cast<uint32_t>(int64_t(rate) * kRingMs / 1000);
    voice = device->CreateVoice(audio::VoiceFormat{static_cast<uint32_t>(rate), 2, 16}, ringFrames * kFrameBytes);
    failed = voice == nullptr;
    return failed;
}

void MovieSound::Play()
{
    // A voice that does not start is restored and tried once more before the sound is given up.
    if (voice && voice->Play(true) != audio::Result::Ok && (voice->Restore() != audio::Result::Ok ||
                                                             voice->Play(true) != audio::Result::Ok)) {
        failed = true;
    }
}

void MovieSound::Stop()
{
    if (voice)
        voice->Stop();
    // Without a voice, Heard answers false and Refill only discards queued sound that is already
    // past.
    voice.reset();
}

uint8_t* MovieSound::LockRing(uint32_t frame, uint32_t frames)
{
    uint8_t* data = nullptr;
    audio::Result result = voice->Lock(frame * kFrameBytes, frames * kFrameBytes, &data);
    if (result == audio::Result::Lost && voice->Restore() == audio::Result::Ok)
        result = voice->Lock(frame * kFrameBytes, frames * kFrameBytes, &data);
    if (result != audio::Result::Ok) {
        failed = true;
        return nullptr;
    }
    return data;
}

void MovieSound::UnlockRing()
{
    voice->Unlock();
}

void MovieSound::Silence(uint32_t frame, uint32_t frames)
{
    while (frames > 0 && !failed) {
        // A lock here never crosses the ring's end; the rest continues at frame 0 in the next
        // round.
        const uint32_t count = std::min(frames, ringFrames - frame);
        uint8_t* data = LockRing(frame, count);
        if (!data)
            return;
        std::memset(data, 0, size_t(count) * kFrameBytes);
        UnlockRing();
        frames -= count;
        frame = (frame + count) % ringFrames;
    }
}

void MovieSound::AddSegment(uint64_t start, uint64_t frames, int64_t timeUs)
{
    if (!segments.empty()) {
        Segment& last = segments.back();
        const int64_t end = last.timeUs + FramesToUs(static_cast<int64_t>(last.frames), rate);
        // Adjoining pieces become one segment when their times agree within a frame plus 1 us,
        // which absorbs rounding: 21 us at a rate of 48000.
        if (last.start + last.frames == start && std::abs(end - timeUs) <= FramesToUs(1, rate) + 1) {
            last.frames += frames;
            return;
        }
    }
    segments.push_back(Segment{start, frames, timeUs});
}

bool MovieSound::Heard(int64_t elapsedUs, int64_t& timeUs)
{
    if (!voice || failed)
        return false;
    uint32_t position = 0;
    if (voice->GetCurrentPosition(&position) != audio::Result::Ok) {
        failed = true;
        return false;
    }
    const uint32_t now = position / kFrameBytes;
    // Adding the ring's length first keeps the unsigned difference from wrapping: in a ring of
    // 96000, going from 95000 to 1000 gives 2000.
    uint64_t delta = (now + ringFrames - cursor) % ringFrames;
    // A caller that stalled for longer than the ring lets the cursor go round unseen.
    const int64_t elapsedFrames = UsToFrames(elapsedUs, rate);
    // The cursor shows only the remainder, so whole laps are added, rounded to the nearest. With a
    // ring of 96000, a delta of 10000 and 200000 frames elapsed, (190000 + 48000) / 96000 gives 2
    // laps and a delta of 202000.
    if (elapsedFrames >= static_cast<int64_t>(ringFrames) && static_cast<uint64_t>(elapsedFrames) > delta)
        delta += (static_cast<uint64_t>(elapsedFrames) - delta + ringFrames / 2) / ringFrames * ringFrames;
    // What was just played becomes silence, so a late refill never replays old sound.
    Silence(cursor, static_cast<uint32_t>(std::min<uint64_t>(delta, ringFrames)));
    cursor = now;
    played += delta;
    // Segments played to their end are dropped, so the front one is the first that can contain the
    // cursor.
    while (!segments.empty() && segments.front().start + segments.front().frames <= played)
        segments.pop_front();
    if (segments.empty() || segments.front().start > played)
        return false;
    const Segment& segment = segments.front();
    timeUs = segment.timeUs + FramesToUs(static_cast<int64_t>(played - segment.start), rate);
    return true;
}

void MovieSound::Refill(PcmQueue& queue, int64_t nowUs)
{
    if (!voice || failed) {
        // The queue is still emptied up to the clock, so it does not keep sound that will not be
        // played.
        queue.DropUntil(nowUs);
        return;
    }
    if (played > written) {
        // The cursor ran past the sound written: start again at the cursor.
        written = played;
        segments.clear();
    }
    const uint64_t lead = static_cast<uint64_t>(int64_t(rate) * kLeadMs / 1000);
    // The movie time the next written frame should have. The end of the last segment is preferred
    // below because it follows the sound really written, not the caller's clock.
    int64_t expected = nowUs + FramesToUs(static_cast<int64_t>(written - played), rate);
    if (!segments.empty()) {
        const Segment& last = segments.back();
        expected = last.timeUs + FramesToUs(static_cast<int64_t>(last.frames), rate);
    }
    while (written - played < lead && !failed) {
        int64_t head = 0;
        if (!queue.GetHeadTime(head))
            break;
        const uint32_t space = static_cast<uint32_t>(lead - (written - played));
        const uint32_t frame = static_cast<uint32_t>(written % ringFrames);
        if (head < expected - kToleranceUs) {
            // Sound behind its place is cut: 40000 us late at a rate of 48000 drops 1920 frames.
            // The loop then looks at the new head.
            const int64_t late = std::max<int64_t>(1, UsToFrames(expected - head, rate));
            queue.Drop(late);
            corrected += late;
            continue;
        }
        if (head > expected + kToleranceUs) {
            // Sound ahead of its place waits behind silence, limited to the room left in the lead;
            // a longer gap is continued by later calls.
            const uint32_t gap = static_cast<uint32_t>(
                std::min<int64_t>(std::max<int64_t>(1, UsToFrames(head - expected, rate)), space));
            const uint32_t count = std::min(gap, ringFrames - frame);
            Silence(frame, count);
            AddSegment(written, count, expected);
            written += count;
            expected += FramesToUs(count, rate);
            corrected += count;
            continue;
        }
        // Stops at the ring's end: with 96000 frames, a write position of 95000 and room for 9600,
        // this round takes 1000 and the next starts at 0.
        const uint32_t count = std::min(space, ringFrames - frame);
        uint8_t* data = LockRing(frame, count);
        if (!data)
            break;
        const uint32_t got = queue.Read(reinterpret_cast<int16_t*>(data), count);
        UnlockRing();
        // Read stays within one chunk and may give fewer frames than were locked, so only the
        // frames received are counted. The segment takes the chunk's own time, which keeps small
        // deviations from adding up.
        AddSegment(written, got, head);
        written += got;
        expected = head + FramesToUs(got, rate);
    }
}

} // namespace taliven::video
