/*
 * Carries queued buffers over one TCP connection and reads whatever has arrived. SendPending
 * drives the work: with no socket it resolves the host, opens a stream and starts connecting, then
 * polls and sends from the front of sendQueue until the queue is empty or the network would block.
 * Callers have to keep calling it, since a connection in progress becomes STATE_CONNECTED only
 * there, and ReceiveAvailable refuses to read before that. Failures on an open socket go through
 * Fail, which records the numbers and closes it, so the next SendPending starts again from the
 * name lookup.
 */
#include "net/CClientSocket.h"

#include "platform/os/OsServices.h"

#include <cstring>

namespace taliven {

CClientSocket::CClientSocket(const std::string& host, uint16_t port) : host(host), port(port) {}

CClientSocket::~CClientSocket() { Close(); }

void CClientSocket::SetError(int number, int code)
{
    errorNumber = number;
    socketError = code;
}

bool CClientSocket::Fail(int number, int code)
{
    SetError(number, code);
    Close();
    return true;
}

bool CClientSocket::Send(std::unique_ptr<char[]> buffer, uint32_t length)
{
    QueueSend(std::move(buffer), length);
    return SendPending();
}

void CClientSocket::QueueSend(std::unique_ptr<char[]> buffer, uint32_t length)
{
    sendQueue.push_back({std::move(buffer), length});
}

uint64_t CClientSocket::GetPendingSendSize() const
{
    uint64_t total = 0;
    for (const CPending& entry : sendQueue) {
        total += entry.length;
    }
    // sentOfFront does not exceed the front entry's length and is 0 on an empty queue, so this
    // cannot wrap: entries of 100 and 50 bytes with 30 sent give 120.
    return total - sentOfFront;
}

bool CClientSocket::SendPending()
{
    net::NetDriver& net = net::Net();
    if (socketHandle == net::kNoSocket) {
        uint32_t address = 0;
        if (const int error = net.Resolve(host, address)) {
            SetError(kErrorHostNotFound, error);
            return true;
        }
        if (const int error = net.OpenStream(socketHandle)) {
            // With no handle kept, the next call begins again at the lookup.
            socketHandle = net::kNoSocket;
            SetError(kErrorSocket, error);
            return true;
        }
        state = STATE_NOT_CONNECTED;
        const int result = net.Connect(socketHandle, address, port);
        if (result == net::kWouldBlock) {
            state = STATE_CONNECTING;
            connectStarted = os::GetTickCount();
            return false;
        }
        if (result != 0) {
            return Fail(kErrorConnect, result);
        }
        // Even a connection made at once goes through the pending-error check in the loop below.
        state = STATE_CONNECTING;
        connectStarted = os::GetTickCount();
    }
    while (!sendQueue.empty()) {
        net::PollEntry entry;
        entry.socket = socketHandle;
        entry.wantWrite = true;
        if (const int error = net.Poll(&entry, 1)) {
            return Fail(kErrorPoll, error);
        }
        if (state == STATE_CONNECTING) {
            if (!entry.writable) {
                if (os::GetTickCount() - connectStarted >= kConnectTimeoutMs) {
                    return Fail(kErrorConnecting, net::kTimedOut);
                }
                return false;
            }
            // Writable also reports a connection attempt that failed.
            if (const int error = net.PendingError(socketHandle)) {
                return Fail(kErrorConnecting, error);
            }
            state = STATE_CONNECTED;
        } else if (!entry.writable) {
            return false;
        }
        CPending& front = sendQueue.front();
        size_t sent = 0;
        const int error = net.Send(socketHandle, front.buffer.get() + sentOfFront, front.length - sentOfFront, sent);
        // sentOfFront is unchanged here, so the next call offers the same bytes again.
        if (error == net::kWouldBlock) {
            return false;
        }
        if (error != 0) {
            return Fail(kErrorSend, error);
        }
        sentOfFront += static_cast<uint32_t>(sent);
        // A partial send keeps the entry in front: after 400 of 1000 bytes the next pass offers
        // 600 from offset 400.
        if (sentOfFront >= front.length) {
            sendQueue.pop_front();
            sentOfFront = 0;
        }
    }
    return false;
}

bool CClientSocket::ReceiveAvailable(std::unique_ptr<char[]>& buffer, uint32_t& length)
{
    buffer.reset();
    length = 0;
    if (state != STATE_CONNECTED) {
        SetError(kErrorNotConnected, 0);
        return true;
    }
    // One byte more than is asked for leaves room for the closing 0.
    auto array = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(receiveChunkSize) + 1);
    size_t received = 0;
    const int error = net::Net().Receive(socketHandle, array.get(), static_cast<size_t>(receiveChunkSize), received);
    if (error == net::kWouldBlock) {
        SetError(kErrorWouldBlock, error);
        return false;
    }
    if (error != 0) {
        return Fail(kErrorReceive, error);
    }
    if (received == 0) {
        // The caller can tell this from "nothing yet" by the state, which is now
        // STATE_NOT_CONNECTED.
        Close();
        return false;
    }
    // A full chunk suggests more is waiting, so the next one doubles: 4095, 8190 and so on to
    // 1048320, then the cap of 1048576.
    if (received == static_cast<size_t>(receiveChunkSize)) {
        receiveChunkSize = std::min(receiveChunkSize * 2, kMaxReceiveChunk);
    } else if (received < static_cast<size_t>(receiveChunkSize) / 4) {
        // A short piece of a large chunk is kept in an array of its own size, so a trickle
        // never holds a large array per byte.
        auto fitted = std::make_unique_for_overwrite<char[]>(received + 1);
        std::memcpy(fitted.get(), array.get(), received);
        array = std::move(fitted);
    }
    array[received] = 0;
    buffer = std::move(array);
    length = static_cast<uint32_t>(received);
    return false;
}

void CClientSocket::Close()
{
    // Closing twice is harmless, and the error numbers stay readable afterwards.
    if (socketHandle != net::kNoSocket) {
        net::Net().Close(socketHandle);
        socketHandle = net::kNoSocket;
    }
    state = STATE_NOT_CONNECTED;
}

} // namespace taliven
