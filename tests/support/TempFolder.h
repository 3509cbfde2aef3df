#pragma once
// A folder of a test's own under the temporary folder (its name holds the process id and a random
// number, as tests of several builds run at once), removed with everything in it at the end.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace taliven::testing {

class TempFolder {
public:
    explicit TempFolder(const std::string& tag)
    {
        path = std::filesystem::temp_directory_path() /
               ("taliven-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return (path / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(path / name, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(path / name); }

    std::filesystem::path path;
};

} // namespace taliven::testing
