#pragma once

#include "platform/net/Net.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace taliven {

// One accepted connection of a CServerSocket: moves bytes between the network and OnReceive.
// The base echoes what it receives. Owned by the server, which deletes it when a receive or send
// fails, the peer closes, it reports itself finished, or it stays idle too long.
class CActor {
public:
    static constexpr int kErrorReceive = 66;
    static constexpr int kErrorSend = 94;
    static constexpr size_t kReceiveBufferSize = 4096;

    CActor(net::SocketId socket, const std::string& peerAddress);
    virtual ~CActor();
    CActor(const CActor&) = delete;
    CActor& operator=(const CActor&) = delete;

    // Bytes received (a 0 follows them); true closes the connection.
    virtual bool OnReceive(const char* data, uint32_t length);
    // True when the server should close and delete the actor now.
    virtual bool IsFinished() { return false; }

    // One receive; true when the connection is to be dropped.
    bool Receive();
    // Sends queued buffers while the network takes them; true when the connection is to be dropped.
    bool SendPending();
    void QueueSend(std::unique_ptr<char[]> buffer, uint32_t length);
    bool HasPendingSend() const { return !sendQueue.empty(); }
    void Close();
    void SetError(int number, int code);

    net::SocketId GetSocket() const { return socketHandle; }
    const std::string& GetPeerAddress() const { return peerAddress; }
    // The clock time of the last byte received or sent (or of the accept).
    uint32_t GetLastActivity() const { return lastActivity; }
    int GetErrorNumber() const { return errorNumber; }

private:
    struct CPending {
        std::unique_ptr<char[]> buffer;
        uint32_t length;
    };

    std::string peerAddress;
    int errorNumber = 0;
    int socketError = 0;
    net::SocketId socketHandle;
    char receiveBuffer[kReceiveBufferSize];
    uint32_t sentOfFront = 0;
    std::deque<CPending> sendQueue;
    uint32_t lastActivity;
};

// Makes the actor of each accepted connection; the base makes echoing CActors.
class CActorFactory {
public:
    virtual ~CActorFactory() = default;
    virtual std::unique_ptr<CActor> Create(net::SocketId socket, const std::string& peerAddress);
};

} // namespace taliven
