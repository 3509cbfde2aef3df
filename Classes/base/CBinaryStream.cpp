/*
 * Collects written bytes in a chain of owned blocks and serves reads from a separate flat block.
 * WriteBytes fills the last block and opens larger ones as needed; Flatten joins the chain into
 * the flat block, while Attach points that block at the caller's memory. One position counter
 * serves both directions, so after writing and Flatten a reader has to call SetPosition(0) first.
 * The lastBlock fields describe the spare room at the chain's end and must change together with
 * it.
 */
#include "base/CBinaryStream.h"

#include <cstring>

namespace taliven {

// ownsData keeps its default of false, so the copy never frees the bytes and must not be used
// after their owner is gone.
CBinaryStream::CMemoryInfo::CMemoryInfo(const CMemoryInfo& other) : size(other.size), data(other.data) {}

CBinaryStream::CMemoryInfo::CMemoryInfo(CMemoryInfo&& other) noexcept
    : size(other.size), data(other.data), ownsData(other.ownsData)
{
    // Without this reset both destructors would delete the same bytes.
    other.size = 0;
    other.data = nullptr;
    other.ownsData = false;
}

CBinaryStream::CMemoryInfo::CMemoryInfo(uint32_t size) : size(size), data(new unsigned char[size]), ownsData(true) {}

CBinaryStream::CMemoryInfo::CMemoryInfo(const void* data, uint32_t size, bool copy) : size(size)
{
    if (copy) {
        this->data = new unsigned char[size];
        if (size)
            std::memcpy(this->data, data, size);
        ownsData = true;
    } else {
        // A wrapper never writes through the pointer.
        this->data = static_cast<unsigned char*>(const_cast<void*>(data));
    }
}

CBinaryStream::CMemoryInfo::~CMemoryInfo()
{
    if (ownsData)
        delete[] data;
}

CBinaryStream::~CBinaryStream()
{
    Clear();
}

void CBinaryStream::WriteBytes(const void* bytes, uint32_t count, bool asFrontBlock)
{
    const unsigned char* source = static_cast<const unsigned char*>(bytes);
    if (asFrontBlock) {
        blocks.push_front(std::make_unique<CMemoryInfo>(source, count, true));
        position += count;
        return;
    }
    for (;;) {
        if (lastBlockFree == 0) {
            // A new block is twice as large as the bytes used in the last one, but at least 1024
            // and at least what is still to be written. With 1000 of 1024 bytes used, writing 100
            // puts 24 into the old block and 76 into a new one of 2048.
            uint32_t size = lastBlockUsed * 2;
            lastBlockUsed = 0;
            if (size < count)
                size = count;
            if (size < 1024)
                size = 1024;
            lastBlockFree = size;
            blocks.push_back(std::make_unique<CMemoryInfo>(size));
            lastBlockData = blocks.back()->data;
        }
        unsigned char* target = lastBlockData + lastBlockUsed;
        if (count > lastBlockFree) {
            const uint32_t part = lastBlockFree;
            std::memcpy(target, source, part);
            position += part;
            lastBlockUsed += part;
            lastBlockFree = 0;
            source += part;
            count -= part;
            continue;
        }
        if (count)
            std::memcpy(target, source, count);
        position += count;
        lastBlockUsed += count;
        lastBlockFree -= count;
        return;
    }
}

void CBinaryStream::Read(void* out, uint32_t count)
{
    if (!flatBlock || count > GetRemaining())
        return;
    if (count)
        std::memcpy(out, flatBlock->data + position, count);
    position += count;
}

void CBinaryStream::Clear()
{
    blocks.clear();
    flatBlock.reset();
    position = 0;
    lastBlockUsed = 0;
    lastBlockFree = 0;
    lastBlockData = nullptr;
}

void CBinaryStream::ClearForReuse()
{
    if (blocks.empty() || !blocks.back()->ownsData) {
        Clear();
        return;
    }
    // An owned block's size never exceeds what was allocated, so all of it may be written again.
    std::unique_ptr<CMemoryInfo> keep = std::move(blocks.back());
    // The kept block has left the chain by now, so Clear does not free it; its write state has to
    // be set afterwards because Clear zeroes it.
    Clear();
    lastBlockData = keep->data;
    lastBlockFree = keep->size;
    blocks.push_back(std::move(keep));
}

void CBinaryStream::Attach(const void* bytes, uint32_t size)
{
    if (flatBlock && !flatBlock->ownsData && blocks.empty()) {
        // Re-attaching a reading stream: the wrapper object is reused, nothing is freed.
        flatBlock->data = static_cast<unsigned char*>(const_cast<void*>(bytes));
        flatBlock->size = size;
        position = 0;
        return;
    }
    Clear();
    flatBlock = std::make_unique<CMemoryInfo>(bytes, size, false);
}

// The last block's spare room is given up, so the next write opens a fresh, doubled block.
void CBinaryStream::CloseLastBlock()
{
    if (lastBlockFree != 0 && !blocks.empty()) {
        // Flatten and Splice take size as the count of valid bytes, so it must shrink from the
        // allocated size to the written part before either uses it.
        blocks.back()->size = lastBlockUsed;
        lastBlockFree = 0;
    }
}

CBinaryStream::CMemoryInfo* CBinaryStream::Flatten()
{
    if (blocks.empty())
        return nullptr;
    CloseLastBlock();
    uint64_t total = 0;
    for (const auto& block : blocks)
        total += block->size;
    // The sum is 64 bits wide so that it cannot wrap before this check. On this return an earlier
    // flat block stays in place.
    if (total == 0 || total > UINT32_MAX)
        return nullptr;
    auto joined = std::make_unique<CMemoryInfo>(static_cast<uint32_t>(total));
    unsigned char* target = joined->data;
    for (const auto& block : blocks) {
        if (block->size)
            std::memcpy(target, block->data, block->size);
        target += block->size;
    }
    // The chain is kept, so writing can go on, but later writes show up in the flat block only
    // after another Flatten.
    flatBlock = std::move(joined);
    return flatBlock.get();
}

void CBinaryStream::Splice(CBinaryStream& other, bool toFront)
{
    if (blocks.empty() || other.blocks.empty() || &other == this)
        return;
    CloseLastBlock();
    other.CloseLastBlock();
    if (toFront) {
        // Walked backwards because push_front reverses the order: with A, B in the other stream
        // and C here, B goes first, then A, giving A, B, C.
        for (auto it = other.blocks.rbegin(); it != other.blocks.rend(); ++it) {
            position += (*it)->size;
            blocks.push_front(std::move(*it));
        }
    } else {
        for (auto& block : other.blocks) {
            position += block->size;
            blocks.push_back(std::move(block));
        }
    }
    other.blocks.clear();
    // Resets the other stream's write state too; its lastBlockData still points into a block that
    // now belongs to this stream.
    other.Clear();
}

} // namespace taliven
