/*
 * Decodes PNG files into surfaces and encodes surfaces as PNG files in memory, both through
 * libpng. Load checks the head of the file, reads the header and texts, then hands over to
 * DecodePixels, which sizes the surface and lets libpng write straight into its rows; Encode
 * gathers its input into a plain job for WritePng. The bool functions return true for failure.
 * Errors in libpng arrive as jumps, so each section arms its own setjmp and turns the jump into
 * that return value, leaving cleanup to its caller.
 */
#include "GRAPHICS/CPng.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace taliven {
namespace {

// libpng reports errors by jumping back to the setjmp of the section that called it. Each
// section below is a function without C++ objects of its own, so the jump skips no destructor.
void SilentError(png_structp png, png_const_charp)
{
    // libpng requires that an error handler does not return, so this must leave by the jump; the 1
    // is what setjmp then yields in the section.
    png_longjmp(png, 1);
}

void SilentWarning(png_structp, png_const_charp) {}

void ReadFromFile(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<CFile*>(png_get_io_ptr(png));
    size_t done = 0;
    while (done < length) {
        // Read takes a 32-bit count and returns an int, so one call asks for at most 1 GiB, which
        // fits both.
        const size_t chunk = std::min<size_t>(length - done, 1u << 30);
        const int got = file->Read(data + done, static_cast<uint32_t>(chunk));
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    // A read callback has no return value, so raising an error is how a short file reaches the
    // section that was reading.
    if (done != length)
        png_error(png, "short read");
}

void WriteToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    auto* buffer = static_cast<CMemoryBuffer*>(png_get_io_ptr(png));
    // The length is compared with the limit before it is narrowed to int for Append.
    if (length > static_cast<png_size_t>(CMemoryBuffer::MaxCapacity) ||
        buffer->Append(data, static_cast<int>(length)))
        png_error(png, "output too large");
}

// A chunk length is only a claim of the file, and libpng allocates what a chunk claims. No single
// allocation of the decoder may exceed this (a row of the widest image libpng accepts fits).
constexpr png_alloc_size_t MaxAllocation = 32u << 20;

png_voidp BoundedMalloc(png_structp, png_alloc_size_t size)
{
    // Exactly 32 MiB still passes; one byte more gets null, which libpng handles as running out of
    // memory.
    return size > MaxAllocation ? nullptr : std::malloc(size);
}

void BoundedFree(png_structp, png_voidp p)
{
    std::free(p);
}

struct Header {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
};

bool ReadHeader(png_structp png, png_infop info, Header* header)
{
    // The jump buffer must belong to a function that is still running. Jumping into a section that
    // has returned is undefined, so none relies on the setjmp of an earlier one.
    if (setjmp(png_jmpbuf(png)))
        return true;
    png_read_info(png, info);
    png_get_IHDR(png, info, &header->width, &header->height, &header->depth, &header->colorType,
                 &header->interlace, nullptr, nullptr);
    return false;
}

// Requests the transformations of the chosen format and checks that a decoded row is exactly a
// surface row.
bool SetUpTransforms(png_structp png, png_infop info, const Header* header, int format, bool palette, bool grey,
                     size_t rowBytes)
{
    if (setjmp(png_jmpbuf(png)))
        return true;
    // Grey stays at one byte per pixel. Depths below 8 are scaled to the full range, so a 1-bit
    // sample of 1 becomes 255.
    if (grey) {
        if (header->depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
    } else if (palette) {
        png_set_palette_to_rgb(png);
        if (format == ISurface::PIXEL_BITS_32)
            png_set_tRNS_to_alpha(png);
    } else if (header->colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    // A 24-bit surface pixel still takes four bytes, so an opaque fourth byte is added: a row of
    // 100 RGB pixels grows from 300 to 400 bytes.
    if (format == ISurface::PIXEL_BITS_24)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (header->depth == 16)
        png_set_strip_16(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    // libpng works out the transformed row size here, so this must follow the requests above and
    // precede png_get_rowbytes.
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) != rowBytes;
}

bool ReadPixels(png_structp png, png_infop info, png_bytepp rows)
{
    (void)info;
    if (setjmp(png_jmpbuf(png)))
        return true;
    // An interlaced image is filled in over several passes, so libpng needs all row pointers at
    // once, not one row at a time.
    png_read_image(png, rows);
    // Reading on to the end chunk makes a file that was cut off after its last row fail too.
    png_read_end(png, nullptr);
    return false;
}

bool DecodePixels(ISurface& target, png_structp png, png_infop info, const Header* header)
{
    bool grey = false, palette = false;
    ISurface::PIXEL_BITS format = ISurface::PIXEL_BITS_32;
    const int depth = header->depth;
    switch (header->colorType) {
    case PNG_COLOR_TYPE_GRAY:
        if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
            return true;
        grey = true;
        format = ISurface::PIXEL_BITS_8;
        break;
    case PNG_COLOR_TYPE_RGB:
        if (depth != 8 && depth != 16)
            return true;
        format = ISurface::PIXEL_BITS_24;
        break;
    case PNG_COLOR_TYPE_PALETTE: {
        palette = true;
        png_bytep alphas = nullptr;
        int count = 0;
        // The transparency chunk comes before the pixel data, so ReadHeader has already read it
        // and the format can be chosen before the surface is sized.
        const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) &&
                             png_get_tRNS(png, info, &alphas, &count, nullptr) && count > 0;
        format = hasTrns ? ISurface::PIXEL_BITS_32 : ISurface::PIXEL_BITS_24;
        break;
    }
    // No depth check is needed here, since libpng accepts only 8 and 16 bits for this type when it
    // reads the header.
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        if (depth != 8 && depth != 16)
            return true;
        break;
    default:
        return true;
    }
    // Keeps the narrowing to int below from producing a negative size.
    if (header->width == 0 || header->height == 0 || header->width > 0x7FFFFFFF || header->height > 0x7FFFFFFF)
        return true;
    const int width = static_cast<int>(header->width), height = static_cast<int>(header->height);
    if (target.Init(width, height, format, 0))
        return true;
    const size_t rowBytes = static_cast<size_t>(width) * (grey ? 1 : 4);
    if (SetUpTransforms(png, info, header, format, palette, grey, rowBytes))
        return true;

    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // Row pointers are fetched and used under the lock. An error in libpng comes back as the
    // result of ReadPixels, so Unlock is reached on failure as well.
    target.Lock();
    bool failed = false;
    for (int y = 0; y < height && !failed; ++y) {
        rows[static_cast<size_t>(y)] = target.GetRow(y);
        failed = rows[static_cast<size_t>(y)] == nullptr;
    }
    if (!failed)
        failed = ReadPixels(png, info, rows.data());
    if (!failed)
        target.OnPixelsWritten();
    target.Unlock();
    return failed;
}

// Holds plain values and pointers borrowed from the vectors in Encode, which must stay alive until
// WritePng returns.
struct EncodeJob {
    png_uint_32 width, height;
    int colorType;
    bool stripFiller;
    int level;
    png_textp texts;
    int textCount;
    png_bytepp rows;
};

bool WritePng(png_structp png, png_infop info, CMemoryBuffer* buffer, const EncodeJob* job)
{
    if (setjmp(png_jmpbuf(png)))
        return true;
    png_set_write_fn(png, buffer, WriteToBuffer, nullptr);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, job->level);
    png_set_bgr(png);
    png_set_IHDR(png, info, job->width, job->height, 8, job->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job->textCount > 0)
        png_set_text(png, info, job->texts, job->textCount);
    png_write_info(png, info);
    // When writing, the filler call drops the fourth byte of each pixel. It must follow
    // png_write_info, because libpng needs to know the colour type by then.
    if (job->stripFiller)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, job->rows);
    png_write_end(png, info);
    return false;
}

} // namespace

void CPng::GetExtensions(std::vector<std::string>& extensions)
{
    extensions = {"png", "PNG"};
}

bool CPng::Load(ISurface* target, CFile& file)
{
    unsigned char head[16];
    // Sixteen bytes cover the signature (8), the first chunk's length (4) and its type (4), which
    // is why the type is compared at offset 12.
    if (file.Read(head, sizeof head) != static_cast<int>(sizeof head))
        return true;
    if (png_sig_cmp(head, 0, 4) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return true;
    // libpng checks the signature itself, so it has to start again from the first byte.
    if (file.Seek(0, 0) != 0)
        return true;

    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning, nullptr,
                                               BoundedMalloc, BoundedFree);
    if (!png)
        return true;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return true;
    }
    png_set_read_fn(png, &file, ReadFromFile);

    bool failed = true;
    Header header;
    if (!ReadHeader(png, info, &header)) {
        // Cleared only once the header has been read, so a file rejected earlier leaves the
        // previous texts in place.
        text.clear();
        png_textp texts = nullptr;
        int count = 0;
        png_get_text(png, info, &texts, &count);
        for (int i = 0; i < count; ++i)
            // text_length is 0 for iTXt chunks: the text is read as the string it is.
            text[texts[i].key ? texts[i].key : ""] = texts[i].text ? texts[i].text : "";
        // Without a target the job ends here, before any pixel data is read.
        failed = target ? DecodePixels(*target, png, info, &header) : false;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return failed;
}

bool CPng::Encode(ISurface& source, CMemoryBuffer& buffer, int level, const std::map<std::string, std::string>& textMap)
{
    // Reset before any check, so a failed call does not leave the previous file's size; after an
    // error during writing the buffer may hold part of a file.
    buffer.size = 0;
    EncodeJob job{};
    switch (source.GetPixelBits()) {
    case ISurface::PIXEL_BITS_8:
        job.colorType = PNG_COLOR_TYPE_GRAY;
        break;
    case ISurface::PIXEL_BITS_24:
        job.colorType = PNG_COLOR_TYPE_RGB;
        job.stripFiller = true;
        break;
    case ISurface::PIXEL_BITS_32:
        job.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        break;
    default:
        return true;
    }
    if (source.GetWidth() <= 0 || source.GetHeight() <= 0)
        return true;
    job.width = static_cast<png_uint_32>(source.GetWidth());
    job.height = static_cast<png_uint_32>(source.GetHeight());
    job.level = level;

    std::vector<png_text> texts;
    for (const auto& [key, value] : textMap) {
        png_text t{};
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        // libpng's struct wants mutable pointers, but the strings are only borrowed from textMap;
        // png_set_text makes copies of them.
        t.key = const_cast<char*>(key.c_str());
        t.text = const_cast<char*>(value.c_str());
        t.text_length = value.size();
        texts.push_back(t);
    }
    job.texts = texts.data();
    job.textCount = static_cast<int>(texts.size());

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (!png)
        return true;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return true;
    }
    std::vector<png_bytep> rows(job.height);
    source.Lock();
    bool failed = false;
    for (png_uint_32 y = 0; y < job.height && !failed; ++y) {
        rows[y] = source.GetRow(static_cast<int>(y));
        failed = rows[y] == nullptr;
    }
    job.rows = rows.data();
    if (!failed)
        failed = WritePng(png, info, &buffer, &job);
    source.Unlock();
    png_destroy_write_struct(&png, &info);
    return failed;
}

bool CPng::EncodeNoText(ISurface& source, CMemoryBuffer& buffer, int level)
{
    // Goes through the virtual Encode, so a subclass that replaces it changes this variant too.
    return Encode(source, buffer, level, {});
}

} // namespace taliven
