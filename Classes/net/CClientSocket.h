#pragma once

#include "platform/net/Net.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace taliven {

// One outgoing TCP connection driven by polling from the start-up thread. Nothing waits except
// the name lookup, made once per connection: every call does what the network allows at once and
// the caller comes back on a later frame. Whole buffers are queued for sending; the connection is
// made on first use and made again, to the current host and port, after a Close. Failures answer
// true and leave the failing step's number and the network's error code (Winsock numbering).
class CClientSocket {
public:
    enum STATE {
        STATE_NOT_CONNECTED = 0,
        STATE_CONNECTING = 1,
        STATE_CONNECTED = 2,
    };

    // Step numbers, as the scenario sees them in its result text.
    static constexpr int kErrorHostNotFound = 111;
    static constexpr int kErrorSocket = 149;
    static constexpr int kErrorConnect = 200;
    static constexpr int kErrorPoll = 268;
    static constexpr int kErrorConnecting = 289;
    static constexpr int kErrorSend = 317;
    static constexpr int kErrorNotConnected = 358;
    static constexpr int kErrorWouldBlock = 412;  // recorded, not a failure
    static constexpr int kErrorReceive = 423;

    // A connection attempt that has not ended after this long fails as refused would.
    static constexpr uint32_t kConnectTimeoutMs = 20000;
    static constexpr int kFirstReceiveChunk = 4095;
    static constexpr int kMaxReceiveChunk = 1 << 20;

    CClientSocket(const std::string& host, uint16_t port);
    virtual ~CClientSocket();
    CClientSocket(const CClientSocket&) = delete;
    CClientSocket& operator=(const CClientSocket&) = delete;

    // QueueSend, then SendPending.
    [[nodiscard]] bool Send(std::unique_ptr<char[]> buffer, uint32_t length);
    void QueueSend(std::unique_ptr<char[]> buffer, uint32_t length);
    // Resolves, connects and sends as far as the network allows without waiting.
    [[nodiscard]] bool SendPending();
    // Bytes still queued; 0 when everything was handed to the network.
    uint64_t GetPendingSendSize() const;
    // One receive. Bytes that arrived come back in a new array (length bytes and a 0 after them);
    // nothing yet is no buffer and length 0 (not a failure); the peer's close is the same and
    // closes the socket.
    [[nodiscard]] bool ReceiveAvailable(std::unique_ptr<char[]>& buffer, uint32_t& length);
    // Drops the connection; queued data stays for the next connection.
    void Close();

    STATE GetState() const { return state; }
    int GetErrorNumber() const { return errorNumber; }
    int GetSocketError() const { return socketError; }
    void SetError(int number, int code);

protected:
    std::string host;
    uint16_t port;

private:
    struct CPending {
        std::unique_ptr<char[]> buffer;
        uint32_t length;
    };
    bool Fail(int number, int code);

    int errorNumber = 0;
    int socketError = 0;
    net::SocketId socketHandle = net::kNoSocket;
    STATE state = STATE_NOT_CONNECTED;
    std::deque<CPending> sendQueue;
    uint32_t sentOfFront = 0;
    int receiveChunkSize = kFirstReceiveChunk;
    uint32_t connectStarted = 0;
};

} // namespace taliven
