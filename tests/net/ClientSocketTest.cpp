/*
 * Drives the client socket, and the HTTP socket on the same driver, against a scripted network, so
 * that failures, delays and partial transfers happen on demand. A test installs the fake driver,
 * adds a peer that says how connecting, sending and receiving go, then runs the socket and checks
 * its error number, its state and the bytes the peer got. The peer has to be there before the
 * first send, because that send starts the connection. In these calls a result of true means
 * failure.
 */
#include <gtest/gtest.h>

#include "net/CClientSocket.h"
#include "net/CHttpSocket.h"
#include "platform/net/FakeNetDriver.h"
#include "platform/os/OsServices.h"

#include <cstring>

namespace taliven {
namespace {

using net::FakeNetDriver;

class FakeNetTest : public ::testing::Test {
 protected:
  void SetUp() override { fake = &net::InstallFakeNetDriver(); }
  void TearDown() override {
    // The clock and the driver are set through free functions, not held by the fixture, so without
    // this a test's settings would outlast it.
    os::SetManualClock(false);
    net::UseNetDriver(nullptr);
  }
  // Copies the text without a terminator, so the caller passes the size separately. Send takes the
  // buffer as a unique_ptr.
  static std::unique_ptr<char[]> Bytes(const std::string& text) {
    auto buffer = std::make_unique<char[]>(text.size());
    std::memcpy(buffer.get(), text.data(), text.size());
    return buffer;
  }
  FakeNetDriver* fake = nullptr;
};

TEST_F(FakeNetTest, EachFailingStepLeavesItsNumberAndTheNetworkCode) {
  struct Case {
    const char* what;
    std::function<void(FakeNetDriver&)> script;
    int number;
    int code;
  };
  const Case cases[] = {
      {"unknown host", [](FakeNetDriver&) {}, 111, net::kHostNotFound},
      {"no socket", [](FakeNetDriver& f) { f.openError = net::kTooManySockets; }, 149, net::kTooManySockets},
      {"refused at once", [](FakeNetDriver& f) { f.AddPeer()->connectResult = net::kConnectionRefused; }, 200,
       net::kConnectionRefused},
      // A refused non-blocking connect shows as writable with the error pending: a connect failure.
      {"refused later",
       [](FakeNetDriver& f) {
         auto peer = f.AddPeer();
         peer->connectResult = net::kWouldBlock;
         peer->pendingError = net::kConnectionRefused;
       },
       289, net::kConnectionRefused},
      {"unreachable",
       [](FakeNetDriver& f) {
         auto peer = f.AddPeer();
         peer->connectResult = net::kWouldBlock;
         peer->pendingError = net::kNetworkUnreachable;
       },
       289, net::kNetworkUnreachable},
      {"poll", [](FakeNetDriver& f) { f.AddPeer(); f.pollError = net::kInvalidArgument; }, 268, net::kInvalidArgument},
      {"send", [](FakeNetDriver& f) { f.AddPeer()->sendError = net::kConnectionReset; }, 317, net::kConnectionReset},
  };
  for (const Case& c : cases) {
    // Runs once more for each case to start from a new fake; otherwise an openError set by one
    // case would also stop the cases after it.
    SetUp();
    c.script(*fake);
    // Number 111 also marks the lookup case: it alone uses a name, which the fake has no host for,
    // while the others give a numeric address.
    CClientSocket socket(c.number == 111 ? "nowhere.invalid" : "127.0.0.1", 80);
    bool failed = socket.Send(Bytes("GET"), 3);
    // A pending connect lets Send return false, so the failure shows up only in a later
    // SendPending. Three tries keep a missing failure from looping forever.
    for (int i = 0; i < 3 && !failed; ++i) failed = socket.SendPending();
    EXPECT_TRUE(failed) << c.what;
    EXPECT_EQ(socket.GetErrorNumber(), c.number) << c.what;
    EXPECT_EQ(socket.GetSocketError(), c.code) << c.what;
    EXPECT_EQ(socket.GetState(), CClientSocket::STATE_NOT_CONNECTED) << c.what;
    // A failed step must also give its socket back to the driver.
    EXPECT_EQ(fake->openSockets, 0) << c.what;
  }
}

TEST_F(FakeNetTest, AConnectThatHangsEndsAfterTheTimeLimit) {
  os::SetManualClock(true, 1000);
  auto peer = fake->AddPeer();
  peer->connectResult = net::kWouldBlock;
  // Keeps the connect pending, so that only the clock can end it.
  peer->pollsUntilWritable = -1;
  CClientSocket socket("10.0.0.1", 80);
  EXPECT_FALSE(socket.Send(Bytes("GET"), 3));
  // One millisecond short of the limit the socket is still connecting; the next one reaches the
  // limit exactly, and that already counts as timed out.
  os::AdvanceManualClock(CClientSocket::kConnectTimeoutMs - 1);
  EXPECT_FALSE(socket.SendPending());
  EXPECT_EQ(socket.GetState(), CClientSocket::STATE_CONNECTING);
  os::AdvanceManualClock(1);
  EXPECT_TRUE(socket.SendPending());
  // A timeout has the same number as a connect refused later; only the network code tells them
  // apart.
  EXPECT_EQ(socket.GetErrorNumber(), 289);
  EXPECT_EQ(socket.GetSocketError(), net::kTimedOut);
}

TEST_F(FakeNetTest, SendingGoesOnAsTheNetworkTakesBytesAndLooksUpTheNameOnce) {
  fake->hosts["example"] = 0x0100007F;
  auto peer = fake->AddPeer();
  peer->connectResult = net::kWouldBlock;
  peer->pollsUntilWritable = 2;
  // Ten bytes against a capacity of 4 force the send into several steps, so the socket has to keep
  // its place in the buffer.
  peer->sendCapacity = 4;
  CClientSocket socket("example", 8080);
  EXPECT_FALSE(socket.Send(Bytes("0123456789"), 10));
  // The connect is still pending, so none of the ten bytes has left yet.
  EXPECT_EQ(socket.GetPendingSendSize(), 10u);
  while (socket.GetPendingSendSize() != 0) ASSERT_FALSE(socket.SendPending());
  EXPECT_EQ(peer->sent, "0123456789");
  EXPECT_EQ(peer->port, 8080);
  EXPECT_EQ(fake->resolveCalls, 1);
  EXPECT_EQ(socket.GetState(), CClientSocket::STATE_CONNECTED);
}

TEST_F(FakeNetTest, ReceivesGrowWhenFullAndReportCloseAndErrors) {
  auto peer = fake->AddPeer();
  // The four entries answer, in order, the four ReceiveAvailable calls that follow the connect:
  // data, nothing yet, more data, close.
  peer->receives.push_back({std::string(4095, 'a')});
  peer->receives.push_back({});  // would block
  peer->receives.push_back({std::string(5000, 'b')});
  peer->receives.push_back({"", 0, true});
  CClientSocket socket("127.0.0.1", 80);
  std::unique_ptr<char[]> buffer;
  uint32_t length = 0;
  // Receiving does not open a connection; before the first Send it fails.
  EXPECT_TRUE(socket.ReceiveAvailable(buffer, length));
  EXPECT_EQ(socket.GetErrorNumber(), 358);  // not connected yet
  EXPECT_FALSE(socket.Send(Bytes("x"), 1));
  ASSERT_FALSE(socket.ReceiveAvailable(buffer, length));
  EXPECT_EQ(length, 4095u);
  // The buffer holds one byte more than the reported length, a zero that ends the text.
  EXPECT_EQ(buffer[4095], 0);
  ASSERT_FALSE(socket.ReceiveAvailable(buffer, length));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(socket.GetErrorNumber(), 412);  // recorded though nothing failed
  ASSERT_FALSE(socket.ReceiveAvailable(buffer, length));
  EXPECT_EQ(length, 5000u);  // the second chunk asked for 8190 bytes
  ASSERT_FALSE(socket.ReceiveAvailable(buffer, length));
  // A close by the peer is no failure: the call returns false with no bytes and no buffer, and
  // only the state shows it. The call after it fails as not connected.
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(buffer);
  EXPECT_EQ(socket.GetState(), CClientSocket::STATE_NOT_CONNECTED);
  EXPECT_TRUE(socket.ReceiveAvailable(buffer, length));
  EXPECT_EQ(socket.GetErrorNumber(), 358);

  auto broken = fake->AddPeer();
  broken->receives.push_back({"", net::kConnectionReset});
  CClientSocket other("127.0.0.1", 80);
  EXPECT_FALSE(other.Send(Bytes("x"), 1));
  EXPECT_TRUE(other.ReceiveAvailable(buffer, length));
  EXPECT_EQ(other.GetErrorNumber(), 423);
  EXPECT_EQ(other.GetSocketError(), net::kConnectionReset);
}

// A response split at every byte, each piece its own receive, reads the same.
TEST_F(FakeNetTest, HttpResponsesSplitIntoSingleByteReceivesReadWhole) {
  for (const std::string& response :
       {std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"),
        std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhe\r\n3\r\nllo\r\n0\r\n\r\n")}) {
    auto peer = fake->AddPeer();
    for (char c : response) peer->receives.push_back({std::string(1, c)});
    CHttpSocket http("127.0.0.1", 0);
    ASSERT_FALSE(http.Get("/"));
    std::unique_ptr<char[]> body;
    uint64_t length = 0;
    bool complete = false;
    // The responses arrive in 43 and 67 pieces, so ten calls are enough only if one call goes on
    // through many receives.
    for (int i = 0; i < 10 && !complete; ++i) ASSERT_FALSE(http.ReadResponse(body, length, complete));
    ASSERT_TRUE(complete);
    EXPECT_EQ(std::string(body.get(), length), "hello");
    EXPECT_EQ(peer->sent.substr(0, 16), "GET / HTTP/1.1\r\n");
    EXPECT_NE(peer->sent.find("\r\nHost: 127.0.0.1\r\n"), std::string::npos);  // port 80 is not named
  }
}

TEST_F(FakeNetTest, RequestsWithControlCharactersAreNotSent) {
  const struct {
    std::string target;
    std::map<std::string, std::string> headers;
    // 102 stands for a refused target and 103 for a refused header name or value.
    int error;
  } cases[] = {
      {"/a\r\nX: y", {}, 102},
      {"/a\tb", {}, 102},
      {"/", {{"X-Ok", "a\r\nInjected: 1"}}, 103},
      {"/", {{"Bad Name", "v"}}, 103},
      {"/", {{"Bad:Name", "v"}}, 103},
      {"/", {{"", "v"}}, 103},
  };
  for (const auto& c : cases) {
    auto peer = fake->AddPeer();
    CHttpSocket http("127.0.0.1", 0);
    http.SetHeaders(c.headers);
    EXPECT_TRUE(http.Get(c.target));
    EXPECT_EQ(http.GetErrorNumber(), c.error);
    EXPECT_EQ(peer->sent, "");
    // The refused request left its peer unused, so it is dropped before the next case adds its
    // own.
    fake->peers.clear();
  }
  auto peer = fake->AddPeer();
  CHttpSocket http("127.0.0.1", 8080);
  // A tab is allowed in a header value, though the cases above refuse it in a target.
  http.SetHeaders({{"X-Tab", "a\tb"}});
  // The missing leading slash is added, "ä" becomes its two UTF-8 bytes %C3%A4 and the space %20,
  // while "?" and "=" stay as they are.
  ASSERT_FALSE(http.Get("dir/ä b?q=1"));
  EXPECT_EQ(peer->sent.substr(0, 36), "GET /dir/%C3%A4%20b?q=1 HTTP/1.1\r\nHo");
  EXPECT_NE(peer->sent.find("Host: 127.0.0.1:8080\r\n"), std::string::npos);
  EXPECT_NE(peer->sent.find("X-Tab: a\tb\r\n"), std::string::npos);
}

TEST_F(FakeNetTest, APostWithAnEmptyBodyStillSendsItsLength) {
  auto peer = fake->AddPeer();
  CHttpSocket http("127.0.0.1", 0);
  // An empty target is sent as "/". The zero length tells the server that no body follows.
  ASSERT_FALSE(http.SendRequest("", "", 0));
  EXPECT_EQ(peer->sent,
            "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: CHttpSocket/1.0 (Windows) Taliven Framework\r\n"
            "Connection: Keep-Alive\r\nCache-Control: no-cache\r\nContent-Length: 0\r\n\r\n");
}

} // namespace
} // namespace taliven
