/*
 * Streams a file through zlib's running CRC-32 with one reused heap buffer, moving the file's
 * position as it reads.
 */
#include "base/FileCrc32.h"

#include "base/CFile.h"

#include <zlib.h>

#include <vector>

namespace taliven {

namespace {

constexpr uint32_t kPieceSize = 1048576;

} // namespace

uint32_t Crc32OfFile(CFile& file)
{
    std::vector<unsigned char> piece(kPieceSize);
    uLong crc = crc32(0L, Z_NULL, 0);
    while (true) {
        const int got = file.Read(piece.data(), kPieceSize);
        // A failed read ends the loop just like the end of the file.
        if (got <= 0) {
            break;
        }
        crc = crc32(crc, piece.data(), static_cast<uInt>(got));
    }
    return static_cast<uint32_t>(crc);
}

} // namespace taliven
