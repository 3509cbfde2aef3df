#pragma once
// A network driver that tests script: no real socket, no waiting. Each connection the engine makes
// or accepts takes the next scripted peer, which says how connecting goes, how much each send
// takes, what each receive finds (bytes, would-block, an error or the peer's close) and records
// what the engine sent. Time-outs are tested with the manual clock of platform/os.
#include "platform/net/Net.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace taliven::net {

class FakeNetDriver : public NetDriver {
public:
    // One receive: bytes when not empty; else the error when not 0; else the close when set;
    // else would-block.
    struct ReceiveStep {
        std::string bytes;
        int error = 0;
        bool close = false;
    };
    struct Peer {
        int connectResult = 0;          // what Connect answers
        int pollsUntilWritable = 0;     // after a kWouldBlock connect; -1: never
        int pendingError = 0;           // what PendingError answers once writable
        size_t sendCapacity = SIZE_MAX; // bytes one Send takes; 0 answers kWouldBlock
        int sendError = 0;              // answered by every Send when not 0
        std::deque<ReceiveStep> receives;   // taken one per Receive; none left is would-block
        // Filled by the driver.
        std::string sent;
        uint32_t address = 0;
        uint16_t port = 0;
        bool closed = false;
    };
    // One accept: a peer, or the error when not 0.
    struct AcceptStep {
        std::shared_ptr<Peer> peer;
        int error = 0;
    };

    // Name lookups: a name found here resolves to its address; a dotted address always resolves.
    std::map<std::string, uint32_t> hosts;
    int openError = 0;
    int bindError = 0;
    int listenError = 0;
    int pollError = 0;
    std::deque<std::shared_ptr<Peer>> peers;  // the next outgoing connection takes the first
    std::deque<AcceptStep> accepts;              // taken one per Accept
    int resolveCalls = 0;
    int openSockets = 0;                      // made and not yet closed

    // A peer appended to `peers`.
    std::shared_ptr<Peer> AddPeer();

    int Resolve(const std::string& host, uint32_t& address) override;
    int OpenStream(SocketId& socket) override;
    int Connect(SocketId socket, uint32_t address, uint16_t port) override;
    int PendingError(SocketId socket) override;
    int Poll(PollEntry* entries, size_t count) override;
    int Send(SocketId socket, const void* data, size_t length, size_t& sent) override;
    int Receive(SocketId socket, void* data, size_t length, size_t& received) override;
    void Close(SocketId socket) override;
    int BindLoopback(SocketId socket, uint16_t port) override;
    int Listen(SocketId socket, int backlog) override;
    int Accept(SocketId listener, SocketId& socket, std::string& peer) override;
    uint16_t LocalPort(SocketId socket) override;

private:
    struct Socket {
        std::shared_ptr<Peer> peer;
        bool listening = false;
        uint16_t port = 0;
    };
    Socket* Find(SocketId socket);

    std::map<SocketId, Socket> sockets;
    SocketId nextId = 100;
};

// Installs a new fake as the process's driver and returns it (owned by the network layer).
FakeNetDriver& InstallFakeNetDriver();

} // namespace taliven::net
