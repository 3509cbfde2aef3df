// The HTTP response parser against libhttp-parser, a 16 MiB body over loopback at 60 frames a
// second against libcurl, the debug server's poll with 200 idle connections and GET / of 10,000
// variables.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/CGameWindow.h"
#include "app/CInput.h"
#include "base/CDynamicVariables.h"
#include "net/CDebugActor.h"
#include "net/CHttpResponseParser.h"
#include "net/CHttpSocket.h"
#include "net/CServerSocket.h"
#include "platform/net/FakeNetDriver.h"
#include "platform/window/FakeWindowDriver.h"
#include "script/CTaliven.h"

#ifdef TALIVEN_HAVE_HTTP_PEERS
#include <curl/curl.h>
#include <http_parser.h>
#endif

namespace {

using namespace taliven;

constexpr size_t kPiece = 4096;
constexpr size_t kBody = 1 << 20;

std::string LengthResponse()
{
    return "HTTP/1.1 200 OK\r\nServer: bench\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(kBody) + "\r\n\r\n" + std::string(kBody, 'x');
}

// Chunks are whole blocks of 1000 bytes (3e8 in hex), so the body runs a little past kBody: 1049
// chunks, 1,049,000 bytes. The zero chunk ends it.
std::string ChunkedResponse()
{
    std::string text = "HTTP/1.1 200 OK\r\nServer: bench\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (size_t sent = 0; sent < kBody; sent += 1000) {
        text += "3e8\r\n" + std::string(1000, 'x') + "\r\n";
    }
    return text + "0\r\n\r\n";
}

// Counts the body bytes and drops them, so the figure is the parser's own work without the cost of
// storing.
struct CountingSink : CHttpResponseParser::IBodySink {
    bool StoreBody(const char*, size_t length) override
    {
        bytes += length;
        return false;
    }
    size_t bytes = 0;
};

// Feeds the text in pieces of at most kPiece bytes. Feed may stop before the end of a piece, so
// the inner loop offers the rest again: if 90 of 4096 bytes were used, the next call starts at
// byte 90 with 4006 left. NeedMore ends the piece, and the outer loop moves on to the next.
void ParseOurs(benchmark::State& state, const std::string& text)
{
    CHttpResponseParser parser;
    CountingSink sink;
    for (auto _ : state) {
        parser.Reset();
        for (size_t at = 0; at < text.size();) {
            const size_t piece = std::min(kPiece, text.size() - at);
            size_t offset = 0;
            while (offset < piece) {
                size_t used = 0;
                const auto result = parser.Feed(text.data() + at + offset, piece - offset, used, sink);
                offset += used;
                if (result == CHttpResponseParser::Result::Failed) {
                    state.SkipWithError("parse failed");
                    return;
                }
                if (result == CHttpResponseParser::Result::NeedMore) {
                    break;
                }
            }
            at += piece;
        }
        // Catches a parse that took all the input without an error but never reached the end of
        // the message.
        if (!parser.IsComplete()) {
            state.SkipWithError("incomplete");
        }
    }
    // Counts the headers and chunk framing as well as the body, as the peer's figure does, so the
    // two rates compare.
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}

// Target: the same speed as libhttp-parser or better, fed the same 4 KiB pieces.
void BM_ParseLengthBody(benchmark::State& state) { ParseOurs(state, LengthResponse()); }
void BM_ParseChunkedBody(benchmark::State& state) { ParseOurs(state, ChunkedResponse()); }
BENCHMARK(BM_ParseLengthBody);
BENCHMARK(BM_ParseChunkedBody);

#ifdef TALIVEN_HAVE_HTTP_PEERS
void ParsePeer(benchmark::State& state, const std::string& text)
{
    http_parser_settings settings;
    http_parser_settings_init(&settings);
    // Static because the callbacks are plain C function pointers: a lambda that converts to one
    // cannot capture locals, but it can use static ones.
    static size_t bytes;
    static bool complete;
    settings.on_body = [](http_parser*, const char*, size_t length) {
        bytes += length;
        return 0;
    };
    settings.on_message_complete = [](http_parser*) {
        complete = true;
        return 0;
    };
    http_parser parser;
    for (auto _ : state) {
        http_parser_init(&parser, HTTP_RESPONSE);
        // The flag outlives an iteration, so without this a truncated parse would pass on the
        // result of the one before.
        complete = false;
        for (size_t at = 0; at < text.size(); at += kPiece) {
            const size_t piece = std::min(kPiece, text.size() - at);
            // http_parser_execute returns the number of bytes it parsed; anything short of the
            // piece means an error.
            if (http_parser_execute(&parser, &settings, text.data() + at, piece) != piece) {
                state.SkipWithError("peer parse failed");
                return;
            }
        }
        if (!complete) {
            state.SkipWithError("peer incomplete");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
void BM_PeerHttpParserLengthBody(benchmark::State& state) { ParsePeer(state, LengthResponse()); }
void BM_PeerHttpParserChunkedBody(benchmark::State& state) { ParsePeer(state, ChunkedResponse()); }
BENCHMARK(BM_PeerHttpParserLengthBody);
BENCHMARK(BM_PeerHttpParserChunkedBody);
#endif

// A loopback server that answers each connection with a 16 MiB body, on its own thread.
class BodyServer {
public:
    static constexpr size_t kSize = 16u << 20;
    BodyServer() : body(kSize, 'y')
    {
        // The port is left at 0, so the system picks a free one, and getsockname reads it back
        // once the socket is bound. The thread starts last, in the constructor's body, when the
        // listener is ready and every member it uses, `stop` included, is initialised.
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener, 16);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        worker = std::thread([this] { Serve(); });
    }
    ~BodyServer()
    {
        // The flag goes up first, then shutdown wakes a worker blocked in accept, whose error
        // makes Serve return. The join has to come before the members go, as destroying a joinable
        // std::thread ends the program. It also waits for a connection still being served.
        stop = true;
        shutdown(listener, SHUT_RDWR);
        close(listener);
        worker.join();
    }
    uint16_t port = 0;

private:
    // Serves one connection at a time and gives the same answer whatever the path. The request is
    // read up to its blank line, or until the client closes.
    void Serve()
    {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\n\r\n";
        while (!stop) {
            const int connection = accept(listener, nullptr, nullptr);
            if (connection < 0) {
                return;
            }
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    break;
                }
                request.append(buffer, static_cast<size_t>(got));
            }
            // MSG_NOSIGNAL turns a write to a client that has gone into an error return; otherwise
            // SIGPIPE would end the benchmark.
            send(connection, head.data(), head.size(), MSG_NOSIGNAL);
            for (size_t sent = 0; sent < body.size();) {
                const ssize_t wrote = send(connection, body.data() + sent, body.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0) {
                    break;
                }
                // send may take only part of what it is offered, so the next call goes on from
                // here.
                sent += static_cast<size_t>(wrote);
            }
            close(connection);
        }
    }
    std::string body;
    int listener = -1;
    std::thread worker;
    std::atomic<bool> stop{false};
};

// Target: under 1 s for the 16 MiB body, polled once per 1/60 s frame as the engine does.
void BM_Loopback16MiBAt60Fps(benchmark::State& state)
{
    BodyServer server;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        CHttpSocket http("127.0.0.1", server.port);
        if (http.Get("/")) {
            state.SkipWithError("send failed");
            return;
        }
        int frame = 0;
        bool complete = false;
        uint64_t length = 0;
        while (!complete) {
            // Each wake-up is reckoned from the start, not from the last poll, so the time spent
            // reading does not stretch the schedule: frame 3 is due at 50,001 microseconds. A
            // frame that is already late does not sleep.
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * ++frame);
            // While part of the request is still unsent, a frame only sends; reading waits for a
            // later frame.
            if (http.GetPendingSendSize() != 0) {
                if (http.SendPending()) {
                    state.SkipWithError("send failed");
                    return;
                }
                continue;
            }
            std::unique_ptr<char[]> body;
            if (http.ReadResponse(body, length, complete)) {
                state.SkipWithError("receive failed");
                return;
            }
        }
        // Manual time runs from before the socket is made to the last byte, waits between frames
        // included, since those waits are part of what the engine sees.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["frames"] = frame;
        if (length != BodyServer::kSize) {
            state.SkipWithError("short body");
        }
    }
}
BENCHMARK(BM_Loopback16MiBAt60Fps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef TALIVEN_HAVE_HTTP_PEERS
void BM_PeerCurlLoopback16MiB(benchmark::State& state)
{
    BodyServer server;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/";
    std::string body;
    // Room for the whole body up front, so that growing the string is not part of curl's time.
    body.reserve(BodyServer::kSize);
    for (auto _ : state) {
        body.clear();
        // A new handle for each iteration keeps curl from reusing a connection, so it connects
        // each time as our side does. Making and freeing the handle stay outside the timed span.
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        // The plus turns the lambda into a function pointer, which the variadic curl_easy_setopt
        // needs, as it converts nothing itself. libcurl passes a size of 1, so `count` is the
        // number of bytes; returning any other number would abort the transfer.
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, count);
            return count;
        });
        const auto start = std::chrono::steady_clock::now();
        const CURLcode result = curl_easy_perform(curl);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        curl_easy_cleanup(curl);
        if (result != CURLE_OK || body.size() != BodyServer::kSize) {
            state.SkipWithError("curl failed");
        }
    }
}
BENCHMARK(BM_PeerCurlLoopback16MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

// A game window, input and settings for one interpreter.
struct Host {
    Host()
    {
        // The fake driver goes in before the window is created, and the input needs that window's
        // handle. The destructor undoes this in reverse. Declare a Host before the CTaliven that
        // uses its window, so that the interpreter is destroyed first.
        InstallFakeWindowDriver();
        window.Create(0, 0, 320, 240, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr);
        InitInput(window.GetHandle());
    }
    ~Host()
    {
        DeleteInput();
        window.Destroy();
        CDynamicVariables::DestroyInstance();
        ShutdownWindowSystem();
    }
    CGameWindow window;
};

// Target: under 0.2 ms a poll with 200 idle connections.
void BM_ServerPoll200Idle(benchmark::State& state)
{
    Host host;
    CTaliven core(host.window);
    uint16_t port = 0;
    std::unique_ptr<CDebugActorFactory> factory;
    std::unique_ptr<CServerSocket> server;
    // Tries ports 41000 to 41099 until one listens, polling once before asking IsListening. A
    // server that failed is reset within its round, before the next round replaces the factory it
    // refers to.
    for (uint16_t candidate = 41000; candidate < 41100 && !server; ++candidate) {
        factory = std::make_unique<CDebugActorFactory>(core, candidate);
        server = std::make_unique<CServerSocket>(*factory, candidate);
        server->Poll();
        if (!server->IsListening()) {
            server.reset();
        } else {
            port = candidate;
        }
    }
    if (!server) {
        state.SkipWithError("no port");
        return;
    }
    std::vector<int> clients;
    for (int i = 0; i < 200; ++i) {
        // Non-blocking, because this same thread also accepts: a connect that waited would keep
        // Poll from being reached.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        clients.push_back(fd);
        server->Poll();  // the backlog is smaller than the connections
    }
    // Gives the remaining connections about a second, 1000 polls with 1 ms between them, to be
    // accepted.
    for (int i = 0; i < 1000 && server->GetConnectionCount() < 200; ++i) {
        server->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // After SkipWithError the timed loop does not run, so control falls through to the cleanup and
    // the client sockets are still closed.
    if (server->GetConnectionCount() != 200) {
        state.SkipWithError("connections missing");
    }
    for (auto _ : state) {
        server->Poll();
    }
    server.reset();
    for (int fd : clients) {
        close(fd);
    }
}
BENCHMARK(BM_ServerPoll200Idle)->Unit(benchmark::kMicrosecond);

// Target: under 5 ms for GET / with 10,000 variables, from the request's bytes to the reply's.
void BM_DebugDump10000Variables(benchmark::State& state)
{
    Host host;
    net::FakeNetDriver& fake = net::InstallFakeNetDriver();
    CTaliven core(host.window);
    for (int i = 0; i < 10000; ++i) {
        core.variables->SetString("g.variable" + std::to_string(i), "a value with \"quotes\" and \\ " + std::to_string(i));
    }
    CDebugActorFactory factory(core, 8080);
    CServerSocket server(factory, 8080);
    // One poll ahead of the loop, so that setting up the listener is not counted in the first
    // iteration.
    server.Poll();
    size_t replied = 0;
    for (auto _ : state) {
        // A new peer for each iteration, with the whole request ready as one receive, so that two
        // polls are enough for the full exchange and `sent` holds this reply alone.
        auto peer = std::make_shared<net::FakeNetDriver::Peer>();
        peer->receives.push_back({"GET / HTTP/1.1\r\nHost: localhost:8080\r\n\r\n"});
        fake.accepts.push_back({peer});
        server.Poll();  // accepts
        server.Poll();  // reads, dumps and sends
        replied = peer->sent.size();
    }
    // 40 bytes is the shortest name and value together: "g.variable0" has 11 characters and its
    // value 29. A dump that holds all the variables therefore exceeds 400,000 bytes. Only the last
    // iteration's reply is checked.
    if (replied < 10000 * 40) {
        state.SkipWithError("no dump");
    }
    net::UseNetDriver(nullptr);
}
BENCHMARK(BM_DebugDump10000Variables)->Unit(benchmark::kMillisecond);

} // namespace
