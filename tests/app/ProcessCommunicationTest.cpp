/*
 * Checks the debugger channel from both ends: one object creates a shared section with a size, and
 * a second opens it by name with size 0. A request travels through Send on the opening side, Poll
 * and OnRequest on the creating side, and comes back as a reply that the opener's next Poll hands
 * to OnReply. The creating side must exist first, because the opener looks for the names in its
 * constructor. The tests drive both ends by hand in one thread, so each Poll is one observable
 * step; the last test uses a real child process.
 */
#include "app/CProcessCommunication.h"

#include "platform/ipc/Ipc.h"
#include "tests/support/IpcNameScope.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using taliven::CProcessCommunication;
namespace ipc = taliven::ipc;

namespace {

std::string UniqueName()
{
    // Channel names are visible to the whole system: the process id keeps parallel test runs
    // apart, the counter keeps channels within one run apart.
    static int counter = 0;
    return "ChannelTest_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

// The external debugger's side: records every request and answers with the default echo.
class DebuggerPeer : public CProcessCommunication {
public:
    DebuggerPeer(const std::string& name, uint32_t size) : CProcessCommunication(name, size) {}
    std::vector<std::string> requests;

protected:
    // Copies the request before calling the base handler, since the handler receives the buffer
    // and the length by reference and may turn both into the reply.
    void OnRequest(unsigned char* data, uint32_t& length) override
    {
        requests.emplace_back(reinterpret_cast<char*>(data), length);
        CProcessCommunication::OnRequest(data, length);
    }
};

// The engine's side, recording the replies it takes.
class EngineSide : public CProcessCommunication {
public:
    // Size 0 selects the opening side; with no section of that name the object is simply invalid.
    explicit EngineSide(const std::string& name) : CProcessCommunication(name, 0) {}
    std::vector<std::string> replies;

protected:
    void OnReply(const unsigned char* data, uint32_t length) override
    {
        replies.emplace_back(reinterpret_cast<const char*>(data), length);
    }
};

// A true result means the message was not accepted, or the channel is unusable; false covers both
// a written and a queued message. The length is the string's size, so embedded zero bytes travel
// and no terminator is added.
bool Send(CProcessCommunication& channel, const std::string& text)
{
    return channel.Send(text.data(), static_cast<uint32_t>(text.size()));
}

TEST(ProcessCommunicationTest, WithoutADebuggerTheChannelIsInvalidForGood)
{
    const std::string name = UniqueName();
    EngineSide engine(name);
    EXPECT_FALSE(engine.IsValid());
    EXPECT_TRUE(Send(engine, "log"));
    EXPECT_TRUE(engine.Poll());
    // The names now exist, yet the engine stays invalid: it does not look for them again after
    // construction.
    DebuggerPeer late(name, 256);
    EXPECT_FALSE(engine.IsValid());
    EXPECT_TRUE(Send(engine, "log"));
}

TEST(ProcessCommunicationTest, RequestAndReplyAlternate)
{
    const std::string name = UniqueName();
    DebuggerPeer debugger(name, 256);
    EngineSide engine(name);
    ASSERT_TRUE(debugger.IsValid());
    ASSERT_TRUE(engine.IsValid());
    EXPECT_TRUE(Send(debugger, "the creating side never sends"));

    EXPECT_FALSE(debugger.Poll()); // nothing asked yet
    EXPECT_TRUE(debugger.requests.empty());
    // Length 5 takes in the literal's terminating zero, so the request is the four letters plus a
    // zero byte.
    EXPECT_FALSE(Send(engine, std::string("EXIT", 5)));
    // False here means only that the channel still works; whether a reply came shows in the
    // replies list.
    EXPECT_FALSE(engine.Poll()); // no answer yet
    EXPECT_FALSE(debugger.Poll());
    ASSERT_EQ(debugger.requests.size(), 1u);
    EXPECT_EQ(debugger.requests[0], std::string("EXIT\0", 5));
    EXPECT_FALSE(engine.Poll());
    EXPECT_EQ(engine.replies, (std::vector<std::string>{std::string("EXIT\0", 5)}));
}

TEST(ProcessCommunicationTest, QueuedMessagesLeaveOnePerPollAfterTheReply)
{
    const std::string name = UniqueName();
    DebuggerPeer debugger(name, 256);
    EngineSide engine(name);

    EXPECT_FALSE(Send(engine, "first"));
    EXPECT_FALSE(Send(engine, "second")); // waits: a request is outstanding
    debugger.Poll();
    EXPECT_FALSE(engine.Poll()); // takes the reply, writes nothing
    // Finds no new request, which shows that taking a reply and writing the next queued message
    // need two separate polls of the engine.
    debugger.Poll();
    EXPECT_EQ(debugger.requests.size(), 1u);

    EXPECT_FALSE(Send(engine, "third")); // idle, but "second" is still queued: goes behind it
    EXPECT_FALSE(engine.Poll());         // writes "second"
    debugger.Poll();
    engine.Poll();                       // reply
    engine.Poll();                       // writes "third"
    debugger.Poll();
    EXPECT_EQ(debugger.requests, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(ProcessCommunicationTest, MessagesMustFitTheSectionAndTheQueueIsBounded)
{
    const std::string name = UniqueName();
    DebuggerPeer debugger(name, 16);
    EngineSide engine(name);

    // The section's first 4 bytes hold the length, so 16 bytes leave room for 12. A message of 13
    // is refused even though the channel is idle.
    EXPECT_TRUE(Send(engine, std::string(13, 'x')));
    EXPECT_FALSE(Send(engine, std::string(12, 'x'))); // 4 + 12 bytes: exactly full
    // The 12-byte message already sits in the section and does not count as pending, so
    // MAX_PENDING further messages still fit in the queue.
    for (size_t i = 0; i < CProcessCommunication::MAX_PENDING; ++i) {
        EXPECT_FALSE(Send(engine, "q"));
    }
    EXPECT_TRUE(Send(engine, "one too many"));
    debugger.Poll();
    ASSERT_EQ(debugger.requests.size(), 1u);
    EXPECT_EQ(debugger.requests[0], std::string(12, 'x'));
}

// Writes a length into the section as a faulty or hostile peer would.
void ForgeLength(const std::string& name, uint32_t length)
{
    // Opens the section a second time by name, so the length in the first 4 bytes changes without
    // either channel object taking part.
    ipc::Section* section = ipc::OpenSection(name + "_map");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(ipc::WriteSection(section, 0, &length, 4), ipc::Access::Ok);
    ipc::CloseSection(section);
}

TEST(ProcessCommunicationTest, RequestLengthBeyondTheSectionGetsAnEmptyReply)
{
    const std::string name = UniqueName();
    DebuggerPeer debugger(name, 64);
    EngineSide engine(name);
    Send(engine, "log");
    // Replaces the true length 3 after the request was signalled but before the debugger reads it.
    ForgeLength(name, 0xFFFFFFF0u);
    EXPECT_FALSE(debugger.Poll());
    EXPECT_TRUE(debugger.requests.empty());
    EXPECT_FALSE(engine.Poll());
    // The empty reply still arrives through OnReply, so the engine is not left waiting for an
    // answer to the bad request.
    EXPECT_EQ(engine.replies, (std::vector<std::string>{""}));
}

TEST(ProcessCommunicationTest, ReplyLengthBeyondTheSectionIsIgnored)
{
    const std::string name = UniqueName();
    // The test stands in for the debugger with the bare section and events, so it can answer with
    // a length DebuggerPeer would not produce. They must exist before the engine is constructed.
    ipc::Section* section = ipc::CreateSection(name + "_map", 64);
    ipc::Event* server = ipc::CreateEvent(name + "_server");
    ipc::Event* client = ipc::CreateEvent(name + "_client");
    {
        EngineSide engine(name);
        ASSERT_TRUE(engine.IsValid());
        Send(engine, "log");
        // Consumes the signal for "log"; the later wait on the same event can then succeed only
        // through "next".
        ASSERT_TRUE(ipc::TryWaitEvent(server));
        // The smallest length that does not fit: 4 + 61 = 65 bytes in a section of 64.
        ForgeLength(name, 61);
        ipc::SignalEvent(client);
        EXPECT_FALSE(engine.Poll());
        EXPECT_TRUE(engine.replies.empty());
        // The reply was taken: the next message goes out.
        Send(engine, "next");
        EXPECT_TRUE(ipc::TryWaitEvent(server));
    }
    ipc::CloseEvent(client);
    ipc::CloseEvent(server);
    ipc::CloseSection(section);
}

// Sets the section's size as a faulty or hostile peer would.
void Truncate(const std::string& name, off_t size)
{
    const int fd = shm_open(taliven::testing::SystemIpcName(name + "_map").c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

// A peer that shrinks the section ends the channel on either side with a line on the standard
// error stream, where each access would otherwise fault the process.
TEST(ProcessCommunicationTest, ASectionShrunkByThePeerEndsTheChannel)
{
    const char* const shrunk = ": the shared section is smaller than its 64 bytes; the channel is closed\n";
    // Size 0 removes all of the section, and 63 leaves it a single byte short.
    for (off_t size : {0, 63}) {
        const std::string name = UniqueName();
        DebuggerPeer debugger(name, 64);
        EngineSide engine(name);
        // A full exchange first leaves the engine idle, so "second" is written at once and meets
        // the shrunk section instead of going into the queue.
        ASSERT_FALSE(Send(engine, "first"));
        ASSERT_FALSE(debugger.Poll());
        ASSERT_FALSE(engine.Poll());  // the reply
        Truncate(name, size);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(Send(engine, "second"));
        EXPECT_FALSE(engine.IsValid());
        EXPECT_TRUE(Send(engine, "third"));  // ended for good
        // The exact comparison also shows that "third" added no second line.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "debugger channel " + name + shrunk) << size;

        // The debugger has not polled since the shrink and is still valid, so restoring the size
        // lets a new engine use the same channel with it.
        Truncate(name, 64);
        EngineSide reopened(name);
        ASSERT_FALSE(Send(reopened, "fourth"));
        // Shrinks the section while "fourth" is waiting, so the debugger meets the damage on its
        // way to a request, which it must not record.
        Truncate(name, size);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(debugger.Poll());
        EXPECT_FALSE(debugger.IsValid());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "debugger channel " + name + shrunk) << size;
        EXPECT_EQ(debugger.requests, (std::vector<std::string>{"first"}));
    }
}

// The external debugger as a child process: it creates the channel, answers until it receives
// "EXIT" and writes what it received into a pipe.
TEST(ProcessCommunicationTest, ExitReachesADebuggerProcessBehindAWaitingLogMessage)
{
    const std::string name = UniqueName();
    // The first pipe tells the parent that the channel exists, the second carries the child's
    // record back.
    int ready[2];
    int report[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(report[0]);
        std::string all;
        {
            DebuggerPeer debugger(name, 1024);
            (void)!write(ready[1], "r", 1);
            // The deadline ends the child even if "EXIT" does not arrive, so the parent's read
            // cannot hang on it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < deadline &&
                   (debugger.requests.empty() || debugger.requests.back() != std::string("EXIT", 5))) {
                debugger.Poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            for (const std::string& request : debugger.requests) {
                all += request + "|";
            }
        } // the creator removes the names before the child leaves
        (void)!write(report[1], all.data(), all.size());
        // Leaves without running the exit handlers and static destructors that the fork copied
        // from the test program.
        _exit(0);
    }
    // The parent has to drop its own write ends: otherwise read would not report the end of the
    // data after the child exits.
    close(ready[1]);
    close(report[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    {
        EngineSide engine(name);
        ASSERT_TRUE(engine.IsValid());
        EXPECT_FALSE(Send(engine, std::string("frame 1\n", 9)));
        // Two messages wait behind "frame 1" when the engine is destroyed, so its destructor has
        // to see them delivered.
        EXPECT_FALSE(Send(engine, std::string("frame 2\n", 9)));
        EXPECT_FALSE(Send(engine, std::string("EXIT", 5)));
    } // the channel goes while two messages still wait
    std::string received;
    char buffer[256];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The count is explicit because the text holds zero bytes: 10 for each frame with its zero and
    // bar, 6 for "EXIT", 26 together.
    EXPECT_EQ(received, std::string("frame 1\n\0|frame 2\n\0|EXIT\0|", 26));
    close(ready[0]);
    close(report[0]);
}

} // namespace
