extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "platform/video/MovieSound.h"
#include "platform/video/PictureScaler.h"
#include "platform/video/Video.h"

namespace taliven::video {

// Plays a movie by decoding it with FFmpeg into a queue of pictures and a queue of sound, from
// which the engine takes what the movie's clock has reached. OpenFile sets up the decoders,
// decodes the first packets on the caller's thread and starts the worker last. From then on Run
// calls Step while NeedsMoreLocked asks for more, and Step passes packets through DecodeVideo or
// DecodeAudio into the queues. Poll advances the clock, refills the voice, shows the due picture
// and wakes the worker. The helpers that open or set up something return true on failure.
const char* const kContainerFormats = "mov,matroska,avi,asf,mpeg,mpegts,ogg,flv";

namespace {

constexpr AVRational kMicroseconds{1, 1000000};
// Pictures decoded ahead: the decoder wants this many and never holds more than the most.
constexpr size_t kPicturesWanted = 3;
constexpr size_t kPicturesMost = 12;
// 96 MiB, compared with an estimate of two bytes a pixel when the queue's limit is worked out in
// OpenFile.
constexpr int64_t kPictureBytesMost = 96 << 20;
// Sound decoded ahead, in milliseconds.
constexpr int64_t kSoundWantedMs = 500;
constexpr int64_t kSoundMostMs = 2000;
// Broken packets in a row after which the decoder gives up on the file.
constexpr int kErrorsMost = 64;
// Packets Open may read while looking for the first picture and sound.
constexpr int kPrerollPacketsMost = 4096;
// Sound that stays at one time this long while the caller's clock runs has stalled.
constexpr int64_t kSoundStallUs = 500000;
// Longest time the clock runs on between two blocks the device takes.
constexpr int64_t kSoundBlockUs = 50000;
// Sound chunks that jump by more than this from where the last one ended start a new time line.
constexpr int64_t kSoundJumpUs = 100000;

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void QuietLibraries()
{
    // The log level belongs to the whole process, so one call is enough for all movies, and it
    // also quiets any other user of the library.
    static std::once_flag once;
    // The decoder's own warnings about damaged files would otherwise reach standard error.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

int64_t SteadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Owns its frame through a plain pointer without a destructor: whoever removes a Picture from the
// queue must free the frame or pass it on.
struct Picture {
    AVFrame* frame = nullptr;
    int64_t us = 0;
};

class FfmpegMovie final : public Movie {
public:
    explicit FfmpegMovie(Options options);
    ~FfmpegMovie() override;

    bool OpenFile(const std::string& path, std::string& error);

    int GetWidth() const override { return pictureWidth; }
    int GetHeight() const override { return pictureHeight; }
    void GetAspectRatio(int& x, int& y) const override;
    bool HasSound() const override { return audioCodec != nullptr; }
    void Start() override;
    State Poll() override;
    bool HasNewPicture() const override { return newPicture; }
    int64_t GetTime() const override { return clockUs; }
    int64_t GetPictureTime() const override { return currentUs; }
    void Draw(unsigned char* pixels, int width, int height, int pitch, const Placement& placement) override;
    Statistics GetStatistics() const override;

private:
    bool OpenDecoder(int index, AVCodecContext*& codec);
    bool OpenResampler();
    // Reads and decodes one packet; at the end of the input (or on an error that ends it) the
    // decoders are drained and inputDone is set.
    void Step();
    void FinishInput();
    void DecodeVideo(const AVPacket* packet);
    void DecodeAudio(const AVPacket* packet);
    // True when a call to the decoder went wrong; too many in a row end the input.
    bool CountError(int result);
    void PushPicture(AVFrame* frame);
    void PushSound(const AVFrame* frame);
    // The caller must hold `lock`, since this reads the picture queue and inputDone.
    bool NeedsMoreLocked() const;
    void Run();
    void ShowDue(int64_t clock);
    // Reads the picture queue without taking `lock`, which works because OpenFile calls it before
    // the worker exists.
    bool IsQueueFull() const;

    static int Interrupt(void* self);

    Options options;
    AVFormatContext* format = nullptr;
    AVCodecContext* videoCodec = nullptr;
    AVCodecContext* audioCodec = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* decoded = nullptr;
    // The container's start time, subtracted from every stamp so that the movie's own time begins
    // near 0.
    int64_t originUs = 0;
    // How long one picture lasts; 40000 is 25 pictures a second and stays when no frame rate can
    // be guessed.
    int64_t pictureUs = 40000;
    AVRational shape{0, 0};
    int pictureWidth = 0;
    int pictureHeight = 0;
    int errorsInRow = 0;

    // Decoder side. `lock` guards the pictures, the flags and the end time; the sound queue
    // has its own lock.
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Picture> pictures;
    size_t picturesMost = kPicturesMost;
    std::unique_ptr<PcmQueue> sound;
    bool inputDone = false;
    // The latest end of any picture or sound queued so far; the movie cannot end before the clock
    // reaches it.
    int64_t endUs = 0;
    // The time given to the next picture if it carries no stamp: the previous picture's time plus
    // pictureUs.
    int64_t nextPictureUs = 0;
    bool soundTimed = false;
    // The sound's time line: a chunk starts at this base plus the frames resampled since, turned
    // into microseconds. Counting frames instead of adding up rounded durations keeps rounding
    // errors from piling up.
    int64_t soundBaseUs = 0;
    int64_t soundFramesSinceBase = 0;
    // Atomic because Interrupt and Step read it without holding `lock`.
    std::atomic<bool> stopping{false};
    std::thread worker;

    // Engine side.
    std::unique_ptr<MovieSound> voice;
    bool soundOn = false;
    bool started = false;
    bool ended = false;
    bool newPicture = false;
    AVFrame* current = nullptr;
    int64_t currentUs = -1;
    int64_t clockUs = 0;
    int64_t lastTimerUs = 0;
    int64_t lastHeardUs = -1;
    // The caller's clock when lastHeardUs last changed; Poll measures from it both the short run
    // between device blocks and a stall.
    int64_t heardSteadySinceUs = 0;
    Statistics statistics;
    // Counts every picture removed from the queue, shown or not, so that the dropped ones can be
    // worked out by subtraction.
    int64_t picturesTaken = 0;
    PictureScaler scaler;
};

FfmpegMovie::FfmpegMovie(Options movieOptions) : options(std::move(movieOptions))
{
    if (!options.clock)
        options.clock = SteadyMicroseconds;
}

// The worker must be joined before anything it uses is freed. A movie whose OpenFile failed
// halfway also ends here; the free functions accept members that are still null.
FfmpegMovie::~FfmpegMovie()
{
    {
        // Setting the flag under the lock keeps it from falling between the worker's check of the
        // condition and its going to sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
    voice.reset();
    for (Picture& picture : pictures)
        av_frame_free(&picture.frame);
    av_frame_free(&current);
    av_frame_free(&decoded);
    av_packet_free(&packet);
    swr_free(&resampler);
    avcodec_free_context(&videoCodec);
    avcodec_free_context(&audioCodec);
    avformat_close_input(&format);
}

int FfmpegMovie::Interrupt(void* self)
{
    // FFmpeg calls this during blocking reads; a non-zero answer makes the read give up, so the
    // join in the destructor need not wait for it.
    return static_cast<FfmpegMovie*>(self)->stopping.load() ? 1 : 0;
}

bool FfmpegMovie::OpenFile(const std::string& path, std::string& error)
{
    QuietLibraries();
    format = avformat_alloc_context();
    packet = av_packet_alloc();
    decoded = av_frame_alloc();
    if (!format || !packet || !decoded) {
        error = "out of memory";
        return true;
    }
    // Set before the input is opened, so that opening can be interrupted as well.
    format->interrupt_callback.callback = &FfmpegMovie::Interrupt;
    format->interrupt_callback.opaque = this;
    AVDictionary* settings = nullptr;
    av_dict_set(&settings, "protocol_whitelist", "file", 0);
    av_dict_set(&settings, "format_whitelist", kContainerFormats, 0);
    // The "file:" prefix keeps a colon in the path from naming another protocol.
    const std::string url = "file:" + path;
    // On failure this call frees the context and sets `format` to null, so the destructor does not
    // free it again.
    int result = avformat_open_input(&format, url.c_str(), nullptr, &settings);
    av_dict_free(&settings);
    if (result < 0) {
        error = ErrorText(result);
        return true;
    }
    result = avformat_find_stream_info(format, nullptr);
    if (result < 0) {
        error = ErrorText(result);
        return true;
    }
    // Every stream starts out discarded and OpenDecoder turns on the ones that are decoded, so the
    // demuxer can skip the packets of the others.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = AVDISCARD_ALL;
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && !OpenDecoder(video, videoCodec)) {
        videoIndex = video;
        const AVRational rate = av_guess_frame_rate(format, format->streams[video], nullptr);
        // The duration is the inverse of the rate: 30000/1001 pictures a second give 33367
        // microseconds. The clamp keeps odd rates between a millisecond and a second.
        if (rate.num > 0 && rate.den > 0)
            pictureUs = std::clamp<int64_t>(av_rescale_q(1, av_inv_q(rate), kMicroseconds), 1000, 1000000);
        // The shape is read before the decoding thread starts; the demuxer owns the stream after.
        AVRational sample = av_guess_sample_aspect_ratio(format, format->streams[video], nullptr);
        if (sample.num <= 0 || sample.den <= 0)
            sample = AVRational{1, 1};
        pictureWidth = std::max(videoCodec->width, 0);
        pictureHeight = std::max(videoCodec->height, 0);
        // The shape is the pixel size times the pixel aspect, reduced: 720 x 576 with pixels of
        // 16:15 gives 11520:8640, which is 4:3.
        if (videoCodec->width > 0 && videoCodec->height > 0) {
            av_reduce(&shape.num, &shape.den, int64_t(videoCodec->width) * sample.num,
                      int64_t(videoCodec->height) * sample.den, 1 << 30);
        }
        // At two bytes a pixel, 3840 x 2160 takes 16588800 bytes, so the queue holds 6 pictures;
        // 1920 x 1080 would allow 24 and is cut to 12. The lower bound must not fall below
        // kPicturesWanted, or the queue would count as low and full at once.
        const int64_t bytes = int64_t(std::max(videoCodec->width, 1)) * std::max(videoCodec->height, 1) * 2;
        picturesMost = static_cast<size_t>(std::clamp<int64_t>(kPictureBytesMost / bytes, int64_t(kPicturesWanted),
                                                               int64_t(kPicturesMost)));
    }
    const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    if (audio >= 0) {
        voice = std::make_unique<MovieSound>(options.device ? options.device : audio::OpenDefaultDevice());
        if (voice->GetRate() > 0 && !OpenDecoder(audio, audioCodec)) {
            // Without a resampler the movie goes on silently: freeing the codec makes HasSound
            // answer false, and `sound` stays null. `voice` exists even so, which is why later
            // code tests `sound` before using the queue.
            if (OpenResampler()) {
                avcodec_free_context(&audioCodec);
                format->streams[audio]->discard = AVDISCARD_ALL;
            } else {
                audioIndex = audio;
                sound = std::make_unique<PcmQueue>(voice->GetRate());
            }
        }
    }
    if (videoIndex < 0 && audioIndex < 0) {
        error = "no picture or sound the decoder knows";
        return true;
    }
    if (format->start_time != AV_NOPTS_VALUE)
        originUs = av_rescale_q(format->start_time, AVRational{1, AV_TIME_BASE}, kMicroseconds);

    // The first picture and a little sound are decoded here, so a file that opens but decodes
    // to nothing fails now rather than as an empty movie.
    const int64_t soundWanted = sound ? int64_t(voice->GetRate()) * MovieSound::kLeadMs / 1000 : 0;
    // Stops once both kinds are there, the input ends, a queue is full or the packet limit is
    // reached. The test for a full queue matters when one track starts much later than the other,
    // as the early one would otherwise pile up.
    for (int i = 0; i < kPrerollPacketsMost && !inputDone; ++i) {
        const bool havePicture = videoIndex < 0 || !pictures.empty();
        const bool haveSound = !sound || sound->GetFrames() >= soundWanted;
        if ((havePicture && haveSound) || IsQueueFull())
            break;
        Step();
    }
    if (pictures.empty() && (!sound || sound->GetFrames() == 0)) {
        error = "nothing could be decoded";
        return true;
    }
    // Starts last, because everything above uses the decoders and the picture queue without
    // locking.
    if (!options.synchronous)
        worker = std::thread(&FfmpegMovie::Run, this);
    return false;
}

// Returns true on failure and then leaves `codec` null and the stream discarded, so the caller can
// go on without that track.
bool FfmpegMovie::OpenDecoder(int index, AVCodecContext*& codec)
{
    AVStream* stream = format->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return true;
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0) {
        avcodec_free_context(&codec);
        return true;
    }
    codec->pkt_timebase = stream->time_base;
    // The movie's one decoding thread does all the work.
    codec->thread_count = 1;
    if (avcodec_open2(codec, decoder, nullptr) < 0) {
        avcodec_free_context(&codec);
        return true;
    }
    stream->discard = AVDISCARD_DEFAULT;
    return false;
}

bool FfmpegMovie::OpenResampler()
{
    AVChannelLayout in{};
    // A stream that names no channel layout gets the default one for its channel count, with at
    // least one channel assumed.
    if (audioCodec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || audioCodec->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&in, std::max(audioCodec->ch_layout.nb_channels, 1));
    else if (av_channel_layout_copy(&in, &audioCodec->ch_layout) < 0)
        return true;
    AVChannelLayout out{};
    av_channel_layout_default(&out, 2);
    bool failed = audioCodec->sample_rate <= 0 ||
        swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, voice->GetRate(), &in, audioCodec->sample_fmt,
                            audioCodec->sample_rate, 0, nullptr) < 0;
    // Mono sound is heard at its own level from both sides, not 3 dB down as a centre channel.
    if (!failed && in.nb_channels == 1) {
        const double both[2] = {1.0, 1.0};
        failed = swr_set_matrix(resampler, both, 1) < 0;
    }
    failed = failed || swr_init(resampler) < 0;
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    return failed;
}

bool FfmpegMovie::IsQueueFull() const
{
    const bool picturesFull = videoIndex >= 0 && pictures.size() >= picturesMost;
    const bool soundFull = sound && sound->GetFrames() >= int64_t(voice->GetRate()) * kSoundMostMs / 1000;
    return picturesFull || soundFull;
}

bool FfmpegMovie::NeedsMoreLocked() const
{
    if (inputDone || stopping)
        return false;
    // At 48000 Hz the sound is low below 24000 frames and full from 96000. With 2 pictures and
    // 60000 frames decoding goes on for the pictures' sake; at 96000 frames it pauses until some
    // sound has been played or dropped.
    const bool picturesLow = videoIndex >= 0 && pictures.size() < kPicturesWanted;
    const bool picturesFull = videoIndex >= 0 && pictures.size() >= picturesMost;
    const int64_t frames = sound ? sound->GetFrames() : 0;
    const bool soundLow = sound && frames < int64_t(voice->GetRate()) * kSoundWantedMs / 1000;
    const bool soundFull = sound && frames >= int64_t(voice->GetRate()) * kSoundMostMs / 1000;
    // One queue running low keeps the decoder going until the other is full; the engine's clock
    // keeps moving either way, so the full one drains.
    return (picturesLow && !soundFull) || (soundLow && !picturesFull);
}

void FfmpegMovie::Run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(lock);
            // The condition is also true for a stop or the end of the input, so the thread leaves
            // instead of sleeping on.
            wake.wait(guard, [this] { return stopping || inputDone || NeedsMoreLocked(); });
            if (stopping || inputDone)
                return;
        }
        // Runs after the lock is released: decoding takes long, and the push methods take the same
        // non-recursive mutex themselves.
        Step();
    }
}

void FfmpegMovie::Step()
{
    const int result = av_read_frame(format, packet);
    // Nothing was available this time; the input has not ended, so the caller simply tries again.
    if (result == AVERROR(EAGAIN))
        return;
    // Any other negative result ends the input. Unless the movie is stopping, the decoders are
    // drained first so that the pictures and sound they still hold are played.
    if (result < 0) {
        // The end of the file, a cut file or a read error ends the input; a stop ends it at once.
        if (stopping) {
            std::lock_guard<std::mutex> guard(lock);
            inputDone = true;
        } else {
            FinishInput();
        }
        return;
    }
    if (packet->stream_index == videoIndex)
        DecodeVideo(packet);
    else if (packet->stream_index == audioIndex)
        DecodeAudio(packet);
    // The packet is reused for the next read, so its data must be released whichever stream it
    // came from.
    av_packet_unref(packet);
    // Reached with the 65th error counted; ending the input here lets Poll finish the movie with
    // what is already queued.
    if (errorsInRow > kErrorsMost)
        FinishInput();
}

// The order matters: draining the audio decoder still feeds the resampler, so the resampler is
// emptied after it. inputDone is set last, because Poll takes it to mean that nothing more will be
// queued.
void FfmpegMovie::FinishInput()
{
    if (videoCodec)
        DecodeVideo(nullptr);
    if (audioCodec)
        DecodeAudio(nullptr);
    if (resampler && sound) {
        // What the resampler still holds.
        const int count = swr_get_out_samples(resampler, 0);
        // The count is an upper bound, so the chunk is sized by it first and cut down to the
        // frames actually delivered.
        if (count > 0) {
            PcmChunk chunk;
            chunk.samples.resize(size_t(count) * 2);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(chunk.samples.data())};
            const int got = swr_convert(resampler, out, count, nullptr, 0);
            if (got > 0) {
                chunk.samples.resize(size_t(got) * 2);
                chunk.startUs = soundBaseUs + soundFramesSinceBase * 1000000 / voice->GetRate();
                // The sound queue's own lock is taken inside this one, the same order as in
                // NeedsMoreLocked; taking them the other way round elsewhere could deadlock.
                std::lock_guard<std::mutex> guard(lock);
                endUs = std::max(endUs, chunk.startUs + int64_t(got) * 1000000 / voice->GetRate());
                sound->Push(std::move(chunk));
            }
        }
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        inputDone = true;
    }
    wake.notify_all();
}

bool FfmpegMovie::CountError(int result)
{
    // EAGAIN and the end of the stream are normal answers of the send and receive calls, so they
    // count as no error, but they do not reset the count either. A success does.
    if (result >= 0 || result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
        if (result >= 0)
            errorsInRow = 0;
        return false;
    }
    ++errorsInRow;
    return true;
}

void FfmpegMovie::DecodeVideo(const AVPacket* input)
{
    // A null input asks the decoder to drain. An error from that request does not stop the loop,
    // so frames still held are fetched all the same.
    if (CountError(avcodec_send_packet(videoCodec, input)) && input)
        return;
    for (;;) {
        // Each picture needs a frame of its own because the queue keeps it. One packet may give no
        // picture or several, so the loop runs until the decoder has no more.
        AVFrame* frame = av_frame_alloc();
        if (!frame) {
            // Pushes the count past the limit, so Step ends the input once this packet is done.
            errorsInRow = kErrorsMost + 1;
            return;
        }
        const int result = avcodec_receive_frame(videoCodec, frame);
        if (result < 0) {
            av_frame_free(&frame);
            CountError(result);
            return;
        }
        // Hands the frame over to the queue; it must not be freed here afterwards.
        PushPicture(frame);
    }
}

void FfmpegMovie::PushPicture(AVFrame* frame)
{
    int64_t us = nextPictureUs;
    // Stamps are in the stream's time base: with 1/90000, a stamp of 183600 is 2040000
    // microseconds, and an origin of 2000000 puts the picture at 40000.
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        us = av_rescale_q(frame->best_effort_timestamp, format->streams[videoIndex]->time_base, kMicroseconds) - originUs;
    nextPictureUs = us + pictureUs;
    {
        std::lock_guard<std::mutex> guard(lock);
        pictures.push_back(Picture{frame, us});
        endUs = std::max(endUs, us + pictureUs);
    }
}

void FfmpegMovie::DecodeAudio(const AVPacket* input)
{
    if (CountError(avcodec_send_packet(audioCodec, input)) && input)
        return;
    for (;;) {
        const int result = avcodec_receive_frame(audioCodec, decoded);
        if (result < 0) {
            CountError(result);
            return;
        }
        // One frame serves all the sound, unlike the pictures, because PushSound converts the
        // samples into a chunk of its own before the frame is cleared.
        PushSound(decoded);
        av_frame_unref(decoded);
    }
}

void FfmpegMovie::PushSound(const AVFrame* frame)
{
    const int rate = voice->GetRate();
    // An upper bound that includes samples the resampler held back earlier, so a chunk may hold
    // more or fewer frames than this input alone would give.
    const int count = swr_get_out_samples(resampler, frame->nb_samples);
    if (count <= 0)
        return;
    PcmChunk chunk;
    try {
        chunk.samples.resize(size_t(count) * 2);
    } catch (const std::bad_alloc&) {
        return;
    }
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(chunk.samples.data())};
    const int got = swr_convert(resampler, out, count, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    if (got <= 0)
        return;
    chunk.samples.resize(size_t(got) * 2);
    int64_t expected = soundBaseUs + soundFramesSinceBase * 1000000 / rate;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
        const int64_t us = av_rescale_q(frame->best_effort_timestamp, format->streams[audioIndex]->time_base,
                                        kMicroseconds) - originUs;
        // Small differences between stamp and count are ignored, so chunks join without tiny gaps.
        // With 96000 frames since base 0 at 48000 Hz, 2000000 is expected: a stamp of 2030000
        // keeps that time, while 2500000 starts a new time line there.
        if (!soundTimed || std::abs(us - expected) > kSoundJumpUs) {
            soundBaseUs = us;
            soundFramesSinceBase = 0;
            expected = us;
        }
    }
    soundTimed = true;
    chunk.startUs = expected;
    soundFramesSinceBase += got;
    {
        std::lock_guard<std::mutex> guard(lock);
        endUs = std::max(endUs, expected + int64_t(got) * 1000000 / rate);
    }
    sound->Push(std::move(chunk));
}

void FfmpegMovie::GetAspectRatio(int& x, int& y) const
{
    x = shape.num;
    y = shape.den;
}

// A second call does nothing. Until the first one Poll leaves the clock and the queues alone, so
// decoding stops once they are filled.
void FfmpegMovie::Start()
{
    if (started)
        return;
    started = true;
    lastTimerUs = options.clock();
    heardSteadySinceUs = lastTimerUs;
    if (sound) {
        // Open returns true on failure; the movie then runs on the caller's clock alone.
        soundOn = !voice->Open();
        if (soundOn) {
            // The voice gets its first sound before it starts, so that it has something to play at
            // once.
            voice->Refill(*sound, 0);
            voice->Play();
        }
    }
    ShowDue(0);
    if (current)
        ++statistics.framesShown;
    wake.notify_one();
}

State FfmpegMovie::Poll()
{
    if (ended || !started)
        return ended ? State::Ended : State::Playing;
    const int64_t now = options.clock();
    // A clock that steps backwards counts as no time passed.
    const int64_t elapsed = std::max<int64_t>(0, now - lastTimerUs);
    lastTimerUs = now;
    int64_t clock = clockUs + elapsed;
    int64_t heard = 0;
    if (soundOn && voice->Heard(elapsed, heard)) {
        if (heard != lastHeardUs) {
            lastHeardUs = heard;
            heardSteadySinceUs = now;
            clock = heard;
        } else if (now - heardSteadySinceUs >= kSoundStallUs) {
            // A device that stopped taking sound would hold the movie for ever: go on by the clock.
            soundOn = false;
            voice->Stop();
        } else {
            // The device takes sound in blocks; between two the caller's clock runs on.
            clock = heard + std::min(now - heardSteadySinceUs, kSoundBlockUs);
        }
    }
    if (soundOn && voice->HasFailed())
        soundOn = false;
    // Movie time does not go backwards: when the heard time lies behind, the clock stands still
    // until the sound catches up.
    clockUs = std::max(clockUs, clock);
    const AVFrame* before = current;
    if (options.synchronous) {
        // What an ideal decoding thread would have ready by now.
        for (;;) {
            // Taking due pictures first makes room, so NeedsMoreLocked judges the queue as it
            // stands at this time. The guard must end before Step, which locks again.
            ShowDue(clockUs);
            {
                std::lock_guard<std::mutex> guard(lock);
                if (!NeedsMoreLocked())
                    break;
            }
            Step();
        }
    }
    // With the voice off nothing would empty the sound queue; it would fill up, hold back the
    // decoder and keep the end test below from passing. It is therefore dropped in step with the
    // clock.
    if (soundOn)
        voice->Refill(*sound, clockUs);
    else if (sound)
        sound->DropUntil(clockUs + int64_t(MovieSound::kLeadMs) * 1000);
    ShowDue(clockUs);
    if (current != before)
        ++statistics.framesShown;
    // Pictures and sound taken above may have left a queue low, which the sleeping worker learns
    // only through this call.
    wake.notify_one();

    bool over = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Empty queues are not enough: a last picture taken at 960000 and lasting 40000 keeps the
        // movie going until the clock reaches 1000000. The voice must also have played out if it
        // is on.
        over = inputDone && pictures.empty() && (!sound || sound->GetFrames() == 0) && clockUs >= endUs;
    }
    if (over && (!soundOn || voice->IsDrained())) {
        ended = true;
        if (voice)
            voice->Stop();
        return State::Ended;
    }
    return State::Playing;
}

void FfmpegMovie::ShowDue(int64_t clock)
{
    AVFrame* due = nullptr;
    int64_t dueUs = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Goes on to the latest due picture and frees the ones it passes. With pictures at 0,
        // 40000 and 80000 and the clock at 90000, three are taken, the last is kept and two count
        // as dropped.
        while (!pictures.empty() && pictures.front().us <= clock) {
            av_frame_free(&due);
            ++picturesTaken;
            due = pictures.front().frame;
            dueUs = pictures.front().us;
            pictures.pop_front();
        }
    }
    if (!due)
        return;
    // Needs no lock, as `current` belongs to the engine's side; the queue has already given up its
    // claim to the new frame.
    av_frame_free(&current);
    current = due;
    currentUs = dueUs;
    newPicture = true;
}

Statistics FfmpegMovie::GetStatistics() const
{
    Statistics result = statistics;
    // Every picture taken but not counted as shown was passed over: 3 taken and 1 shown make 2
    // dropped.
    result.framesDropped = picturesTaken - statistics.framesShown;
    if (voice)
        result.soundCorrected = voice->GetCorrected();
    return result;
}

void FfmpegMovie::Draw(unsigned char* pixels, int width, int height, int pitch, const Placement& placement)
{
    // Clears only the flag and keeps the picture, so it can be drawn again. Before the first
    // picture `current` is null and the target becomes black.
    newPicture = false;
    scaler.Draw(current, pixels, width, height, pitch, placement);
}

} // namespace

std::unique_ptr<Movie> Movie::Open(const std::string& nativePath, Options options, std::string* error)
{
    auto movie = std::make_unique<FfmpegMovie>(std::move(options));
    std::string why;
    // Returning null destroys the half-opened movie, whose destructor releases whatever was set
    // up. The caller's error text is written only in this case.
    if (movie->OpenFile(nativePath, why)) {
        if (error)
            *error = why;
        return nullptr;
    }
    return movie;
}

} // namespace taliven::video
