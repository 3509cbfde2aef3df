/*
 * Tests the HTTP debug server, which reports variables, the trace and a dump, and runs posted Lua
 * inside the game. The server is polled while the game runs frames, so a test opens a connection,
 * steps frames and then looks at the reply or at a game variable. One fixture replaces the network
 * with scripted peers, for exact bytes and failures; the other listens on a real loopback port for
 * curl and Chromium. Both share a start step that sets the port and boots a small script, and the
 * fake driver has to be installed before it.
 */
#include "tests/net/NetPeers.h"
#include "tests/script/TalivenFixture.h"

#include "net/CDebugActor.h"
#include "net/CServerSocket.h"
#include "platform/net/FakeNetDriver.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <thread>

namespace taliven::testing {
namespace {

// A port from 1024 to 49151 that nothing listens on at this moment.
int FreeDebugPort() {
  std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Gives 20000 to 48999, well inside the range of ports the server accepts.
    const int port = 20000 + static_cast<int>(random() % 29000);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding fails while another socket holds the port. Closing the probe frees it for the
    // server, but does not reserve it.
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (free) return port;
  }
  // 0 means that a hundred tries found no free port; the caller checks for it.
  return 0;
}

class DebugServer : public TalivenTest {
 protected:
  void StartGame(int port) {
    // Set before Boot, which creates the server from this setting.
    settings.SetInt("ini.DebugServer", port);
    // The quotes inside the value show whether the dump escapes them, while a plain variable
    // request must return them unchanged.
    files["main.iet"] = "[var name=x data=\"a \\\"quoted\\\" value\"][stop]";
    ASSERT_FALSE(Boot());
    Frame(now += 16);
  }
  void TearDown() override {
    os::SetManualClock(false);
    net::UseNetDriver(nullptr);
    TalivenTest::TearDown();
  }
  // Frame time in milliseconds: it goes up by 16 before each frame and so never runs backwards.
  std::uint32_t now = 1000;
};

// Over the fake driver: each connection is a scripted peer.
class DebugServerFake : public DebugServer {
 protected:
  void SetUp() override {
    DebugServer::SetUp();
    fake = &net::InstallFakeNetDriver();
    StartGame(8080);
  }
  // Queues a connection for the server to accept, where each piece arrives as a receive of its
  // own. The test shares ownership of the peer, so it can read the reply after the server has
  // closed the connection.
  std::shared_ptr<net::FakeNetDriver::Peer> Connect(std::initializer_list<std::string> pieces) {
    auto peer = std::make_shared<net::FakeNetDriver::Peer>();
    for (const std::string& piece : pieces) peer->receives.push_back({piece});
    fake->accepts.push_back({peer});
    return peer;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame(now += 16);
  }
  static std::string Get(const std::string& path, const std::string& host = "127.0.0.1:8080") {
    return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
  }
  // The body of the first reply.
  static std::string Body(const std::string& replies) {
    const size_t start = replies.find("\r\n\r\n");
    // The name with its colon and space is 16 characters long, so the number starts right after
    // it, and stoul stops at the line end. Cutting by this length leaves out a second reply that
    // follows in the same text.
    const size_t length = std::stoul(replies.substr(replies.find("Content-Length: ") + 16));
    return replies.substr(start + 4, length);
  }
  net::FakeNetDriver* fake = nullptr;
};

TEST_F(DebugServerFake, RoutesAnswerWithPlainTextAndValidJson) {
  auto var = Connect({Get("/var/x")});
  auto missing = Connect({Get("/var/nothing")});
  auto trace = Connect({Get("/trace")});
  auto dump = Connect({Get("/")});
  Frames(4);
  EXPECT_EQ(Body(var->sent), "a \"quoted\" value");
  EXPECT_NE(var->sent.find("Content-Type: text/plain; charset=Shift_JIS\r\n"), std::string::npos);
  EXPECT_NE(var->sent.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
  EXPECT_TRUE(var->closed);  // the reply said close
  EXPECT_EQ(Body(missing->sent), "undefined");
  EXPECT_EQ(Body(trace->sent), "main.iet(1): \n");
  EXPECT_NE(Body(dump->sent).find("\n\t\"x\": \"a \\\"quoted\\\" value\""), std::string::npos) << dump->sent;
  EXPECT_EQ(CDebugActor::DumpVariables({}, 0), "{\n}\n");
  // The bytes 0x95 0x5C are one Shift_JIS character whose second byte looks like a backslash. It
  // must come out unchanged, while the lone backslashes are doubled, so escaping has to go by
  // character and not by byte.
  EXPECT_EQ(CDebugActor::DumpVariables({{"a\"b", "back\\slash\nline\ttab\x01\x95\\"}, {"z", "\\"}}, 0),
            "{\n\t\"a\\\"b\": \"back\\\\slash\\nline\\ttab\\u0001\x95\\\",\n\t\"z\": \"\\\\\"\n}\n");
}

// Each line names the block at its position: the next to run, and for the call stack the block
// the return goes on with; a position at the end of its file names the file's last block.
TEST_F(DebugServerFake, TraceGivesTheBlockAtEachPosition) {
  const struct {
    const char* main;
    const char* expected;
  } cases[] = {
      {"[var name=a data=1]\n[call file=sub.iet]\n[var name=back data=1]\n", "sub.iet(4): \nmain.iet(3): \n"},
      {"[var name=a data=1]\n[stop]", "main.iet(2): \n"},
  };
  files["sub.iet"] = "[var name=x data=1]\n[stop]\n\n[var name=y data=2]\n";
  for (const auto& c : cases) {
    files["main.iet"] = c.main;
    ASSERT_FALSE(Boot());
    Frames(2);
    auto trace = Connect({Get("/trace")});
    Frames(3);
    EXPECT_EQ(Body(trace->sent), c.expected) << c.main;
  }
}

TEST_F(DebugServerFake, RequestsInPiecesAndTwoInOnePieceAreAnsweredInOrder) {
  // The cuts fall inside the method, the version, a header name and a line end, so no piece can be
  // parsed alone.
  auto split = Connect({"GE", "T /var/x HT", "TP/1.1\r\nHo", "st: localhost\r", "\n\r\n"});
  // Both requests come in one receive, so the bytes left after the first must be kept and answered
  // without waiting for more.
  auto two = Connect({Get("/var/x") + Get("/var/nothing")});
  Frames(8);
  EXPECT_EQ(Body(split->sent), "a \"quoted\" value");
  // Starts at 1 to pass over the first reply's own status line at 0.
  const size_t second = two->sent.find("HTTP/1.1 200", 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(Body(two->sent), "a \"quoted\" value");
  EXPECT_EQ(Body(two->sent.substr(second)), "undefined");
}

TEST_F(DebugServerFake, ForeignHostsAndOriginsAreRefusedAndNothingRuns) {
  // Sets a variable when it runs, so an empty "hit" proves that a refused request did not execute
  // its Lua.
  const std::string lua = "function f(c) c:tag({'var', name='hit', data='1'}) end";
  auto post = [&](const std::string& headers) {
    return Connect({"POST /lua/f HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(lua.size()) + "\r\n\r\n" + lua});
  };
  // Covers a foreign Host, none, and one that only begins like the loopback address, then an
  // Origin that is foreign, on another port, or null. The port is part of an origin, so 9999 does
  // not match 8080 even on the same address.
  const std::shared_ptr<net::FakeNetDriver::Peer> refused[] = {
      post("Host: evil.example:8080\r\n"),
      post(""),
      post("Host: 127.0.0.1.evil.example\r\n"),
      post("Host: 127.0.0.1:8080\r\nOrigin: http://evil.example\r\n"),
      post("Host: 127.0.0.1:8080\r\nOrigin: http://127.0.0.1:9999\r\n"),
      post("Host: 127.0.0.1:8080\r\nOrigin: null\r\n"),
  };
  Frames(6);
  for (const auto& peer : refused) EXPECT_EQ(peer->sent.substr(0, 22), "HTTP/1.1 403 Forbidden") << peer->sent;
  EXPECT_EQ(Var("hit"), "");
  auto allowed = post("Host: localhost:8080\r\nOrigin: http://localhost:8080\r\n");
  Frames(2);
  EXPECT_EQ(Body(allowed->sent), "");
  EXPECT_EQ(Var("hit"), "1");
  // The five bytes are not valid Lua; the parser's message has to come back in the reply.
  auto broken = Connect({"POST /lua/f HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nend)("});
  Frames(2);
  EXPECT_NE(Body(broken->sent).find("'<eof>'"), std::string::npos) << broken->sent;
}

TEST_F(DebugServerFake, BadRequestsGetAnErrorAndTheConnectionCloses) {
  // Several of these have no Host header and still expect 400 or 413, not 403, so the form of a
  // request is judged before its Host. The body of 2000000 bytes is only announced, so the header
  // alone must be enough to refuse it. Two different lengths are refused because the end of the
  // body would be unclear.
  const struct {
    std::string request;
    const char* status;
  } cases[] = {
      {"DELETE / HTTP/1.1\r\nHost: localhost\r\n\r\n", "405"},
      {"GET /\r\n\r\n", "400"},
      {"GET / FTP/1.0\r\n\r\n", "400"},
      {"GET " + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nX: " + std::string(9000, 'b') + "\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\n" + [] { std::string h; for (int i = 0; i < 101; ++i) h += "H" + std::to_string(i) + ": v\r\n"; return h; }() + "\r\n", "400"},
      {"POST /lua HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n", "413"},
      {"POST /lua HTTP/1.1\r\nContent-Length: +5\r\n\r\n", "400"},
      {"POST /lua HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", "400"},
      {"POST /lua HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\n continued\r\n\r\n", "400"},
      {std::string("GET /\0 HTTP/1.1\r\n\r\n", 20), "400"},
  };
  std::vector<std::shared_ptr<net::FakeNetDriver::Peer>> peers;
  for (const auto& c : cases) peers.push_back(Connect({c.request}));
  Frames(6);
  for (size_t i = 0; i < peers.size(); ++i) {
    // The status code follows "HTTP/1.1 ", which is 9 characters long.
    EXPECT_EQ(peers[i]->sent.substr(9, 3), cases[i].status) << cases[i].request.substr(0, 60);
    EXPECT_TRUE(peers[i]->closed) << i;
  }
}

TEST_F(DebugServerFake, RoutineAcceptFailuresAndIdleConnectionsAreHandled) {
  // Neither running out of sockets nor an aborted connection says anything about the listener
  // itself, so it stays open and the next client is served.
  fake->accepts.push_back({nullptr, net::kTooManySockets});
  fake->accepts.push_back({nullptr, net::kConnectionAborted});
  auto later = Connect({Get("/var/x")});
  Frames(4);
  EXPECT_TRUE(T().debugServer->IsListening());
  EXPECT_EQ(Body(later->sent), "a \"quoted\" value");

  // The clock is fixed before the client connects, so its idle time is counted on the manual clock
  // alone.
  os::SetManualClock(true, 10000);
  auto idle = Connect({});
  Frames(2);
  EXPECT_FALSE(idle->closed);
  os::AdvanceManualClock(CServerSocket::kIdleTimeoutMs);
  Frames(1);
  EXPECT_TRUE(idle->closed);

  fake->accepts.push_back({nullptr, net::kInvalidArgument});
  Frames(1);
  EXPECT_FALSE(T().debugServer->IsListening());  // a broken listener closes; the next poll listens again
  Frames(1);
  EXPECT_TRUE(T().debugServer->IsListening());
}

TEST_F(DebugServerFake, AResetFromPostedLuaKeepsTheServerSoTheReplyGoesOut) {
  // Kept only to compare addresses: the reset must leave the same server object in place, since
  // the reply still has to go out through it.
  CServerSocket* before = T().debugServer.get();
  const std::string lua = "function f(c) c:tag('reset') end";
  auto peer = Connect({"POST /lua/f HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + std::to_string(lua.size()) +
                       "\r\n\r\n" + lua});
  Frames(3);
  EXPECT_EQ(peer->sent.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(T().debugServer.get(), before);
  EXPECT_EQ(Var("x"), "");  // the game was reset
}

// A factory whose actors boot the interpreter from inside the server's poll.
class BootingFactory : public CDebugActorFactory {
 public:
  BootingFactory(CTaliven& core, uint16_t port) : CDebugActorFactory(core, port), core(core) {}
  class Actor : public CDebugActor {
   public:
    Actor(net::SocketId socket, CTaliven& core) : CDebugActor(socket, "127.0.0.1", core, 8080), core(core) {}
    void OnGet(const std::string& path) override {
      // Boots before answering, so the reply still has to go out through the actor and server that
      // were running when the boot came.
      core.Boot();
      CDebugActor::OnGet(path);
    }
    CTaliven& core;
  };
  std::unique_ptr<CActor> Create(net::SocketId socket, const std::string&) override {
    return std::make_unique<Actor>(socket, core);
  }
  CTaliven& core;
};

TEST_F(DebugServerFake, ABootDuringThePollReplacesTheServerOnlyAfterIt) {
  // The server is built on a reference to its factory, so it has to go before the factory is
  // replaced.
  T().debugServer.reset();
  T().debugActorFactory = std::make_unique<BootingFactory>(T(), 8080);
  T().debugServer = std::make_unique<CServerSocket>(*T().debugActorFactory, 8080);
  // A different port makes the boot inside the poll ask for another server while the old one is
  // still in use.
  settings.SetInt("ini.DebugServer", 8081);
  auto peer = Connect({Get("/var/x")});
  Frames(3);  // under ASan a server deleted while polled would be caught here
  EXPECT_EQ(peer->sent.substr(0, 15), "HTTP/1.1 200 OK");
  ASSERT_TRUE(T().debugServer);
  EXPECT_EQ(T().debugServer->GetPort(), 8081);
  // 49152 and 1023 lie one step outside the accepted range at either end: Boot still succeeds, but
  // leaves no server.
  settings.SetInt("ini.DebugServer", 49152);
  ASSERT_FALSE(T().Boot());
  EXPECT_FALSE(T().debugServer);
  settings.SetInt("ini.DebugServer", 1023);
  ASSERT_FALSE(T().Boot());
  EXPECT_FALSE(T().debugServer);
}

// Over real sockets, with curl and Chromium as the clients.
class DebugServerReal : public DebugServer {
 protected:
  void SetUp() override {
    DebugServer::SetUp();
    port = FreeDebugPort();
    ASSERT_NE(port, 0);
    StartGame(port);
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
  // Runs a client to its end while the game keeps running frames.
  std::string RunClient(const std::vector<std::string>& argv, int timeoutMs = 20000) {
    Child client(argv);
    // The server answers only while frames run, so simply waiting for the client here would leave
    // it without a reply until its timeout.
    return client.Collect(timeoutMs, [this] { Frame(now += 16); });
  }
  std::string Curl(const std::vector<std::string>& extra) {
    // Curl gives up after 10 seconds, before the 20 that RunClient allows.
    std::vector<std::string> argv{"curl", "-s", "--max-time", "10"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunClient(argv);
  }
  int port = 0;
};

TEST_F(DebugServerReal, CurlReadsVariablesTheTraceAndTheDumpAndPostsLua) {
  EXPECT_EQ(Curl({Base() + "/var/x"}), "a \"quoted\" value");
  EXPECT_EQ(Curl({Base() + "/var/s.engineversion"}), "1578");
  EXPECT_EQ(Curl({Base() + "/trace"}), "main.iet(1): \n");
  TempFolder folder("dump");
  const std::string dump = Curl({Base() + "/"});
  folder.Write("dump.json", dump);
  // A real JSON parser reads the dump, decoded as cp932, the Windows form of Shift_JIS.
  EXPECT_EQ(RunClient({"python3", "-c",
                       "import json,sys; d=json.load(open(sys.argv[1], encoding='cp932')); print(d['x'])",
                       folder.File("dump.json")}),
            "a \"quoted\" value\n");
  EXPECT_EQ(Curl({"-d", "function f(c) c:tag({'var', name='hit', data='curl'}) end", Base() + "/lua/f"}), "");
  EXPECT_EQ(Var("hit"), "curl");
  // Prints only the status code. The connection goes to the loopback address, but the Host header
  // names another site, as with a rebound DNS name.
  EXPECT_EQ(Curl({"-o", "/dev/null", "-w", "%{http_code}", "-H", "Host: rebound.example", Base() + "/var/x"}), "403");
  EXPECT_EQ(Curl({"-o", "/dev/null", "-w", "%{http_code}", "-H", "Origin: http://127.0.0.1:1", "-d", "x=1",
                  Base() + "/lua/f"}),
            "403");
}

TEST_F(DebugServerReal, APageOfAnotherLocalOriginCannotPostLua) {
  TempFolder folder("chromium");
  // Serves the page from a port of its own, which gives it another origin than the debug server,
  // and logs the requests it gets.
  HttpPeer pages(folder.path.string(), folder.File("requests.log"));
  std::vector<std::string> argv{"chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                "--user-data-dir=" + folder.File("profile")};
  // Chromium does not start as root with its sandbox on.
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  // Hands the debug server's port to the page.
  argv.push_back(pages.Url("/page?port=" + std::to_string(port)));
  {
    Child browser(argv, true);
    ASSERT_TRUE(browser.Started());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for the request that marks the end of the page's script; without it an empty "hit"
    // could just mean that the script never ran. Frames go on meanwhile, so the server can answer
    // the page.
    while (folder.Read("requests.log").find("GET /done") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
      Frame(now += 16);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(folder.Read("requests.log").find("GET /done"), std::string::npos) << "the page never ran its script";
    // Gives a post that is still under way time to be handled before the variable is checked.
    for (int i = 0; i < 10; ++i) Frame(now += 16);
  }
  EXPECT_EQ(Var("hit"), "");
  // The same kind of post from curl does run, so the empty variable above comes from the page's
  // origin and not from a route that fails for everyone.
  EXPECT_EQ(Curl({"-d", "function f(c) c:tag({'var', name='hit', data='curl'}) end", Base() + "/lua/f"}), "");
  EXPECT_EQ(Var("hit"), "curl");
}

} // namespace
} // namespace taliven::testing
