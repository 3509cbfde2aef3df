/*
 * Decodes Photoshop documents into surfaces, either the merged picture through Load or the single
 * layers through LoadLayers. Functions here that return bool report failure as true, so calls are
 * chained with || and stop at the first error. File sections are skipped or copied into memory,
 * which CBigEndianCursor then walks with bounds checks. ReadPlanes goes over pixel data twice,
 * first without a surface to prove that the bytes exist and then to decode them, after which
 * FinishAlpha settles the fourth byte. Decoding relies on four bytes per pixel, also for surfaces
 * made as PIXEL_BITS_24.
 */
#include "GRAPHICS/CPsdLoader.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "GRAPHICS/ILayer.h"
#include "GRAPHICS/ILayerFactory.h"
#include "GRAPHICS/ISurfaceFactory.h"
#include "base/ByteOrder.h"

namespace taliven {
namespace {

// Channel 0 (red), 1 (green), 2 (blue) and the alpha channel into the B, G, R, A pixel.
constexpr int kCompositeByte[4] = {2, 1, 0, 3};
constexpr size_t kHeaderSize = 26;

// Big-endian fields of a block in memory; a read past its end fails and moves nothing.
class CBigEndianCursor {
public:
    // Keeps a pointer and not a copy, so the block must outlive the cursor. position never exceeds
    // size, which keeps Remaining from wrapping below zero.
    CBigEndianCursor(const uint8_t* data, size_t size) : data(data), size(size) {}
    size_t Remaining() const { return size - position; }
    const uint8_t* Here() const { return data + position; }
    bool Bytes(size_t count, const uint8_t*& out)
    {
        // Comparing with the rest avoids the sum position + count, which could wrap for a huge
        // count.
        if (count > Remaining()) {
            return true;
        }
        out = data + position;
        position += count;
        return false;
    }
    bool Skip(size_t count)
    {
        const uint8_t* ignored = nullptr;
        return Bytes(count, ignored);
    }
    bool U8(uint32_t& out)
    {
        const uint8_t* p = nullptr;
        if (Bytes(1, p)) {
            return true;
        }
        out = p[0];
        return false;
    }
    bool U16(uint32_t& out)
    {
        const uint8_t* p = nullptr;
        if (Bytes(2, p)) {
            return true;
        }
        out = BigEndian16(p);
        return false;
    }
    bool U32(uint32_t& out)
    {
        const uint8_t* p = nullptr;
        if (Bytes(4, p)) {
            return true;
        }
        out = BigEndian32(p);
        return false;
    }
    bool I32(int32_t& out)
    {
        uint32_t value = 0;
        if (U32(value)) {
            return true;
        }
        out = static_cast<int32_t>(value);
        return false;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

struct Header {
    uint32_t channels = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The fixed header from the file's position; nothing is read past a field that fails.
bool ReadHeader(CFile& file, Header& header, bool checkChannels)
{
    uint8_t head[kHeaderSize];
    if (file.Read(head, 4) != 4 || std::memcmp(head, "8BPS", 4) != 0) {
        return true;
    }
    if (file.Read(head + 4, kHeaderSize - 4) != static_cast<int>(kHeaderSize - 4)) {
        return true;
    }
    header.channels = BigEndian16(head + 12);
    header.height = BigEndian32(head + 14);
    header.width = BigEndian32(head + 18);
    // Load needs 3 or 4 channels for the merged picture; LoadLayers passes false because it never
    // reads that picture.
    if (checkChannels && header.channels != 3 && header.channels != 4) {
        return true;
    }
    return BigEndian16(head + 22) != 8 || BigEndian16(head + 24) != 3;
}

// Steps over a u32 length and that many bytes; the length must lie within the file.
bool SkipSection(CFile& file)
{
    uint8_t length[4];
    if (file.Read(length, 4) != 4) {
        return true;
    }
    const long long position = file.Tell();
    const long long size = file.GetSize();
    // The sum is made in 64 bits, so a length near 4 GB cannot wrap round and seem to end inside
    // the file.
    const long long end = position + BigEndian32(length);
    return position < 0 || end > size || file.Seek(static_cast<int32_t>(end), 0) != 0;
}

// count bytes from the file's position into out.
bool ReadBytes(CFile& file, long long count, std::vector<uint8_t>& out)
{
    if (count < 0 || count > INT_MAX) {
        return true;
    }
    out.resize(static_cast<size_t>(count));
    return count > 0 && file.Read(out.data(), static_cast<uint32_t>(count)) != count;
}

// The bytes a PackBits row of width bytes needs at least (a run yields at most 128 bytes).
size_t MinimumPackedRow(size_t width)
{
    // The best PackBits can do is 2 bytes for a run of 128. A width of 300 gives (300 + 127) / 128
    // = 3 runs, so at least 6 bytes.
    return (width + 127) / 128 * 2;
}

// One PackBits row of exactly count bytes into every fourth byte of out; false when it yields
// exactly width bytes. A run that would pass the row's end or the data's end fails.
bool UnpackRow(const uint8_t* in, size_t count, uint8_t* out, size_t width)
{
    size_t x = 0;
    size_t i = 0;
    while (i < count) {
        const unsigned header = in[i++];
        if (header < 128) {
            // A header of 2 means that 3 literal bytes follow. The subtractions below cannot wrap,
            // since i <= count and x <= width hold throughout.
            const size_t run = header + 1;
            if (run > count - i || run > width - x) {
                return true;
            }
            for (size_t k = 0; k < run; ++k) {
                out[(x++) * 4] = in[i++];
            }
        } else if (header > 128) {
            // A header of 254 repeats the next byte 3 times, and 129 gives the longest run, 128. A
            // header of exactly 128 enters neither branch and writes nothing.
            const size_t run = 257 - header;
            if (i == count || run > width - x) {
                return true;
            }
            const uint8_t value = in[i++];
            for (size_t k = 0; k < run; ++k) {
                out[(x++) * 4] = value;
            }
        }
    }
    return x != width;
}

// The rows of `planes` consecutive channel planes of width x height pixels, raw or packed, as they
// lie at the cursor: checks that the data is there and steps over it. With decode set, plane p is
// also written into pixel byte byteOf[p] (-1: not kept) of the surface's rows.
bool ReadPlanes(CBigEndianCursor& cursor, bool packed, size_t planes, size_t width, size_t height,
                ISurface* surface, const int* byteOf)
{
    if (!packed) {
        const size_t limit = cursor.Remaining();
        const uint8_t* pixels = nullptr;
        // Each product is tested by division before it is formed, so no multiplication here can
        // overflow.
        if ((height != 0 && width > limit / height) || (width * height != 0 && planes > limit / (width * height)) ||
            cursor.Bytes(planes * width * height, pixels)) {
            return true;
        }
        for (size_t p = 0; surface && p < planes; ++p) {
            if (byteOf[p] < 0) {
                continue;
            }
            for (size_t y = 0; y < height; ++y) {
                uint8_t* row = surface->GetRow(static_cast<int>(y));
                if (!row) {
                    return true;
                }
                // Planes follow each other whole. For 10 x 4 pixels, row 1 of plane 2 starts at (2
                // * 4 + 1) * 10 = 90.
                const uint8_t* in = pixels + (p * height + y) * width;
                uint8_t* out = row + byteOf[p];
                for (size_t x = 0; x < width; ++x) {
                    out[x * 4] = in[x];
                }
            }
        }
        return false;
    }
    const unsigned long long rows = static_cast<unsigned long long>(planes) * height;
    // The byte counts of all rows in all planes come first, as 16-bit values, then the packed rows
    // in the same order.
    const uint8_t* table = nullptr;
    if (rows * 2 > cursor.Remaining() || cursor.Bytes(static_cast<size_t>(rows * 2), table)) {
        return true;
    }
    unsigned long long total = 0;
    const size_t minimum = width == 0 ? 0 : MinimumPackedRow(width);
    for (size_t r = 0; r < rows; ++r) {
        const uint32_t count = BigEndian16(table + r * 2);
        // Refusing a row too short for its width, even in the pass without a surface, means a
        // claimed width must be backed by data: 30000 pixels need 235 runs, or 470 bytes.
        if (count < minimum) {
            return true;
        }
        total += count;
    }
    const uint8_t* data = nullptr;
    if (total > cursor.Remaining() || cursor.Bytes(static_cast<size_t>(total), data)) {
        return true;
    }
    // With no surface the rows are not unpacked, so data that passed the check can still fail in
    // the decoding pass.
    for (size_t p = 0; surface && p < planes; ++p) {
        for (size_t y = 0; y < height; ++y) {
            const uint32_t count = BigEndian16(table + (p * height + y) * 2);
            if (byteOf[p] >= 0) {
                uint8_t* row = surface->GetRow(static_cast<int>(y));
                if (!row || UnpackRow(data, count, row + byteOf[p], width)) {
                    return true;
                }
            }
            // Moves on for dropped planes too, as the next row starts where this one's count ends.
            data += count;
        }
    }
    return false;
}

// Undoes the white matte of semi-transparent pixels; a picture without alpha, or whose alpha is 0
// everywhere, becomes opaque.
void FinishAlpha(ISurface& surface, bool hasAlpha)
{
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    bool anyAlpha = false;
    for (int y = 0; hasAlpha && y < height; ++y) {
        uint8_t* p = surface.GetRow(y);
        for (int x = 0; p && x < width; ++x, p += 4) {
            const int a = p[3];
            if (a == 0) {
                continue;
            }
            anyAlpha = true;
            if (a == 255) {
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                // The stored colour is taken as blended over white. With a = 128 and p[c] = 191,
                // (191 - 255) * 256 / 128 + 255 = 127. Only the lower end needs a clamp, because
                // p[c] - 255 is never positive: a colour of 0 at the same alpha gives -255 and
                // becomes 0.
                const int value = (p[c] - 255) * 256 / a + 255;
                p[c] = static_cast<uint8_t>(value < 0 ? 0 : value);
            }
        }
    }
    if (anyAlpha) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* p = surface.GetRow(y);
        for (int x = 0; p && x < width; ++x, p += 4) {
            p[3] = 255;
        }
    }
}

// The pixel byte of a layer channel id: transparency and the three colours; others are not kept.
int LayerByte(int id)
{
    // An id of -1 means transparency, while a result of -1 tells ReadPlanes to drop the plane.
    switch (id) {
    case -1:
        return 3;
    case 0:
        return 2;
    case 1:
        return 1;
    case 2:
        return 0;
    default:
        return -1;
    }
}

// What the pass over the records leaves for the pixel pass. The sizes are 64-bit because right -
// left of two 32-bit values can reach 4294967295. channelBytes has an entry for each channel in
// file order, dropped ones included, so that the pixel pass stays in step with the data.
struct LayerRecord {
    std::shared_ptr<ILayer> layer;
    long long width = 0;
    long long height = 0;
    std::vector<int> channelBytes;
};

// One layer record; false on success.
bool ReadLayerRecord(CBigEndianCursor& cursor, LayerRecord& record, std::string& name)
{
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    uint32_t channels = 0;
    if (cursor.I32(top) || cursor.I32(left) || cursor.I32(bottom) || cursor.I32(right) || cursor.U16(channels)) {
        return true;
    }
    ILayer& layer = *record.layer;
    layer.SetTop(top);
    layer.SetLeft(left);
    record.height = static_cast<long long>(bottom) - top;
    record.width = static_cast<long long>(right) - left;
    for (uint32_t i = 0; i < channels; ++i) {
        uint32_t id = 0;
        // The skipped 4 bytes are the channel's data length; ReadPlanes works out the size from
        // the layer's dimensions and row counts instead.
        if (cursor.U16(id) || cursor.Skip(4)) {
            return true;
        }
        const int signedId = static_cast<int16_t>(id);
        if (signedId == -2) { // a user mask, of a size of its own
            return true;
        }
        record.channelBytes.push_back(LayerByte(signedId));
    }
    const uint8_t* blend = nullptr;
    uint32_t opacity = 0, extraLength = 0;
    if (cursor.Bytes(8, blend) || cursor.U8(opacity) || cursor.Skip(3) || cursor.U32(extraLength) ||
        extraLength > cursor.Remaining()) {
        return true;
    }
    // The mode key is the last 4 of the 8 bytes. Any other key leaves the layer's mode as it was.
    if (std::memcmp(blend + 4, "scrn", 4) == 0) {
        layer.SetLayerMode(IDisplayObject::LAYERMODE_SCREEN);
    } else if (std::memcmp(blend + 4, "mul ", 4) == 0) {
        layer.SetLayerMode(IDisplayObject::LAYERMODE_MULTIPLY);
    }
    layer.SetAlpha(static_cast<int>(opacity));

    // The record ends where its extra data ends, whatever masks and information blocks it holds.
    CBigEndianCursor extra(cursor.Here(), extraLength);
    // Cannot fail, as the length was tested above. It puts the cursor on the next record, however
    // little of the extra data is read below.
    cursor.Skip(extraLength);
    uint32_t maskLength = 0, rangesLength = 0, nameLength = 0;
    const uint8_t* nameBytes = nullptr;
    if (extra.U32(maskLength) || extra.Skip(maskLength) || extra.U32(rangesLength) || extra.Skip(rangesLength) ||
        extra.U8(nameLength) || extra.Bytes(nameLength, nameBytes)) {
        return true;
    }
    name.assign(reinterpret_cast<const char*>(nameBytes), nameLength);
    return false;
}

// A layer's channel data at the cursor into its surface; false on success.
bool ReadLayerPixels(CBigEndianCursor& cursor, LayerRecord& record)
{
    const bool visible = record.width > 0 && record.height > 0;
    const size_t width = visible ? static_cast<size_t>(record.width) : 0;
    // The height is kept even when the width is 0 or less, because ReadPlanes still has a count
    // for each packed row to step over.
    const size_t height = record.height > 0 ? static_cast<size_t>(record.height) : 0;
    if (record.width > INT_MAX || record.height > INT_MAX) {
        return true;
    }
    // The data is checked whole before the surface takes memory for it.
    CBigEndianCursor check = cursor;
    for (size_t c = 0; c < record.channelBytes.size(); ++c) {
        uint32_t compression = 0;
        if (check.U16(compression) || compression > 1 ||
            ReadPlanes(check, compression == 1, 1, width, height, nullptr, nullptr)) {
            return true;
        }
    }
    ISurface* surface = record.layer->GetSurface().get();
    const bool opaque = record.channelBytes.size() == 3;
    if (visible) {
        if (!surface || surface->Init(static_cast<int>(width), static_cast<int>(height),
                                      opaque ? ISurface::PIXEL_BITS_24 : ISurface::PIXEL_BITS_32, 0)) {
            return true;
        }
        surface->Lock();
        surface->Clear();
    }
    bool failed = false;
    for (size_t c = 0; c < record.channelBytes.size() && !failed; ++c) {
        uint32_t compression = 0;
        cursor.U16(compression);
        // A layer without visible pixels is still read, with no surface, to bring the cursor to
        // the next layer's data.
        failed = ReadPlanes(cursor, compression == 1, 1, width, height, visible ? surface : nullptr,
                            &record.channelBytes[c]);
    }
    if (visible) {
        if (!failed) {
            // Has to follow all the channels, since it needs both the colours and the alpha of a
            // pixel.
            FinishAlpha(*surface, !opaque);
            surface->OnPixelsWritten();
        }
        surface->Unlock();
    }
    return failed;
}

} // namespace

void CPsdLoader::GetExtensions(std::vector<std::string>& extensions)
{
    extensions = {"psd", "PSD"};
}

bool CPsdLoader::Load(ISurface* target, CFile& file)
{
    Header header;
    // The three skipped sections are colour mode data, image resources and layers; the merged
    // picture comes after them.
    if (!target || ReadHeader(file, header, true) || SkipSection(file) || SkipSection(file) || SkipSection(file)) {
        return true;
    }
    uint8_t word[2];
    if (file.Read(word, 2) != 2 || BigEndian16(word) > 1) {
        return true;
    }
    const bool packed = BigEndian16(word) == 1;
    if (header.width == 0 || header.height == 0 || header.width > INT_MAX || header.height > INT_MAX) {
        return true;
    }
    std::vector<uint8_t> data;
    const int position = file.Tell();
    if (position < 0 || ReadBytes(file, static_cast<long long>(file.GetSize()) - position, data)) {
        return true;
    }
    const size_t width = header.width;
    const size_t height = header.height;
    // Checked before the surface takes memory: a small file cannot claim a large picture.
    CBigEndianCursor check(data.data(), data.size());
    if (ReadPlanes(check, packed, header.channels, width, height, nullptr, nullptr)) {
        return true;
    }
    const bool hasAlpha = header.channels == 4;
    // target is first changed here, so an earlier failure leaves it as it was, while one during
    // decoding can leave it partly filled.
    if (target->Init(static_cast<int>(width), static_cast<int>(height),
                     hasAlpha ? ISurface::PIXEL_BITS_32 : ISurface::PIXEL_BITS_24, 0)) {
        return true;
    }
    target->Lock();
    CBigEndianCursor cursor(data.data(), data.size());
    const bool failed = ReadPlanes(cursor, packed, header.channels, width, height, target, kCompositeByte);
    if (!failed) {
        FinishAlpha(*target, hasAlpha);
        target->OnPixelsWritten();
    }
    target->Unlock();
    return failed;
}

bool CPsdLoader::LoadLayers(LayerList& out, int& width, int& height, CFile& file, ILayerFactory& layerFactory,
                            ISurfaceFactory& surfaceFactory)
{
    out.clear();
    Header header;
    // Skips one section fewer than Load, which leaves the file at the layer section.
    if (ReadHeader(file, header, false) || header.width > INT_MAX || header.height > INT_MAX || SkipSection(file) ||
        SkipSection(file)) {
        return true;
    }
    uint8_t word[4];
    if (file.Read(word, 4) != 4) {
        return true;
    }
    const long long position = file.Tell();
    const long long sectionLength = BigEndian32(word);
    std::vector<uint8_t> section;
    if (position < 0 || sectionLength > file.GetSize() - position || ReadBytes(file, sectionLength, section)) {
        return true;
    }
    // Set before the layers are read, so a document without layers still reports its size, and a
    // later failure leaves these values set.
    width = static_cast<int>(header.width);
    height = static_cast<int>(header.height);

    CBigEndianCursor cursor(section.data(), section.size());
    uint32_t infoLength = 0;
    if (section.empty() || cursor.U32(infoLength) || infoLength == 0) {
        return false; // a document without layers
    }
    if (infoLength > cursor.Remaining()) {
        return true;
    }
    // Bounds records and pixels to the layer info, so damaged data cannot run into what follows it
    // in the section.
    CBigEndianCursor info(cursor.Here(), infoLength);
    uint32_t count = 0;
    if (info.U16(count)) {
        return true;
    }
    // The count may be stored negative: 0xFFFD is -3 and means 3 layers. Widening to int first
    // keeps abs valid for -32768.
    const int layers = std::abs(static_cast<int>(static_cast<int16_t>(count)));
    std::vector<LayerRecord> records(static_cast<size_t>(layers));
    for (LayerRecord& record : records) {
        record.layer = layerFactory.Create();
        std::shared_ptr<ISurface> surface = surfaceFactory.Create();
        std::string name;
        if (!record.layer || !surface) {
            out.clear();
            return true;
        }
        // ReadLayerPixels fetches the surface back through GetSurface, so it must be set before
        // the second loop.
        record.layer->SetSurface(surface);
        if (ReadLayerRecord(info, record, name)) {
            out.clear();
            return true;
        }
        out.emplace_back(std::move(name), record.layer);
    }
    // The pixel data of all layers comes after all the records, in the same order, hence a second
    // loop. It fills the layers already listed in out, which are shared with the records.
    for (LayerRecord& record : records) {
        if (ReadLayerPixels(info, record)) {
            out.clear();
            return true;
        }
    }
    return false;
}

} // namespace taliven
