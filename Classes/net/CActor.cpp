/*
 * Runs one non-blocking connection. Receive reads once and passes the bytes to OnReceive, which
 * may queue replies; SendPending later drains that queue in order. Both return true after closing
 * the socket themselves, telling the owner to drop the actor, and false when the connection lives
 * on, even if nothing moved.
 */
#include "net/CActor.h"

#include "platform/os/OsServices.h"

#include <cstring>

namespace taliven {

CActor::CActor(net::SocketId socket, const std::string& peerAddress)
    : peerAddress(peerAddress), socketHandle(socket), lastActivity(os::GetTickCount())
{
}

CActor::~CActor() { Close(); }

void CActor::SetError(int number, int code)
{
    errorNumber = number;
    socketError = code;
}

bool CActor::OnReceive(const char* data, uint32_t length)
{
    // Data points into receiveBuffer when called from Receive, and the next receive overwrites
    // that, so the queue needs its own copy.
    auto copy = std::make_unique_for_overwrite<char[]>(length);
    std::memcpy(copy.get(), data, length);
    QueueSend(std::move(copy), length);
    return false;
}

bool CActor::Receive()
{
    size_t received = 0;
    // One byte is held back for the 0 written after the data.
    const int error = net::Net().Receive(socketHandle, receiveBuffer, kReceiveBufferSize - 1, received);
    if (error == net::kWouldBlock) {
        return false;
    }
    if (error != 0) {
        SetError(kErrorReceive, error);
        Close();
        return true;
    }
    // Success with no bytes means the peer has closed, so no error is recorded.
    if (received == 0) {
        Close();
        return true;
    }
    lastActivity = os::GetTickCount();
    receiveBuffer[received] = 0;
    if (OnReceive(receiveBuffer, static_cast<uint32_t>(received))) {
        Close();
        return true;
    }
    return false;
}

bool CActor::SendPending()
{
    while (!sendQueue.empty()) {
        CPending& front = sendQueue.front();
        size_t sent = 0;
        const int error = net::Net().Send(socketHandle, front.buffer.get() + sentOfFront, front.length - sentOfFront, sent);
        if (error == net::kWouldBlock) {
            return false;
        }
        if (error != 0) {
            SetError(kErrorSend, error);
            Close();
            return true;
        }
        lastActivity = os::GetTickCount();
        sentOfFront += static_cast<uint32_t>(sent);
        // After a partial send the buffer stays at the front and sentOfFront marks where the next
        // call resumes: 300 of 1000 bytes sent leaves 700.
        if (sentOfFront < front.length) {
            return false;
        }
        sendQueue.pop_front();
        sentOfFront = 0;
    }
    return false;
}

void CActor::QueueSend(std::unique_ptr<char[]> buffer, uint32_t length)
{
    // Keeping empty buffers out means the front always has bytes left to send.
    if (length == 0) {
        return;
    }
    sendQueue.push_back({std::move(buffer), length});
}

void CActor::Close()
{
    // Clearing the handle makes repeated calls harmless, as when the destructor runs after a
    // failed receive has closed the socket.
    if (socketHandle != net::kNoSocket) {
        net::Net().Close(socketHandle);
        socketHandle = net::kNoSocket;
    }
}

std::unique_ptr<CActor> CActorFactory::Create(net::SocketId socket, const std::string& peerAddress)
{
    return std::make_unique<CActor>(socket, peerAddress);
}

} // namespace taliven
