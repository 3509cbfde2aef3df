#pragma once

#include "net/CActor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace taliven {

// A listening TCP socket on 127.0.0.1 that hands each accepted connection to an actor of its
// factory and moves their bytes; polled once a frame, it never waits. The listening socket is
// made on the first poll, and again on the poll after a failure that closed everything. Routine
// accept failures (an aborted connection, no descriptors or memory left) close nothing.
class CServerSocket {
public:
    static constexpr int kErrorSocket = 175;
    static constexpr int kErrorBind = 203;
    static constexpr int kErrorListen = 209;
    static constexpr int kErrorPoll = 254;
    static constexpr int kErrorAccept = 271;
    // A connection that neither receives nor sends for this long is closed.
    static constexpr uint32_t kIdleTimeoutMs = 30000;
    static constexpr int kAcceptsPerPoll = 16;

    // The factory is not owned and must outlive the server.
    CServerSocket(CActorFactory& factory, uint16_t port);
    virtual ~CServerSocket();
    CServerSocket(const CServerSocket&) = delete;
    CServerSocket& operator=(const CServerSocket&) = delete;

    // One pass of listening, accepting, reading and writing; true when nothing was ready or a step
    // failed (errorNumber says which).
    bool Poll();
    // Closes the listening socket and every connection.
    void CloseAll();

    uint16_t GetPort() const { return port; }
    // True while Poll runs (an actor's request is being served).
    bool IsPolling() const { return polling; }
    bool IsListening() const { return socketHandle != net::kNoSocket; }
    size_t GetConnectionCount() const { return actors.size(); }
    int GetErrorNumber() const { return errorNumber; }
    int GetSocketError() const { return socketError; }

private:
    bool Fail(int number, int code, bool closeAll);
    bool Listen();
    void Accept();

    CActorFactory& actorFactory;
    uint16_t port;
    net::SocketId socketHandle = net::kNoSocket;
    int errorNumber = 0;
    int socketError = 0;
    std::map<net::SocketId, std::unique_ptr<CActor>> actors;
    std::vector<net::PollEntry> entries;
    bool polling = false;
};

} // namespace taliven
