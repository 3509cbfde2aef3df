#include "platform/ipc/Ipc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace ipc = taliven::ipc;

namespace {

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

    unsigned char* a = ipc::MapSection(created);
    unsigned char* b = ipc::MapSection(opened);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[100], 0);
    std::memcpy(a, "hello", 5);
    EXPECT_EQ(std::memcmp(b, "hello", 5), 0);
    ipc::UnmapSection(created, a);
    ipc::UnmapSection(opened, b);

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
    const std::string file = "/dev/shm/taliven-" + std::to_string(geteuid()) + "-" + name;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ipc::CloseSection(section);
}

TEST(IpcTest, MissingOrUnusableObjectsDoNotOpen)
{
    EXPECT_EQ(ipc::OpenSection(UniqueName("absent")), nullptr);
    EXPECT_EQ(ipc::OpenEvent(UniqueName("absent")), nullptr);
    EXPECT_EQ(ipc::CreateSection(UniqueName("empty"), 0), nullptr);
    EXPECT_EQ(ipc::CreateSection("", 16), nullptr);
    EXPECT_EQ(ipc::CreateSection(std::string(300, 'x'), 16), nullptr);
    EXPECT_EQ(ipc::MapSection(nullptr), nullptr);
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
    ipc::Event* again = ipc::CreateEvent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(ipc::TryWaitEvent(again));
    ipc::CloseEvent(again);
    ipc::CloseEvent(first);
}

} // namespace
