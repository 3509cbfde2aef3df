#pragma once
// Test fixtures: PNG files written with libpng directly, and temporary folders.

#include <filesystem>
#include <string>
#include <vector>

namespace pngfixture {

// A fresh folder below the system temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string File(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

struct Image {
    int width = 0, height = 0;
    int colorType = 0; // PNG colour type
    int depth = 8;
    bool interlaced = false;
    // One sample per channel per pixel (unpacked), each within the depth's range.
    std::vector<int> samples;
    std::vector<unsigned char> palette; // R, G, B triples
    std::vector<unsigned char> trns;    // palette alphas
    std::vector<std::pair<std::string, std::string>> texts;
    // libpng's text compression code for every text chunk (tEXt by default; zTXt, iTXt).
    int textCompression = -1;
};

int Channels(int colorType);
// Fills samples with a pattern that uses the whole range of the depth.
void Pattern(Image& image, unsigned seed);
bool Write(const std::string& path, const Image& image);
std::vector<unsigned char> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);

} // namespace pngfixture
