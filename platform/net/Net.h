#pragma once
// TCP sockets for the engine's HTTP client and debug server, in the engine's own terms.
//
// Contract:
// - Start-up thread only. Every call returns at once: sockets are non-blocking and readiness is
//   asked with a zero time-out. The only call that may take time is Resolve (one name lookup).
// - A socket is a small integer id owned by the caller until Close; kNoSocket is never a socket.
//   Sockets are made close-on-exec, so programs the engine starts never inherit one.
// - Results are error codes as scenarios see them: 0 for success, otherwise the Winsock number of
//   the cause for the common cases (kWouldBlock while the step cannot go on yet, kConnectionRefused,
//   kTimedOut, kConnectionReset, kNetworkUnreachable, kHostUnreachable, kHostNotFound, kTryAgain
//   and the few others below); any other cause is 10000 + its errno value.
// - Send never raises SIGPIPE; a peer gone answers kConnectionReset (or the system's cause).
// - Receive reports the peer's orderly close as success with 0 bytes.
// - A driver may be swapped with UseNetDriver (tests install a FakeNetDriver); the POSIX driver is
//   made on first use.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace taliven::net {

using SocketId = int;
constexpr SocketId kNoSocket = -1;

constexpr int kWouldBlock = 10035;
constexpr int kInvalidArgument = 10022;
constexpr int kTooManySockets = 10024;
constexpr int kAddressInUse = 10048;
constexpr int kNetworkUnreachable = 10051;
constexpr int kConnectionAborted = 10053;
constexpr int kConnectionReset = 10054;
constexpr int kNotConnected = 10057;
constexpr int kTimedOut = 10060;
constexpr int kConnectionRefused = 10061;
constexpr int kHostUnreachable = 10065;
constexpr int kHostNotFound = 11001;
constexpr int kTryAgain = 11002;

// One socket of a readiness query: what the caller asks, and what is ready after Poll.
struct PollEntry {
    SocketId socket = kNoSocket;
    bool wantRead = false;
    bool wantWrite = false;
    bool readable = false;  // data, a pending connection, the peer's close or an error to read
    bool writable = false;  // also set when a connection attempt has ended, successfully or not
};

class NetDriver {
public:
    virtual ~NetDriver() = default;

    // An IPv4 address (network byte order) for a dotted address or a host name.
    virtual int Resolve(const std::string& host, uint32_t& address) = 0;
    // A new TCP stream socket: non-blocking, close-on-exec, no linger, no Nagle delay.
    virtual int OpenStream(SocketId& socket) = 0;
    // 0 connected at once, kWouldBlock while the connection is being made, else the failure.
    virtual int Connect(SocketId socket, uint32_t address, uint16_t port) = 0;
    // The outcome of a connection attempt that Poll reported writable: 0 or the failure.
    virtual int PendingError(SocketId socket) = 0;
    // Fills the ready flags of every entry; 0, or the failure of the query (flags then unset).
    virtual int Poll(PollEntry* entries, size_t count) = 0;
    // sent receives the bytes taken (0 with kWouldBlock).
    virtual int Send(SocketId socket, const void* data, size_t length, size_t& sent) = 0;
    // received 0 with result 0 means the peer closed.
    virtual int Receive(SocketId socket, void* data, size_t length, size_t& received) = 0;
    // Shuts both directions down and closes; kNoSocket is ignored.
    virtual void Close(SocketId socket) = 0;

    // Binds a stream socket to 127.0.0.1 (address reuse on), so only this machine can connect.
    virtual int BindLoopback(SocketId socket, uint16_t port) = 0;
    virtual int Listen(SocketId socket, int backlog) = 0;
    // A new connection (non-blocking, close-on-exec, no Nagle delay) and the peer's dotted address.
    virtual int Accept(SocketId listener, SocketId& socket, std::string& peer) = 0;
    // The port a bound socket listens on (0 when unknown).
    virtual uint16_t LocalPort(SocketId socket) = 0;
};

// The driver in use; the POSIX one unless a test installed another.
NetDriver& Net();
// Installs a driver for the whole process (null puts the POSIX driver back).
void UseNetDriver(std::unique_ptr<NetDriver> driver);
std::unique_ptr<NetDriver> MakePosixNetDriver();

// The Winsock-style code of an errno value, and of a getaddrinfo result.
int ErrorFromErrno(int errnoValue);
int ErrorFromLookup(int lookupResult, int errnoValue);

} // namespace taliven::net
