#pragma once
// The fixture set of tests/games/formatfiles.py (PSD, .mja and .rft files), written once per test
// binary into a temporary folder that goes with the process; and ImageMagick's convert as a peer.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace formatfiles {

inline bool HaveConvert()
{
    return std::system("command -v convert >/dev/null 2>&1") == 0;
}

// Runs convert with the arguments (shell words); true when it failed.
inline bool Convert(const std::string& arguments)
{
    return std::system(("convert " + arguments + " 2>/dev/null").c_str()) != 0;
}

inline std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The folder holding the set; empty when the script could not write it.
inline const std::string& Folder()
{
    static const std::string folder = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("taliven-formats-" + std::to_string(getpid()));
        const std::string command = "python3 '" TALIVEN_SOURCE_DIR "/tests/games/formatfiles.py' '" + path.string() + "'";
        if (std::system(command.c_str()) != 0) {
            return std::string();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("taliven-formats-" + std::to_string(getpid())),
                                        ignored);
        });
        return path.string();
    }();
    return folder;
}

inline std::string File(const std::string& name)
{
    return Folder() + "/" + name;
}

} // namespace formatfiles
