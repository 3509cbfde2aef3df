#pragma once
// Test movies, made by Debian's ffmpeg into a folder of the test's own.

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/TempFolder.h"

namespace taliven::testing {

class MovieFolder {
public:
    // A 441 Hz tone: Goertzel windows of 100 samples at 44.1 kHz hold it whole.
    static constexpr double kToneHz = 441.0;

    std::string Path(const std::string& name) const { return folder.File(name); }

    // Runs ffmpeg with the arguments and the output path; "" when it failed.
    std::string Make(const std::string& name, const std::string& arguments) const
    {
        const std::string path = Path(name);
        const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " '" + path + "'";
        return std::system(command.c_str()) == 0 ? path : std::string();
    }

    // `seconds` of one colour (0xRRGGBB) at 30 frames a second, with the tone when asked.
    std::string Coloured(const std::string& name, const std::string& size, double seconds, bool tone,
                         const std::string& colour = "0x3366CC", const std::string& extra = "") const
    {
        std::string arguments = "-f lavfi -i color=c=" + colour + ":s=" + size + ":r=30:d=" + std::to_string(seconds);
        if (tone) {
            arguments += " -f lavfi -i sine=frequency=441:sample_rate=44100:duration=" + std::to_string(seconds) +
                " -c:a aac -b:a 128k";
        }
        return Make(name, arguments + " -c:v libx264 -pix_fmt yuv420p -g 15 " + extra);
    }

    // 30 pictures at 30 a second, no sound; picture N is grey of luma 16 + 7 N, coded losslessly.
    std::string FrameIndex(const std::string& name = "index.mp4") const
    {
        return Make(name, "-f lavfi -i color=c=black:s=64x48:r=30:d=1,format=yuv420p,"
                          "geq=lum='16+7*N':cb=128:cr=128 -c:v libx264 -qp 0 -pix_fmt yuv420p -g 10");
    }

    // The picture number of a grey B, G, R pixel of FrameIndex.
    static int IndexOfGrey(int grey) { return static_cast<int>(grey * 219.0 / 255.0 / 7.0 + 0.5); }

    // A copy of `from` cut to `fraction` of its bytes.
    std::string Cut(const std::string& from, const std::string& name, double fraction) const
    {
        std::ifstream in(from, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.resize(static_cast<size_t>(bytes.size() * fraction));
        return Write(name, bytes);
    }

    // A copy of `from` with runs of random bytes written over the middle half.
    std::string Damaged(const std::string& from, const std::string& name) const
    {
        std::ifstream in(from, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::mt19937 random(20);
        for (size_t at = bytes.size() / 4; at + 64 < bytes.size() * 3 / 4; at += 2048) {
            for (size_t i = 0; i < 64; ++i)
                bytes[at + i] = static_cast<char>(random());
        }
        return Write(name, bytes);
    }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        folder.Write(name, bytes);
        return Path(name);
    }

private:
    TempFolder folder{"movies"};
};

} // namespace taliven::testing
