/*
 * Loads the FFmpeg libraries at run time and fills a table of function pointers from them. The
 * first call of LoadFfmpeg or Av does the work through Library, and the outcome, good or bad, is
 * kept for the whole process.
 */
#include "platform/video/FfmpegLibrary.h"

#include <array>

#include "platform/os/OsServices.h"

namespace taliven::video {

namespace {

struct Loaded {
    FfmpegLibrary functions;
    bool failed = false;
    std::string why;
};

std::string Soname(const char* library, int major)
{
    return std::string("lib") + library + ".so." + std::to_string(major);
}

Loaded Load()
{
    Loaded loaded;
    const std::array<std::string, 5> names = {
        Soname("avformat", LIBAVFORMAT_VERSION_MAJOR), Soname("avcodec", LIBAVCODEC_VERSION_MAJOR),
        Soname("avutil", LIBAVUTIL_VERSION_MAJOR), Soname("swscale", LIBSWSCALE_VERSION_MAJOR),
        Soname("swresample", LIBSWRESAMPLE_VERSION_MAJOR)};
    // The handles are never given back, since the pointers in the table are valid only while their
    // libraries stay loaded.
    std::array<os::LibraryHandle, 5> libraries{};
    for (size_t i = 0; i < names.size(); ++i) {
        libraries[i] = os::LoadLibrary(names[i]);
        if (!libraries[i]) {
            loaded.failed = true;
            loaded.why = names[i] + " cannot be loaded";
            // Stops at the first missing library, with every function pointer still null.
            return loaded;
        }
    }
    // A miss does not stop the search for the remaining names, so why ends up naming the last
    // function not found.
    auto find = [&](const char* name) -> void* {
        for (os::LibraryHandle library : libraries) {
            if (void* found = os::FindLibrarySymbol(library, name)) {
                return found;
            }
        }
        loaded.failed = true;
        loaded.why = std::string("FFmpeg has no ") + name;
        return nullptr;
    };
// The cast takes its type from the header's declaration, so a pointer has the signature the
// callers were compiled against.
#define TALIVEN_FFMPEG_FIND(name) loaded.functions.name = reinterpret_cast<decltype(&::name)>(find(#name));
    TALIVEN_FFMPEG_FUNCTIONS(TALIVEN_FFMPEG_FIND)
#undef TALIVEN_FFMPEG_FIND
    return loaded;
}

const Loaded& Library()
{
    // A local static is initialised once even if several threads arrive together.
    static const Loaded loaded = Load();
    return loaded;
}

} // namespace

bool LoadFfmpeg(std::string& why)
{
    const Loaded& loaded = Library();
    if (loaded.failed) {
        why = loaded.why;
    }
    return loaded.failed;
}

const FfmpegLibrary& Av()
{
    return Library().functions;
}

} // namespace taliven::video
