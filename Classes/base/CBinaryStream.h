#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>

namespace taliven {

// Growable in-memory byte stream. Writing appends to a chain of blocks that grow by doubling, so no
// written byte ever moves while the stream grows; reading works on one flat block, either joined
// from the chain by Flatten or borrowed from the caller by Attach. Writing never touches the flat
// block and reading never touches the chain.
class CBinaryStream {
public:
    // One memory block. Only an owning block frees its bytes.
    class CMemoryInfo {
    public:
        CMemoryInfo() = default;
        // A view of the other block's bytes; the other block keeps ownership.
        CMemoryInfo(const CMemoryInfo& other);
        // Takes the other block's bytes and ownership, leaving it empty.
        CMemoryInfo(CMemoryInfo&& other) noexcept;
        // size uninitialised bytes, owned.
        explicit CMemoryInfo(uint32_t size);
        // Wraps the caller's bytes without owning them.
        CMemoryInfo(const void* data, uint32_t size) : CMemoryInfo(data, size, false) {}
        // With copy set: an owned copy of the caller's bytes; without: a non-owning wrapper.
        CMemoryInfo(const void* data, uint32_t size, bool copy);
        CMemoryInfo& operator=(const CMemoryInfo&) = delete;
        virtual ~CMemoryInfo();

        uint32_t size = 0;
        unsigned char* data = nullptr;
        bool ownsData = false;
    };

    using Blocks = std::deque<std::unique_ptr<CMemoryInfo>>;

    CBinaryStream() = default;
    CBinaryStream(const CBinaryStream&) = delete;
    CBinaryStream& operator=(const CBinaryStream&) = delete;
    virtual ~CBinaryStream();

    // Appends a copy of the bytes.
    void Write(const void* bytes, uint32_t count)
    {
        if (count != 0 && count <= lastBlockFree) {
            std::memcpy(lastBlockData + lastBlockUsed, bytes, count);
            position += count;
            lastBlockUsed += count;
            lastBlockFree -= count;
            return;
        }
        WriteBytes(bytes, count, false);
    }
    // With asFrontBlock the bytes become a new block in front of all others; otherwise appended.
    void WriteBytes(const void* bytes, uint32_t count, bool asFrontBlock);
    // Copies count bytes from the flat block at the position and advances; when fewer remain (or
    // there is no flat block) nothing is copied and neither out nor the position changes.
    void Read(void* out, uint32_t count);
    void SetPosition(uint32_t offset) { position = offset; }
    // While writing: bytes written. While reading: the read offset into the flat block.
    uint32_t GetPosition() const { return position; }
    CMemoryInfo* GetFlatBlock() const { return flatBlock.get(); }
    // Bytes of the flat block after the position (0 without a flat block or past its end).
    uint32_t GetRemaining() const
    {
        return flatBlock && position < flatBlock->size ? flatBlock->size - position : 0;
    }
    const Blocks& GetBlocks() const { return blocks; }
    // Frees the chain and the flat block; the stream is empty again.
    void Clear();
    // Empties the stream as Clear does, but keeps the last block's memory for the next writes.
    void ClearForReuse();
    // Reads from the caller's bytes from offset 0 on; the caller keeps them alive while reading.
    // Neither Clear nor the destructor frees them.
    void Attach(const void* bytes, uint32_t size);
    // Joins the chain into a new flat block and returns it; none when nothing was written. The block
    // stays owned by the stream and valid until the next Flatten, Attach, Clear or destruction.
    CMemoryInfo* Flatten();
    // Moves the other stream's blocks in front of (toFront) or behind this stream's, without copying
    // bytes, and clears the other. When either stream has no blocks nothing happens at all.
    void Splice(CBinaryStream& other, bool toFront);
    void Append(CBinaryStream& other) { Splice(other, false); }

private:
    void CloseLastBlock();

    Blocks blocks;
    std::unique_ptr<CMemoryInfo> flatBlock;
    uint32_t position = 0;
    uint32_t lastBlockUsed = 0;
    uint32_t lastBlockFree = 0;
    unsigned char* lastBlockData = nullptr;
};

} // namespace taliven
