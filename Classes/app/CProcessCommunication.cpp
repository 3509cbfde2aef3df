/*
 * Carries messages over a shared section, with one event announcing requests and another
 * announcing replies. Send writes at once or queues, and Poll moves the exchange on by one step,
 * so the owner has to call it regularly on either side. Bytes are in place before an event is
 * signalled, and a side reads only after its event has fired. The requestOutstanding flag keeps
 * the opening side from overwriting a request or reply still in use. Most methods here answer true
 * on failure.
 */
#include "app/CProcessCommunication.h"

#include "platform/ipc/Ipc.h"
#include "platform/os/OsServices.h"

#include <algorithm>

namespace taliven {

namespace {

// How long the destructor waits in all for the other side to take what is still queued.
constexpr uint32_t kFlushMilliseconds = 500;

} // namespace

CProcessCommunication::CProcessCommunication(const std::string& name, uint32_t size) : name(name), size(size)
{
    if (size != 0) {
        section = ipc::CreateSection(name + "_map", size);
        serverEvent = ipc::CreateEvent(name + "_server");
        clientEvent = ipc::CreateEvent(name + "_client");
    } else {
        section = ipc::OpenSection(name + "_map");
        serverEvent = ipc::OpenEvent(name + "_server");
        clientEvent = ipc::OpenEvent(name + "_client");
    }
    // All three objects are needed; if one is missing, Send and Poll refuse from the start.
    valid = section && serverEvent && clientEvent;
}

CProcessCommunication::~CProcessCommunication()
{
    if (valid && size == 0) {
        // The raw clock: asking for the process timer here would make it anew after DeleteTimer.
        const uint32_t begin = os::GetTickCount();
        // Ends once the queue is empty, without waiting for the last reply. With A and B queued
        // behind an open request, the polls take its reply, write A, take A's reply and write B.
        // The derived part is already gone here, so replies reach this class's empty OnReply.
        while (!pending.empty() && os::GetTickCount() - begin < kFlushMilliseconds) {
            const bool wasOutstanding = requestOutstanding;
            const size_t queued = pending.size();
            if (Poll()) {
                break;
            }
            // Sleeps only when the poll changed nothing, so that progress is not slowed down.
            if (wasOutstanding == requestOutstanding && queued == pending.size()) {
                os::SleepMilliseconds(1);
            }
        }
    }
    ipc::CloseEvent(clientEvent);
    ipc::CloseEvent(serverEvent);
    ipc::CloseSection(section);
}

uint32_t CProcessCommunication::Capacity() const
{
    // Four bytes go to the length field: a section of 1024 takes messages of up to 1020. Testing
    // first keeps the unsigned subtraction from wrapping on a tiny section.
    const uint32_t sectionSize = ipc::GetSectionSize(section);
    return sectionSize < 4 ? 0 : sectionSize - 4;
}

bool CProcessCommunication::AccessFailed(ipc::Access access)
{
    if (access == ipc::Access::Shrunk) {
        // Nothing the other side writes can be trusted to fit any more.
        os::WriteDiagnostic("debugger channel " + name + ": the shared section is smaller than its " +
                            std::to_string(ipc::GetSectionSize(section)) + " bytes; the channel is closed");
        valid = false;
    }
    return access != ipc::Access::Ok;
}

bool CProcessCommunication::Send(const void* data, uint32_t length)
{
    if (!valid || size != 0 || length > Capacity() || (length > 0 && !data)) {
        return true;
    }
    // A waiting queue also forces queueing, or a new message would overtake older ones. Without a
    // Poll in between, the first message is written, the next 64 are queued and the 66th is
    // refused.
    if (requestOutstanding || !pending.empty()) {
        if (pending.size() >= MAX_PENDING) {
            return true;
        }
        pending.push_back(std::make_unique<CBinaryStream::CMemoryInfo>(data, length, true));
        return false;
    }
    return WriteRequest(static_cast<const unsigned char*>(data), length);
}

bool CProcessCommunication::WriteMessage(const unsigned char* data, uint32_t length)
{
    if (length > Capacity()) {
        return true;
    }
    // Bytes first, then the length: if the bytes cannot be written, the old length stays.
    return AccessFailed(ipc::WriteSection(section, 4, data, length)) ||
           AccessFailed(ipc::WriteSection(section, 0, &length, sizeof length));
}

bool CProcessCommunication::ReadMessage(uint32_t& length)
{
    if (Capacity() == 0 || AccessFailed(ipc::ReadSection(section, 0, &length, sizeof length))) {
        return true;
    }
    // Not an access failure, so the answer is false with `message` untouched; callers must compare
    // the length with the capacity themselves.
    if (length > Capacity()) {
        return false;
    }
    // Sized to the full capacity, not the length, so that OnRequest can write a reply longer than
    // the request.
    message.resize(Capacity());
    return AccessFailed(ipc::ReadSection(section, 4, message.data(), length));
}

bool CProcessCommunication::WriteRequest(const unsigned char* data, uint32_t length)
{
    if (WriteMessage(data, length)) {
        return true;
    }
    // Signalled only after a complete write; a failed one leaves requestOutstanding false.
    ipc::SignalEvent(serverEvent);
    requestOutstanding = true;
    return false;
}

bool CProcessCommunication::Poll()
{
    if (!valid) {
        return true;
    }
    if (size != 0) {
        return PollRequest();
    }
    if (requestOutstanding) {
        return PollReply();
    }
    if (pending.empty()) {
        return false;
    }
    const CBinaryStream::CMemoryInfo& oldest = *pending.front();
    if (WriteRequest(oldest.data, oldest.size)) {
        return true;
    }
    pending.pop_front();
    return false;
}

bool CProcessCommunication::PollRequest()
{
    if (!ipc::TryWaitEvent(serverEvent)) {
        return false;
    }
    uint32_t length = 0;
    if (ReadMessage(length)) {
        return true;
    }
    if (length > Capacity()) {
        length = 0;  // no message: an empty reply, so that the other side is not left waiting
    } else {
        OnRequest(message.data(), length);
        // The handler may set any length: with a capacity of 1020, a value of 2000 sends 1020
        // bytes.
        length = std::min(length, Capacity());
    }
    if (WriteMessage(message.data(), length)) {
        return true;
    }
    ipc::SignalEvent(clientEvent);
    return false;
}

bool CProcessCommunication::PollReply()
{
    if (!ipc::TryWaitEvent(clientEvent)) {
        return false;
    }
    // The reply is taken whatever it holds; the other side is waiting for the next request.
    requestOutstanding = false;
    uint32_t length = 0;
    if (ReadMessage(length)) {
        return true;
    }
    // An oversized reply is dropped without a call to OnReply, and the next request can still go
    // out.
    if (length <= Capacity()) {
        OnReply(message.data(), length);
    }
    return false;
}

void CProcessCommunication::OnRequest(unsigned char*, uint32_t&)
{
}

void CProcessCommunication::OnReply(const unsigned char*, uint32_t)
{
}

} // namespace taliven
