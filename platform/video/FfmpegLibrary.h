#pragma once
// For platform/video only: the FFmpeg functions the movie player calls, loaded with the first movie
// rather than with the program. Linked in, the five libraries and what they need are some hundred
// shared objects that every start would load and map (tens of milliseconds, some 20 MiB), movie or
// not.
//
// Contract:
// - `LoadFfmpeg` loads the libraries of the versions the headers are of (libavformat.so.<major>
//   and so on) and every function listed here, once per process; it answers false on success, or
//   true with the reason in `why` (the same answer every later call).
// - `Av` answers the functions; only after a successful LoadFfmpeg. The libraries stay loaded.
// - Inline functions of the headers (av_inv_q, av_q2d) are called directly.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

// Every function called through Av(), by its library's name.
#define TALIVEN_FFMPEG_FUNCTIONS(X)                                                                   \
    X(av_channel_layout_copy) X(av_channel_layout_default) X(av_channel_layout_uninit) X(av_dict_free) \
    X(av_dict_set) X(av_find_best_stream) X(av_frame_alloc) X(av_frame_free) X(av_frame_unref)      \
    X(av_guess_frame_rate) X(av_guess_sample_aspect_ratio) X(av_log_set_level) X(av_packet_alloc)    \
    X(av_packet_free) X(av_packet_unref) X(av_read_frame) X(av_reduce) X(av_rescale_q) X(av_strerror) \
    X(avcodec_alloc_context3) X(avcodec_find_decoder) X(avcodec_free_context) X(avcodec_open2)       \
    X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_send_packet)                 \
    X(avformat_alloc_context) X(avformat_close_input) X(avformat_find_stream_info)                   \
    X(avformat_open_input) X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_get_out_samples)  \
    X(swr_init) X(swr_set_matrix) X(sws_freeContext) X(sws_getCachedContext) X(sws_getCoefficients)   \
    X(sws_getColorspaceDetails) X(sws_scale) X(sws_setColorspaceDetails)

namespace taliven::video {

struct FfmpegLibrary {
#define TALIVEN_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    TALIVEN_FFMPEG_FUNCTIONS(TALIVEN_FFMPEG_POINTER)
#undef TALIVEN_FFMPEG_POINTER
};

bool LoadFfmpeg(std::string& why);
const FfmpegLibrary& Av();

} // namespace taliven::video
