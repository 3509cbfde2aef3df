#pragma once

#include <cstdint>

namespace taliven {

class CFile;

// The CRC-32 of zlib and PNG (reflected polynomial 0x04C11DB7, initial value and final XOR
// 0xFFFFFFFF) over every byte the file gives from its position to its end, read in pieces of
// 1 MiB. A file with nothing open, or nothing left, gives 0.
uint32_t Crc32OfFile(CFile& file);

} // namespace taliven
