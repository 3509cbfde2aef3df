/*
 * Serves connections one step at a time from Poll, which opens the listener if there is none,
 * drops finished and idle actors, asks the driver which sockets are ready, lets the actors read
 * and then write, and accepts last. The actors map owns the connections by socket, while entries
 * is rebuilt for each query with the listener at index 0. Failures go through Fail, which records
 * two numbers and may close everything. The empty socketHandle left behind makes the next Poll
 * listen again.
 */
#include "net/CServerSocket.h"

#include "platform/os/OsServices.h"

namespace taliven {

namespace {

// Errors listed here end the current accept round but keep the listener and its connections; for
// others Accept closes everything.
bool IsRoutineAcceptError(int error)
{
    return error == net::kWouldBlock || error == net::kConnectionAborted || error == net::kTooManySockets ||
           error == 10055 || error == net::kConnectionReset || error == 10004;
}

// Clears a flag when leaving a scope, also by an exception.
class CPollingScope {
public:
    explicit CPollingScope(bool& flag) : flag(flag) { flag = true; }
    ~CPollingScope() { flag = false; }

private:
    bool& flag;
};

} // namespace

CServerSocket::CServerSocket(CActorFactory& factory, uint16_t port) : actorFactory(factory), port(port) {}

CServerSocket::~CServerSocket() { CloseAll(); }

void CServerSocket::CloseAll()
{
    if (socketHandle != net::kNoSocket) {
        net::Net().Close(socketHandle);
        socketHandle = net::kNoSocket;
    }
    actors.clear();
}

// The constant true lets a caller record a failure and return it in one statement.
bool CServerSocket::Fail(int number, int code, bool closeAll)
{
    errorNumber = number;
    socketError = code;
    if (closeAll) {
        CloseAll();
    }
    return true;
}

bool CServerSocket::Listen()
{
    net::NetDriver& net = net::Net();
    if (const int error = net.OpenStream(socketHandle)) {
        // Nothing was opened, so there is nothing to close; the handle is reset so that the next
        // Poll tries again.
        socketHandle = net::kNoSocket;
        return Fail(kErrorSocket, error, false);
    }
    if (const int error = net.BindLoopback(socketHandle, port)) {
        return Fail(kErrorBind, error, true);
    }
    if (const int error = net.Listen(socketHandle, 128)) {
        return Fail(kErrorListen, error, true);
    }
    return false;
}

void CServerSocket::Accept()
{
    for (int i = 0; i < kAcceptsPerPoll; ++i) {
        net::SocketId connection = net::kNoSocket;
        std::string peer;
        const int error = net::Net().Accept(socketHandle, connection, peer);
        if (error != 0) {
            if (!IsRoutineAcceptError(error)) {
                Fail(kErrorAccept, error, true);
            } else if (error != net::kWouldBlock) {
                // Would-block only means the queue is empty and leaves the recorded error alone;
                // the other routine errors are noted here.
                errorNumber = kErrorAccept;
                socketError = error;
            }
            return;
        }
        actors[connection] = actorFactory.Create(connection, peer);
    }
}

bool CServerSocket::Poll()
{
    CPollingScope scope(polling);
    if (socketHandle == net::kNoSocket && Listen()) {
        return true;
    }
    const uint32_t now = os::GetTickCount();
    for (auto it = actors.begin(); it != actors.end();) {
        CActor& actor = *it->second;
        // Unsent bytes keep a connection from counting as idle. Without them 30000 ms since its
        // last activity is enough, 29999 is not.
        const bool idle = !actor.HasPendingSend() && now - actor.GetLastActivity() >= kIdleTimeoutMs;
        it = actor.IsFinished() || idle ? actors.erase(it) : std::next(it);
    }
    entries.clear();
    net::PollEntry listener;
    listener.socket = socketHandle;
    listener.wantRead = true;
    entries.push_back(listener);
    for (const auto& [socket, actor] : actors) {
        net::PollEntry entry;
        entry.socket = socket;
        entry.wantRead = true;
        entry.wantWrite = actor->HasPendingSend();
        entries.push_back(entry);
    }
    if (const int error = net::Net().Poll(entries.data(), entries.size())) {
        return Fail(kErrorPoll, error, true);
    }
    bool any = entries[0].readable;
    for (size_t i = 1; i < entries.size(); ++i) {
        any = any || entries[i].readable || entries[i].writable;
    }
    if (!any) {
        return true;
    }
    // Reading first, then writing, each over the sockets the query found ready; an actor made by
    // this pass's accept takes part from the next pass on.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 1; i < entries.size(); ++i) {
            if (!(pass == 0 ? entries[i].readable : entries[i].writable)) {
                continue;
            }
            // Looked up again by socket because the reading pass may have erased this actor.
            auto found = actors.find(entries[i].socket);
            if (found == actors.end()) {
                continue;
            }
            CActor& actor = *found->second;
            bool drop = pass == 0 ? actor.Receive() : actor.SendPending();
            if (!drop && pass == 0 && actor.HasPendingSend()) {
                drop = actor.SendPending();  // a reply usually fits at once; no need to wait a frame
            }
            if (drop) {
                actors.erase(found);
                entries[i].writable = false;
            }
        }
    }
    // Accepting comes last because the system may reuse the number of a socket closed above, and
    // the ready flags gathered for the old connection must not reach the new one.
    if (entries[0].readable) {
        Accept();
        if (socketHandle == net::kNoSocket) {
            return true;
        }
    }
    return false;
}

} // namespace taliven
