/*
 * Carries out the socket contract with non-blocking IPv4 sockets, using the file descriptor itself
 * as the socket id. A failed system call has its errno turned into a Winsock-style code, so
 * callers never see raw errno values. An outgoing connection runs through OpenStream, Connect,
 * Poll until writable, then PendingError; an incoming one through BindLoopback, Listen, Poll and
 * Accept. The installed driver lives in one process-wide slot that is filled on first use.
 */
#include "platform/net/Net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace taliven::net {

// Several causes may share a code: EPIPE and ECONNRESET both give 10054. An unlisted value is
// offset, so errno 88 gives 10088.
int ErrorFromErrno(int value)
{
    switch (value) {
    case 0:
        return 0;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ; equal ones would be a duplicate case label.
    case EWOULDBLOCK:
#endif
    // A non-blocking connect reports its normal start this way, so it must read as "not yet"
    // rather than as a failure.
    case EINPROGRESS:
    case EALREADY:
        return kWouldBlock;
    case EINTR:
        return 10004;
    case EACCES:
        return 10013;
    case EINVAL:
        return kInvalidArgument;
    case EMFILE:
    case ENFILE:
        return kTooManySockets;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return kAddressInUse;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return kNetworkUnreachable;
    case ECONNABORTED:
        return kConnectionAborted;
    case ECONNRESET:
    case EPIPE:
        return kConnectionReset;
    case ENOBUFS:
    case ENOMEM:
        return 10055;
    case ENOTCONN:
        return kNotConnected;
    case ETIMEDOUT:
        return kTimedOut;
    case ECONNREFUSED:
        return kConnectionRefused;
    case EHOSTUNREACH:
        return kHostUnreachable;
    default:
        return 10000 + value;
    }
}

// Lookup results are numbered apart from errno; errnoValue counts only for EAI_SYSTEM. A result
// not listed is treated as an unknown host.
int ErrorFromLookup(int result, int errnoValue)
{
    switch (result) {
    case 0:
        return 0;
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return kHostNotFound;
    case EAI_AGAIN:
        return kTryAgain;
    case EAI_FAIL:
        return 11003;
    case EAI_MEMORY:
        return 10055;
    case EAI_SYSTEM:
        return ErrorFromErrno(errnoValue);
    default:
        return kHostNotFound;
    }
}

namespace {

// Call it straight after the failed call, before another one can overwrite errno.
int LastError() { return ErrorFromErrno(errno); }

class PosixNetDriver : public NetDriver {
public:
    int Resolve(const std::string& host, uint32_t& address) override
    {
        in_addr dotted{};
        // A dotted address is answered here without the lookup that might wait on a name server.
        if (inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
            address = dotted.s_addr;
            return 0;
        }
        // c_str() would end at an embedded NUL, and the lookup would then be for a shorter name.
        if (host.empty() || host.find('\0') != std::string::npos) {
            return kHostNotFound;
        }
        addrinfo hints{};
        // The result has room for four address bytes only, so IPv6 answers are not asked for.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
        if (result != 0) {
            return ErrorFromLookup(result, errno);
        }
        int error = kHostNotFound;
        for (addrinfo* entry = found; entry; entry = entry->ai_next) {
            if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
                address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
                error = 0;
                break;
            }
        }
        freeaddrinfo(found);
        return error;
    }

    int OpenStream(SocketId& socket) override
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return LastError();
        }
        // With linger off, close returns at once and the system still tries to deliver what is
        // queued.
        const linger noLinger{0, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
        SetNoDelay(fd);
        socket = fd;
        return 0;
    }

    int Connect(SocketId socket, uint32_t address, uint16_t port) override
    {
        const sockaddr_in target = MakeAddress(address, port);
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
            return 0;
        }
        return LastError();
    }

    int PendingError(SocketId socket) override
    {
        // Reading SO_ERROR also clears it, so a failure is told once; keep the answer rather than
        // asking again.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            return LastError();
        }
        return ErrorFromErrno(error);
    }

    int Poll(PollEntry* entries, size_t count) override
    {
        descriptors.resize(count);
        for (size_t i = 0; i < count; ++i) {
            descriptors[i].fd = entries[i].socket;
            descriptors[i].events =
                static_cast<short>((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0));
            descriptors[i].revents = 0;
            entries[i].readable = entries[i].writable = false;
        }
        int ready;
        // The time-out is zero, so repeating after a signal does not turn into a wait.
        do {
            ready = ::poll(descriptors.data(), static_cast<nfds_t>(count), 0);
        } while (ready < 0 && errno == EINTR);
        if (ready < 0) {
            return LastError();
        }
        // `ready` counts the descriptors with events, so the scan ends early: with 8 entries and
        // only the third ready, it stops after the third.
        for (size_t i = 0; i < count && ready > 0; ++i) {
            const short events = descriptors[i].revents;
            if (events == 0) {
                continue;
            }
            --ready;
            // The system reports errors and hang-ups unasked. They are passed on as the readiness
            // the caller wanted, so that its next receive, send or PendingError finds the cause;
            // otherwise it would go on polling a dead connection.
            const bool trouble = (events & (POLLERR | POLLHUP)) != 0;
            entries[i].readable = entries[i].wantRead && ((events & POLLIN) || trouble);
            entries[i].writable = entries[i].wantWrite && ((events & POLLOUT) || trouble);
        }
        return 0;
    }

    int Send(SocketId socket, const void* data, size_t length, size_t& sent) override
    {
        sent = 0;
        ssize_t result;
        do {
            // Without MSG_NOSIGNAL, writing to a closed connection raises SIGPIPE, which by
            // default ends the process; with it the call fails with EPIPE. Fewer bytes than
            // `length` may be taken, so callers continue from `sent`.
            result = ::send(socket, data, length, MSG_NOSIGNAL);
        } while (result < 0 && errno == EINTR);
        if (result < 0) {
            return LastError();
        }
        sent = static_cast<size_t>(result);
        return 0;
    }

    int Receive(SocketId socket, void* data, size_t length, size_t& received) override
    {
        received = 0;
        ssize_t result;
        do {
            result = ::recv(socket, data, length, 0);
        } while (result < 0 && errno == EINTR);
        if (result < 0) {
            return LastError();
        }
        received = static_cast<size_t>(result);
        return 0;
    }

    void Close(SocketId socket) override
    {
        if (socket == kNoSocket) {
            return;
        }
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
    }

    int BindLoopback(SocketId socket, uint16_t port) override
    {
        const int on = 1;
        // Lets a restarted server bind its port again while old connections still sit in
        // TIME_WAIT.
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in local = MakeAddress(htonl(INADDR_LOOPBACK), port);
        if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            return LastError();
        }
        return 0;
    }

    int Listen(SocketId socket, int backlog) override { return ::listen(socket, backlog) == 0 ? 0 : LastError(); }

    int Accept(SocketId listener, SocketId& socket, std::string& peer) override
    {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        int fd;
        do {
            // On Linux an accepted socket does not inherit the listener's non-blocking mode, so
            // both flags are given again.
            fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            return LastError();
        }
        SetNoDelay(fd);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        peer = text;
        socket = fd;
        return 0;
    }

    uint16_t LocalPort(SocketId socket) override
    {
        // After a bind to port 0, this is how the port the system picked is learned.
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
            return 0;
        }
        return ntohs(local.sin_port);
    }

private:
    // `address` is already in network byte order and is stored as it is, while `port` is in host
    // order and swapped here.
    static sockaddr_in MakeAddress(uint32_t address, uint16_t port)
    {
        sockaddr_in result{};
        result.sin_family = AF_INET;
        result.sin_port = htons(port);
        result.sin_addr.s_addr = address;
        return result;
    }

    static void SetNoDelay(int fd)
    {
        // Small messages then leave at once instead of waiting for earlier data to be
        // acknowledged. A failure is ignored, since it costs only speed.
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    // Kept between polls to save allocating each time; every Poll overwrites it.
    std::vector<pollfd> descriptors;
};

// A function-local static is made on first call, so the slot exists even for a caller running
// during static initialisation.
std::unique_ptr<NetDriver>& Installed()
{
    static std::unique_ptr<NetDriver> driver;
    return driver;
}

} // namespace

std::unique_ptr<NetDriver> MakePosixNetDriver() { return std::make_unique<PosixNetDriver>(); }

// The reference is good until UseNetDriver replaces the driver, so fetch it anew rather than
// storing it.
NetDriver& Net()
{
    std::unique_ptr<NetDriver>& driver = Installed();
    if (!driver) {
        driver = MakePosixNetDriver();
    }
    return *driver;
}

// The previous driver is destroyed here. Null leaves the slot empty, and the next Net() call makes
// a POSIX driver.
void UseNetDriver(std::unique_ptr<NetDriver> driver) { Installed() = std::move(driver); }

} // namespace taliven::net
