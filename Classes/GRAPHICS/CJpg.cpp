#include "GRAPHICS/CJpg.h"

#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <new>
#include <vector>

namespace taliven {
namespace {

// libjpeg reports errors through error_exit, which jumps back to the setjmp of the section that
// called the library. Each section below is a function without C++ objects of its own, so the
// jump skips no destructor; the decompression object is destroyed by the caller either way.
struct Decompressor {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    std::jmp_buf jump;
};

void JumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Decompressor*>(info->client_data)->jump, 1);
}

// Warnings (data ending early, extra bytes between markers) are not worth a line on stderr.
void Silent(j_common_ptr) {}

// libjpeg needs memory of its own beyond the rows (whole-image coefficients of a progressive
// file); past this it fails instead of taking what a small file merely claims.
constexpr long kMaxLibraryMemory = 1L << 30;

// Creates the object and reads the header of the JPEG in memory; false on success.
bool Open(Decompressor& d, const unsigned char* data, int size)
{
    d.info.err = jpeg_std_error(&d.error);
    d.error.error_exit = JumpOut;
    d.error.output_message = Silent;
    d.info.client_data = &d;
    if (setjmp(d.jump)) {
        return true;
    }
    jpeg_create_decompress(&d.info);
    d.info.mem->max_memory_to_use = kMaxLibraryMemory;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.info, TRUE);
    return false;
}

bool Start(Decompressor& d, J_COLOR_SPACE space)
{
    if (setjmp(d.jump)) {
        return true;
    }
    d.info.out_color_space = space;
    d.info.dct_method = JDCT_IFAST;
    d.info.do_fancy_upsampling = FALSE;
    d.info.quantize_colors = FALSE;
    d.info.dither_mode = JDITHER_NONE;
    d.info.two_pass_quantize = FALSE;
    jpeg_start_decompress(&d.info);
    return false;
}

// The grey rows one after the other into out (width x height bytes).
bool ReadGrey(Decompressor& d, unsigned char* out)
{
    if (setjmp(d.jump)) {
        return true;
    }
    const size_t width = d.info.output_width;
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = out + d.info.output_scanline * width;
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1) {
            return true;
        }
    }
    return false;
}

// The rows straight into the surface's rows (as many at a time as the library gives, so that
// its upsampler writes in place); with a mask, its bytes become the fourth byte.
bool ReadIntoSurface(Decompressor& d, JSAMPROW* rows, const unsigned char* mask)
{
    if (setjmp(d.jump)) {
        return true;
    }
    const size_t width = d.info.output_width;
    while (d.info.output_scanline < d.info.output_height) {
        const JDIMENSION first = d.info.output_scanline;
        const JDIMENSION read = jpeg_read_scanlines(&d.info, rows + first, d.info.output_height - first);
        if (read == 0) {
            return true;
        }
        for (JDIMENSION y = first; mask && y < first + read; ++y) {
            const unsigned char* alpha = mask + y * width;
            for (size_t x = 0; x < width; ++x) {
                rows[y][x * 4 + 3] = alpha[x];
            }
        }
    }
    return false;
}

bool Finish(Decompressor& d)
{
    if (setjmp(d.jump)) {
        return true;
    }
    jpeg_finish_decompress(&d.info);
    return false;
}

bool StartsLikeJpeg(const unsigned char* data, int size)
{
    return data && size > 1 && data[0] == 0xFF && data[1] == 0xD8;
}

long long PixelCount(const Decompressor& d)
{
    return static_cast<long long>(d.info.image_width) * d.info.image_height;
}

} // namespace

CJpg::CJpg() = default;

CJpg::~CJpg() = default;

void CJpg::GetExtensions(std::vector<std::string>& extensions)
{
    extensions = {"jpg", "jpeg", "JPG", "JPEG"};
}

bool CJpg::Load(ISurface* target, CFile& file)
{
    if (!target) {
        return true;
    }
    const int position = file.Tell();
    const int size = file.GetSize() - (position > 0 ? position : 0);
    if (size <= 1) {
        return true;
    }
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[static_cast<size_t>(size)]);
    if (!bytes || file.Read(bytes.get(), static_cast<uint32_t>(size)) != size) {
        return true;
    }
    return Decode(target, bytes.get(), size, nullptr, 0);
}

bool CJpg::Decode(ISurface* target, const unsigned char* data, int size, const unsigned char* alpha, int alphaSize)
{
    if (!target || !StartsLikeJpeg(data, size)) {
        return true;
    }
    // Both headers are read before anything is decoded, so that a mismatch costs nothing.
    Decompressor colour{};
    Decompressor grey{};
    const bool withAlpha = alpha != nullptr;
    bool failed = Open(colour, data, size) || PixelCount(colour) > kMaxPixels ||
                  (colour.info.num_components != 3 && (colour.info.num_components != 1 || withAlpha));
    if (!failed && withAlpha) {
        failed = alphaSize <= 0 || Open(grey, alpha, alphaSize) || grey.info.num_components != 1 ||
                 grey.info.image_width != colour.info.image_width ||
                 grey.info.image_height != colour.info.image_height;
        if (!failed) {
            const size_t pixels = static_cast<size_t>(PixelCount(grey));
            if (pixels > maskCapacity) {
                mask.reset(new (std::nothrow) unsigned char[pixels]);
                maskCapacity = mask ? pixels : 0;
            }
            failed = !mask || Start(grey, JCS_GRAYSCALE) || ReadGrey(grey, mask.get()) || Finish(grey);
        }
    }
    if (!failed) {
        const bool isGrey = colour.info.num_components == 1;
        failed = Start(colour, isGrey ? JCS_GRAYSCALE : JCS_EXT_BGRA) ||
                 target->Init(static_cast<int>(colour.info.output_width), static_cast<int>(colour.info.output_height),
                              isGrey ? ISurface::PIXEL_BITS_8
                                     : (withAlpha ? ISurface::PIXEL_BITS_32 : ISurface::PIXEL_BITS_24),
                              0);
        if (!failed) {
            target->Lock();
            std::vector<JSAMPROW> rows(colour.info.output_height);
            for (size_t y = 0; y < rows.size() && !failed; ++y) {
                rows[y] = target->GetRow(static_cast<int>(y));
                failed = rows[y] == nullptr;
            }
            failed = failed || ReadIntoSurface(colour, rows.data(), withAlpha ? mask.get() : nullptr);
            if (!failed) {
                target->OnPixelsWritten();
            }
            target->Unlock();
            failed = failed || Finish(colour);
        }
    }
    jpeg_destroy_decompress(&grey.info);
    jpeg_destroy_decompress(&colour.info);
    return failed;
}

} // namespace taliven
