/*
 * Exercises a byte stream that is written as a list of blocks, joined into one flat block on
 * request, or attached to the caller's memory for reading. Writes fill the last block and open
 * another when it is full; Flatten trims the blocks to their used size and returns the joined
 * copy. Splicing moves blocks between streams without rewriting them, and the position counts the
 * bytes written or read. The tests look at block counts and sizes as well as content, so they also
 * pin down the growth policy.
 */
#include "base/CBinaryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taliven {
namespace {

// Flattens as a side effect, so the stream's blocks are trimmed after each call and a later write
// finds no spare room in them.
std::string Flat(CBinaryStream& stream)
{
    CBinaryStream::CMemoryInfo* block = stream.Flatten();
    return block ? std::string(reinterpret_cast<const char*>(block->data), block->size) : std::string();
}

TEST(BinaryStream, BlocksGrowByDoublingWithoutMovingWrittenBytes)
{
    CBinaryStream stream;
    std::vector<unsigned char> first(1000, 'a'), second(2000, 'b');
    stream.Write(first.data(), 1000);
    // Remembered so that the check below can tell that growing adds a block and does not
    // reallocate the first one.
    const unsigned char* firstBlockBytes = stream.GetBlocks().front()->data;
    // 24 of these bytes fill the first block, 1024 - 1000, and the remaining 1976 go to a new
    // block of twice the size.
    stream.Write(second.data(), 2000);

    ASSERT_EQ(stream.GetBlocks().size(), 2u);
    EXPECT_EQ(stream.GetBlocks()[0]->size, 1024u);
    EXPECT_EQ(stream.GetBlocks()[0]->data, firstBlockBytes);
    EXPECT_EQ(stream.GetBlocks()[1]->size, 2048u);
    EXPECT_EQ(stream.GetPosition(), 3000u);

    CBinaryStream::CMemoryInfo* flat = stream.Flatten();
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->size, 3000u);
    // Flattening cut the second block from its 2048 bytes of capacity to the 1976 in use.
    EXPECT_EQ(stream.GetBlocks()[1]->size, 1976u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(flat->data), 3000),
              std::string(1000, 'a') + std::string(2000, 'b'));
}

// A write bigger than the usual block size gets a block of exactly its own length, so 5000 bytes
// are not spread over several blocks.
TEST(BinaryStream, LargeWriteOpensBlockOfItsOwnSize)
{
    CBinaryStream stream;
    std::vector<unsigned char> big(5000, 'x');
    stream.Write(big.data(), 5000);
    ASSERT_EQ(stream.GetBlocks().size(), 1u);
    EXPECT_EQ(stream.GetBlocks()[0]->size, 5000u);
}

TEST(BinaryStream, NothingWrittenFlattensToNone)
{
    CBinaryStream stream;
    EXPECT_EQ(stream.Flatten(), nullptr);
    // A write of no bytes must leave the stream as if untouched; callers still get null and have
    // to check for it.
    stream.Write("", 0);
    EXPECT_EQ(stream.Flatten(), nullptr);
    EXPECT_EQ(stream.GetFlatBlock(), nullptr);
}

TEST(BinaryStream, WriteAfterFlattenOpensNewBlockAndSecondFlattenJoinsBoth)
{
    CBinaryStream stream;
    stream.Write("abc", 3);
    ASSERT_EQ(Flat(stream), "abc");
    stream.Write("def", 3);
    ASSERT_EQ(stream.GetBlocks().size(), 2u);
    // The first block was trimmed from 1024 to 3 bytes by the flatten, which is why "def" could
    // not join it.
    EXPECT_EQ(stream.GetBlocks()[0]->size, 3u);
    EXPECT_EQ(stream.GetBlocks()[1]->size, 1024u);
    EXPECT_EQ(Flat(stream), "abcdef");
    EXPECT_EQ(stream.GetPosition(), 6u);
}

TEST(BinaryStream, SpliceToFrontAndBack)
{
    CBinaryStream front, back;
    front.Write("AB", 2);
    back.Write("CD", 2);
    // True puts the other stream's blocks ahead of this one's. The source ends up empty with its
    // position at 0, and the two positions add up here.
    back.Splice(front, true);
    EXPECT_EQ(Flat(back), "ABCD");
    EXPECT_EQ(back.GetPosition(), 4u);
    EXPECT_TRUE(front.GetBlocks().empty());
    EXPECT_EQ(front.GetPosition(), 0u);

    CBinaryStream tail;
    tail.Write("EF", 2);
    back.Append(tail);
    back.Write("G", 1);
    EXPECT_EQ(Flat(back), "ABCDEFG");
    EXPECT_EQ(back.GetPosition(), 7u);
}

TEST(BinaryStream, SpliceWithAnEmptySideChangesNothing)
{
    CBinaryStream empty, full;
    full.Write("xy", 2);
    // An empty receiver takes nothing: the source keeps its block and position, so a splice cannot
    // be used to move content into a fresh stream.
    empty.Splice(full, false);
    EXPECT_TRUE(empty.GetBlocks().empty());
    EXPECT_EQ(full.GetPosition(), 2u);
    ASSERT_EQ(full.GetBlocks().size(), 1u);

    CBinaryStream other;
    full.Splice(other, true);
    EXPECT_EQ(Flat(full), "xy");
}

TEST(BinaryStream, FrontBlockWriteLeavesLastBlockRoom)
{
    CBinaryStream stream;
    stream.Write("cd", 2);
    // The front write gets a block of its own. "ef" must then still go into the block that holds
    // "cd", which leaves two blocks and not three.
    stream.WriteBytes("ab", 2, true);
    stream.Write("ef", 2);
    EXPECT_EQ(stream.GetBlocks().size(), 2u);
    EXPECT_EQ(Flat(stream), "abcdef");
}

TEST(BinaryStream, ShortReadIsRefusedWithoutMoving)
{
    const unsigned char bytes[] = {1, 2, 3};
    CBinaryStream stream;
    stream.Attach(bytes, 3);
    unsigned char out[4] = {9, 9, 9, 9};
    // Asking for four of three bytes copies nothing at all, not even the part that is there; the
    // 9s are markers that would show a partial copy.
    stream.Read(out, 4);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(stream.GetPosition(), 0u);
    stream.Read(out, 3);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(stream.GetPosition(), 3u);
    EXPECT_EQ(stream.GetRemaining(), 0u);

    // A position past the end or a count that would wrap is refused too.
    stream.SetPosition(0xFFFFFFF0u);
    // The successful read left 1 here, so a new marker is needed to notice a copy.
    out[0] = 7;
    stream.Read(out, 0x20);
    EXPECT_EQ(out[0], 7);
    // A plain 32-bit subtraction would wrap, 3 - 0xFFFFFFF0 = 0x13, and report bytes that do not
    // exist.
    EXPECT_EQ(stream.GetRemaining(), 0u);

    CBinaryStream none;
    none.Read(out, 1);
    EXPECT_EQ(none.GetPosition(), 0u);
}

TEST(BinaryStream, AttachFreesWrittenBlocksButNeverTheCallersBytes)
{
    std::vector<unsigned char> mine = {'h', 'i'};
    {
        // The inner scope makes the destructor run while the stream is attached again, so both
        // Clear and destruction are tried on borrowed bytes.
        CBinaryStream stream;
        stream.Write("junk", 4);
        stream.Attach(mine.data(), 2);
        EXPECT_TRUE(stream.GetBlocks().empty());
        ASSERT_NE(stream.GetFlatBlock(), nullptr);
        EXPECT_FALSE(stream.GetFlatBlock()->ownsData);
        char out[2];
        stream.Read(out, 2);
        EXPECT_EQ(std::string(out, 2), "hi");
        stream.Clear();
        stream.Attach(mine.data(), 2);
    }
    EXPECT_EQ(mine[0], 'h'); // still ours; ASan would flag a free
}

TEST(MemoryInfo, OwnershipFollowsConstructor)
{
    const char text[] = "abc";
    CBinaryStream::CMemoryInfo copied(text, 3, true);
    EXPECT_TRUE(copied.ownsData);
    EXPECT_NE(static_cast<const void*>(copied.data), static_cast<const void*>(text));

    // Copying makes a view of the same bytes, valid only while the owner keeps them.
    CBinaryStream::CMemoryInfo view(copied);
    EXPECT_FALSE(view.ownsData);
    EXPECT_EQ(view.data, copied.data);

    // Moving hands over the duty to free; the source must give up its flag, or both destructors
    // would free the same bytes.
    CBinaryStream::CMemoryInfo moved(std::move(copied));
    EXPECT_TRUE(moved.ownsData);
    EXPECT_FALSE(copied.ownsData);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(moved.data), 3), "abc");

    CBinaryStream::CMemoryInfo wrapped(text, 3, false);
    EXPECT_FALSE(wrapped.ownsData);
    CBinaryStream::CMemoryInfo empty;
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.data, nullptr);
}

} // namespace
} // namespace taliven
