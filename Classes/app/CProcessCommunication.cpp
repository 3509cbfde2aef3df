#include "app/CProcessCommunication.h"

#include "platform/ipc/Ipc.h"
#include "platform/os/OsServices.h"

#include <cstring>

namespace taliven {

namespace {

// How long the destructor waits in all for the other side to take what is still queued.
constexpr uint32_t kFlushMilliseconds = 500;

uint32_t ReadLength(const unsigned char* view)
{
    uint32_t length = 0;
    std::memcpy(&length, view, sizeof length);
    return length;
}

void WriteLength(unsigned char* view, uint32_t length)
{
    std::memcpy(view, &length, sizeof length);
}

} // namespace

CProcessCommunication::CProcessCommunication(const std::string& name, uint32_t size) : size(size)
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
    valid = section && serverEvent && clientEvent;
}

CProcessCommunication::~CProcessCommunication()
{
    if (valid && size == 0) {
        // The raw clock: asking for the process timer here would make it anew after DeleteTimer.
        const uint32_t begin = os::GetTickCount();
        while (!pending.empty() && os::GetTickCount() - begin < kFlushMilliseconds) {
            const bool wasOutstanding = requestOutstanding;
            const size_t queued = pending.size();
            if (Poll()) {
                break;
            }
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
    const uint32_t sectionSize = ipc::GetSectionSize(section);
    return sectionSize < 4 ? 0 : sectionSize - 4;
}

bool CProcessCommunication::Send(const void* data, uint32_t length)
{
    if (!valid || size != 0 || length > Capacity() || (length > 0 && !data)) {
        return true;
    }
    if (requestOutstanding || !pending.empty()) {
        if (pending.size() >= MAX_PENDING) {
            return true;
        }
        pending.push_back(std::make_unique<CBinaryStream::CMemoryInfo>(data, length, true));
        return false;
    }
    return WriteRequest(static_cast<const unsigned char*>(data), length);
}

bool CProcessCommunication::WriteRequest(const unsigned char* data, uint32_t length)
{
    unsigned char* view = ipc::MapSection(section);
    if (!view || Capacity() < length) {
        ipc::UnmapSection(section, view);
        return true;
    }
    WriteLength(view, length);
    if (length > 0) {
        std::memcpy(view + 4, data, length);
    }
    ipc::UnmapSection(section, view);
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
    unsigned char* view = ipc::MapSection(section);
    if (!view || Capacity() == 0) {
        ipc::UnmapSection(section, view);
        return true;
    }
    uint32_t length = ReadLength(view);
    // A length beyond the section is not a message: answer with an empty reply.
    if (length > Capacity()) {
        length = 0;
    } else {
        OnRequest(view + 4, length);
        if (length > Capacity()) {
            length = Capacity();
        }
    }
    WriteLength(view, length);
    ipc::UnmapSection(section, view);
    ipc::SignalEvent(clientEvent);
    return false;
}

bool CProcessCommunication::PollReply()
{
    if (!ipc::TryWaitEvent(clientEvent)) {
        return false;
    }
    unsigned char* view = ipc::MapSection(section);
    if (!view || Capacity() == 0) {
        ipc::UnmapSection(section, view);
        // The reply was taken all the same; the other side is waiting for the next request.
        requestOutstanding = false;
        return true;
    }
    const uint32_t length = ReadLength(view);
    if (length <= Capacity()) {
        OnReply(view + 4, length);
    }
    ipc::UnmapSection(section, view);
    requestOutstanding = false;
    return false;
}

void CProcessCommunication::OnRequest(unsigned char*, uint32_t&)
{
}

void CProcessCommunication::OnReply(const unsigned char*, uint32_t)
{
}

} // namespace taliven
