#pragma once

#include "base/CBinaryStream.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace taliven::ipc {
struct Section;
struct Event;
enum class Access;
} // namespace taliven::ipc

namespace taliven {

// A message channel between two processes over one named shared section and two auto-reset events
// (name + "_map", "_server", "_client"). The creating side (size > 0) answers requests; the opening
// side (size 0) sends them. A message is a 32-bit length and its bytes at the start of the section,
// so at most the section size less 4 bytes fit. Requests and replies strictly alternate; everything
// is polled without waiting. A section that the other side has made smaller than it was when the
// channel was made ends the channel for good, with a line on the standard error stream.
class CProcessCommunication {
public:
    // Most messages the opening side holds back while the other side has not answered yet.
    static constexpr size_t MAX_PENDING = 64;

    CProcessCommunication(const std::string& name, uint32_t size);
    // The opening side first writes what it still holds back, waiting at most a short while for the
    // other side's answers, so that a last message sent just before ("EXIT") is not lost.
    virtual ~CProcessCommunication();
    CProcessCommunication(const CProcessCommunication&) = delete;
    CProcessCommunication& operator=(const CProcessCommunication&) = delete;

    // Opening side: writes the message at once when idle, else queues a copy behind the others, so
    // messages arrive in the order given. True (and nothing changes) when the channel is invalid,
    // this is the creating side, the message does not fit the section or the queue is full.
    bool Send(const void* data, uint32_t length);
    // One non-blocking step: the creating side answers a waiting request; the opening side takes a
    // reply, or else writes the oldest queued message (at most one per call). True when invalid or
    // when the section cannot be read or written (the message then stays queued).
    bool Poll();

    bool IsValid() const { return valid; }

protected:
    // Creating side: the request's bytes in the section (room for the section size less 4); the
    // handler may rewrite them and the length, and what it leaves is the reply. Sends it back unchanged.
    virtual void OnRequest(unsigned char* data, uint32_t& length);
    // Opening side: the reply's bytes. Ignores them.
    virtual void OnReply(const unsigned char* data, uint32_t length);

private:
    bool WriteRequest(const unsigned char* data, uint32_t length);
    bool PollRequest();
    bool PollReply();
    uint32_t Capacity() const;
    // The length and the bytes of a message at the start of the section; true on failure. A read
    // leaves the bytes in `message`, and reads no bytes for a length beyond the section.
    bool WriteMessage(const unsigned char* data, uint32_t length);
    bool ReadMessage(uint32_t& length);
    // True unless the access went well; a shrunk section ends the channel.
    bool AccessFailed(ipc::Access access);

    std::string name;
    uint32_t size;
    ipc::Section* section = nullptr;
    ipc::Event* serverEvent = nullptr;
    ipc::Event* clientEvent = nullptr;
    bool valid = false;
    bool requestOutstanding = false;
    std::deque<std::unique_ptr<CBinaryStream::CMemoryInfo>> pending;
    // The message being read, and the creating side's reply written over it.
    std::vector<unsigned char> message;
};

} // namespace taliven
