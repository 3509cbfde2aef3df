/*
 * Answers socket calls from queues and error fields that a test fills in, with no system socket
 * behind them. Connect and Accept tie a socket id to a scripted peer; Poll, Send and Receive then
 * follow that peer's script, using up its receive steps and recording what was sent. The peer is
 * shared with the test, so its record can still be read after Close drops the socket.
 */
#include "platform/net/FakeNetDriver.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace taliven::net {

std::shared_ptr<FakeNetDriver::Peer> FakeNetDriver::AddPeer()
{
    peers.push_back(std::make_shared<Peer>());
    return peers.back();
}

FakeNetDriver::Socket* FakeNetDriver::Find(SocketId socket)
{
    auto found = sockets.find(socket);
    return found == sockets.end() ? nullptr : &found->second;
}

int FakeNetDriver::Resolve(const std::string& host, uint32_t& address)
{
    ++resolveCalls;
    in_addr dotted{};
    if (inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
        address = dotted.s_addr;
        return 0;
    }
    auto found = hosts.find(host);
    if (found == hosts.end()) {
        return kHostNotFound;
    }
    address = found->second;
    return 0;
}

int FakeNetDriver::OpenStream(SocketId& socket)
{
    if (openError != 0) {
        return openError;
    }
    // Ids count up and are not reused, so a closed id stays unknown to Find.
    socket = nextId++;
    sockets[socket] = Socket{};
    ++openSockets;
    return 0;
}

int FakeNetDriver::Connect(SocketId socket, uint32_t address, uint16_t port)
{
    Socket* entry = Find(socket);
    if (!entry) {
        return kInvalidArgument;
    }
    if (peers.empty()) {
        return kConnectionRefused;
    }
    // The peer is used up even when its connectResult is a failure; a retry gets the next one.
    entry->peer = peers.front();
    peers.pop_front();
    entry->peer->address = address;
    entry->peer->port = port;
    return entry->peer->connectResult;
}

int FakeNetDriver::PendingError(SocketId socket)
{
    Socket* entry = Find(socket);
    return entry && entry->peer ? entry->peer->pendingError : kInvalidArgument;
}

int FakeNetDriver::Poll(PollEntry* entries, size_t count)
{
    // Cleared before the scripted failure is answered, so no flag from an earlier call survives
    // it.
    for (size_t i = 0; i < count; ++i) {
        entries[i].readable = entries[i].writable = false;
    }
    if (pollError != 0) {
        return pollError;
    }
    for (size_t i = 0; i < count; ++i) {
        Socket* entry = Find(entries[i].socket);
        if (!entry) {
            continue;
        }
        if (entry->listening) {
            entries[i].readable = entries[i].wantRead && !accepts.empty();
            continue;
        }
        Peer* peer = entry->peer.get();
        if (!peer) {
            continue;
        }
        // Tested before the countdown: with pollsUntilWritable 2, two polls that want to write
        // find the socket unconnected and the third finds it writable. A poll that only wants to
        // read does not count down, and -1 stays as it is.
        bool connected = true;
        if (peer->pollsUntilWritable != 0) {
            connected = false;
            if (entries[i].wantWrite && peer->pollsUntilWritable > 0) {
                --peer->pollsUntilWritable;
            }
        }
        entries[i].writable = entries[i].wantWrite && connected;
        // Any queued step counts as readable, even one for which Receive answers would-block.
        entries[i].readable = entries[i].wantRead && connected && !peer->receives.empty();
    }
    return 0;
}

int FakeNetDriver::Send(SocketId socket, const void* data, size_t length, size_t& sent)
{
    sent = 0;
    Socket* entry = Find(socket);
    if (!entry || !entry->peer) {
        return kNotConnected;
    }
    Peer& peer = *entry->peer;
    if (peer.sendError != 0) {
        return peer.sendError;
    }
    if (peer.sendCapacity == 0) {
        return kWouldBlock;
    }
    // The capacity limits one call and is not used up: with 4, sending 10 bytes in a loop takes 4,
    // 4 and 2.
    sent = std::min(length, peer.sendCapacity);
    peer.sent.append(static_cast<const char*>(data), sent);
    return 0;
}

int FakeNetDriver::Receive(SocketId socket, void* data, size_t length, size_t& received)
{
    received = 0;
    Socket* entry = Find(socket);
    if (!entry || !entry->peer) {
        return kNotConnected;
    }
    Peer& peer = *entry->peer;
    if (peer.receives.empty()) {
        return kWouldBlock;
    }
    FakeNetDriver::ReceiveStep& next = peer.receives.front();
    // A step larger than the caller's buffer stays in front with the rest: 10 bytes read 4 at a
    // time take three calls. An error or close in the same step is discarded with it, so it needs
    // a step of its own.
    if (!next.bytes.empty()) {
        received = std::min(length, next.bytes.size());
        std::memcpy(data, next.bytes.data(), received);
        next.bytes.erase(0, received);
        if (next.bytes.empty()) {
            peer.receives.pop_front();
        }
        return 0;
    }
    // Copied out first, because pop_front destroys the step that `next` refers to.
    const int error = next.error;
    const bool close = next.close;
    peer.receives.pop_front();
    if (error != 0) {
        return error;
    }
    return close ? 0 : kWouldBlock;
}

void FakeNetDriver::Close(SocketId socket)
{
    // An unknown or already closed id changes nothing, which keeps openSockets from being lowered
    // twice.
    auto found = sockets.find(socket);
    if (found == sockets.end()) {
        return;
    }
    if (found->second.peer) {
        found->second.peer->closed = true;
    }
    sockets.erase(found);
    --openSockets;
}

int FakeNetDriver::BindLoopback(SocketId socket, uint16_t port)
{
    Socket* entry = Find(socket);
    if (!entry) {
        return kInvalidArgument;
    }
    if (bindError != 0) {
        return bindError;
    }
    entry->port = port;
    return 0;
}

int FakeNetDriver::Listen(SocketId socket, int)
{
    Socket* entry = Find(socket);
    if (!entry) {
        return kInvalidArgument;
    }
    if (listenError != 0) {
        return listenError;
    }
    entry->listening = true;
    return 0;
}

int FakeNetDriver::Accept(SocketId listener, SocketId& socket, std::string& peerAddress)
{
    Socket* entry = Find(listener);
    if (!entry || !entry->listening) {
        return kInvalidArgument;
    }
    if (accepts.empty()) {
        return kWouldBlock;
    }
    FakeNetDriver::AcceptStep next = accepts.front();
    accepts.pop_front();
    // A scripted failure uses up its step but makes no socket, so openSockets stays as it was.
    if (next.error != 0) {
        return next.error;
    }
    socket = nextId++;
    sockets[socket] = Socket{next.peer, false, 0};
    ++openSockets;
    peerAddress = "127.0.0.1";
    return 0;
}

uint16_t FakeNetDriver::LocalPort(SocketId socket)
{
    Socket* entry = Find(socket);
    return entry ? entry->port : 0;
}

FakeNetDriver& InstallFakeNetDriver()
{
    auto driver = std::make_unique<FakeNetDriver>();
    // Taken before the move; only ownership passes on, so the reference holds until another driver
    // is installed.
    FakeNetDriver& fake = *driver;
    UseNetDriver(std::move(driver));
    return fake;
}

} // namespace taliven::net
