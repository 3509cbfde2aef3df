/*
 * Exercises named shared memory sections and named events by creating an object and opening it
 * again by name within one process. Where the interface cannot show enough, the tests go to the
 * system object itself through shm_open, mmap and stat. Creating and opening give null on failure,
 * section access gives an Access value, SignalEvent returns true on failure, and TryWaitEvent
 * returns true when it took a signal.
 */
#include "platform/ipc/Ipc.h"
#include "tests/support/IpcNameScope.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace ipc = taliven::ipc;

namespace {

// The process id keeps parallel runs apart and the counter keeps calls apart. Two calls with the
// same word give different names, so a test that opens what it created must hold on to the string.
std::string UniqueName(const char* what)
{
    static int counter = 0;
    return "IpcTest_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" + what;
}

TEST(IpcTest, OpenedSectionSharesBytesAndKnowsItsSize)
{
    const std::string name = UniqueName("map");
    ipc::Section* created = ipc::CreateSection(name, 4096);
    ASSERT_NE(created, nullptr);
    ipc::Section* opened = ipc::OpenSection(name);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(ipc::GetSectionSize(opened), 4096u);

    // Starts as something other than 0, so that reading 0 proves both that the byte was copied and
    // that a new section is zeroed.
    char byte = 'x';
    EXPECT_EQ(ipc::ReadSection(opened, 100, &byte, 1), ipc::Access::Ok);
    EXPECT_EQ(byte, 0);
    // 4091 + 5 is 4096, so this write ends exactly at the end of the section. The refused write at
    // 4092 further down would end one byte past it.
    EXPECT_EQ(ipc::WriteSection(created, 4091, "hello", 5), ipc::Access::Ok);
    char text[5] = {};
    EXPECT_EQ(ipc::ReadSection(opened, 4091, text, 5), ipc::Access::Ok);
    EXPECT_EQ(std::memcmp(text, "hello", 5), 0);
    // A peer that maps the section sees the same bytes.
    const int fd = shm_open(taliven::testing::SystemIpcName(name).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    void* view = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(view, MAP_FAILED);
    EXPECT_EQ(std::memcmp(static_cast<char*>(view) + 4091, "hello", 5), 0);
    std::memcpy(view, "peer", 4);
    EXPECT_EQ(ipc::ReadSection(created, 0, text, 4), ipc::Access::Ok);
    EXPECT_EQ(std::memcmp(text, "peer", 4), 0);
    munmap(view, 4096);

    // Copies stay inside the size, and a section shrunk below it is refused, never touched.
    EXPECT_EQ(ipc::WriteSection(created, 4092, "hello", 5), ipc::Access::Failed);
    // In 32 bits this offset plus 2 wraps round to 1 and would look as if it were inside, so the
    // range check has to hold without that sum.
    EXPECT_EQ(ipc::ReadSection(opened, 0xFFFFFFFFu, text, 2), ipc::Access::Failed);
    EXPECT_EQ(ipc::ReadSection(nullptr, 0, text, 1), ipc::Access::Failed);
    // One byte less is enough: even offset 0, which still exists, is refused, because the object
    // is compared with the size the section was opened with.
    ASSERT_EQ(ftruncate(fd, 4095), 0);
    EXPECT_EQ(ipc::ReadSection(opened, 0, text, 1), ipc::Access::Shrunk);
    EXPECT_EQ(ipc::WriteSection(created, 0, "x", 1), ipc::Access::Shrunk);
    struct stat info {};
    ASSERT_EQ(fstat(fd, &info), 0);
    // The refused write must not have grown the object back to its old size.
    EXPECT_EQ(info.st_size, 4095);
    close(fd);

    ipc::CloseSection(opened);
    ipc::CloseSection(created);
    EXPECT_EQ(ipc::OpenSection(name), nullptr); // the creator took the name away
}

TEST(IpcTest, ObjectsArePrivateToTheUser)
{
    const std::string name = UniqueName("private");
    ipc::Section* section = ipc::CreateSection(name, 64);
    ASSERT_NE(section, nullptr);
    struct stat info {};
    // Linux shows POSIX shared memory as files in /dev/shm. The system name brings its own leading
    // slash, so none is added.
    const std::string file = "/dev/shm" + taliven::testing::SystemIpcName(name);
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ipc::CloseSection(section);
}

TEST(IpcTest, MissingOrUnusableObjectsDoNotOpen)
{
    EXPECT_EQ(ipc::OpenSection(UniqueName("absent")), nullptr);
    EXPECT_EQ(ipc::OpenEvent(UniqueName("absent")), nullptr);
    // An empty section, an empty name and a name longer than the 255 bytes Linux allows for a file
    // name are refused at creation.
    EXPECT_EQ(ipc::CreateSection(UniqueName("empty"), 0), nullptr);
    EXPECT_EQ(ipc::CreateSection("", 16), nullptr);
    EXPECT_EQ(ipc::CreateSection(std::string(300, 'x'), 16), nullptr);
    EXPECT_TRUE(ipc::SignalEvent(nullptr));
    EXPECT_FALSE(ipc::TryWaitEvent(nullptr));
}

TEST(IpcTest, EventsResetAutomaticallyAndDoNotCount)
{
    const std::string name = UniqueName("event");
    ipc::Event* created = ipc::CreateEvent(name);
    ASSERT_NE(created, nullptr);
    ipc::Event* opened = ipc::OpenEvent(name);
    ASSERT_NE(opened, nullptr);

    EXPECT_FALSE(ipc::TryWaitEvent(opened));
    EXPECT_FALSE(ipc::SignalEvent(created));
    EXPECT_FALSE(ipc::SignalEvent(created)); // already signalled: still one signal
    EXPECT_TRUE(ipc::TryWaitEvent(opened));
    EXPECT_FALSE(ipc::TryWaitEvent(opened));
    // Both handles stand for one event, so the signal taken through the opened one is gone for the
    // creator too.
    EXPECT_FALSE(ipc::TryWaitEvent(created));

    ipc::CloseEvent(opened);
    ipc::CloseEvent(created);
}

TEST(IpcTest, RecreatingAStaleEventStartsUnsignalled)
{
    const std::string name = UniqueName("stale");
    ipc::Event* first = ipc::CreateEvent(name);
    ASSERT_NE(first, nullptr);
    ipc::SignalEvent(first);
    // The first handle is still open and its signal was never taken, so the name is in use and
    // signalled when it is created again.
    ipc::Event* again = ipc::CreateEvent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(ipc::TryWaitEvent(again));
    ipc::CloseEvent(again);
    ipc::CloseEvent(first);
}

} // namespace
