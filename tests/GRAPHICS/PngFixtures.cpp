/*
 * Writes PNG files through libpng directly, so that a reader can be tested on files its own
 * encoder did not make, and provides the scratch folders and raw byte access the tests need. The
 * caller sets an Image's size, colour type, depth and palette first; Pattern then derives the
 * samples from them, and Write turns the whole into a file. Pattern and Write both go through
 * Channels, so they agree on how many samples a pixel takes.
 */
#include "PngFixtures.h"

#include <png.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

namespace pngfixture {

TempDir::TempDir()
{
    // The counter tells apart folders made within one process, and the random number those of
    // processes running side by side.
    static std::atomic<int> counter{0};
    std::random_device rd;
    path = std::filesystem::temp_directory_path() /
           ("taliven-gfx-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir()
{
    // The overload taking an error code reports failure without throwing, since an exception
    // leaving a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

int Channels(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1; // palette index
    }
}

void Pattern(Image& image, unsigned seed)
{
    std::mt19937 rng(seed);
    const int n = image.width * image.height * Channels(image.colorType);
    // The largest sample is 15 at depth 4 and 65535 at depth 16. A palette picture is bound by its
    // last entry instead: 16 entries at depth 8 give 15.
    int top = (1 << image.depth) - 1;
    if (image.colorType == PNG_COLOR_TYPE_PALETTE)
        top = static_cast<int>(image.palette.size() / 3) - 1;
    image.samples.resize(n);
    // Samples 0 and 1 are forced to the two extremes, so both occur whatever the seed yields.
    for (int i = 0; i < n; ++i)
        image.samples[i] = i == 0 ? 0 : i == 1 ? top : static_cast<int>(rng() % (top + 1));
}

bool Write(const std::string& path, const Image& image)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int channels = Channels(image.colorType);
    const int bytesPerSample = image.depth == 16 ? 2 : 1;
    std::vector<std::vector<unsigned char>> rows(image.height);
    for (int y = 0; y < image.height; ++y) {
        rows[y].resize(static_cast<size_t>(image.width) * channels * bytesPerSample);
        for (int i = 0; i < image.width * channels; ++i) {
            const int v = image.samples[static_cast<size_t>(y) * image.width * channels + i];
            if (bytesPerSample == 2) {
                // PNG stores 16-bit samples high byte first: 0x1234 becomes 0x12, 0x34.
                rows[y][i * 2] = static_cast<unsigned char>(v >> 8);
                rows[y][i * 2 + 1] = static_cast<unsigned char>(v);
            } else {
                rows[y][i] = static_cast<unsigned char>(v);
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    std::vector<png_text> texts;
    for (const auto& [k, v] : image.texts) {
        png_text t{};
        t.compression = image.textCompression;
        t.key = const_cast<char*>(k.c_str());
        t.text = const_cast<char*>(v.c_str());
        t.text_length = v.size();
        // Both iTXt codes lie at or above this constant, and iTXt takes its length from a field of
        // its own.
        if (t.compression >= PNG_ITXT_COMPRESSION_NONE)
            t.itxt_length = v.size();
        texts.push_back(t);
    }
    // An error in a libpng call below jumps back here. The vectors are all built before this
    // point, so the jump skips no destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, image.width, image.height, image.depth, image.colorType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(image.palette.data()),
                     static_cast<int>(image.palette.size() / 3));
    if (!image.trns.empty())
        png_set_tRNS(png, info, image.trns.data(), static_cast<int>(image.trns.size()), nullptr);
    if (!texts.empty())
        png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    // The rows hold one sample per byte even at depths 1, 2 and 4; this makes libpng pack them
    // while writing.
    if (image.depth < 8)
        png_set_packing(png);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace pngfixture
