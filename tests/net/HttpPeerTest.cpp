/*
 * Runs CHttpSocket against servers in child processes and checks what a caller gets back: bodies,
 * statuses, redirects, error numbers and files on disk. Get splits an address with CUrl, starts
 * the request and hands the socket to Drive, which polls it to the end and packs the outcome into
 * a Fetched. The HttpPeerTest cases choose the peer's behaviour through the path and query of the
 * address, and the last test repeats the basics against nginx. Tests that need the socket itself,
 * for a POST, an output file or the response headers, build it and call Drive directly.
 */
#include <gtest/gtest.h>

#include "net/CHttpSocket.h"
#include "net/CUrl.h"
#include "platform/os/OsServices.h"
#include "tests/net/NetPeers.h"

#include <chrono>
#include <thread>

namespace taliven {
namespace {

using testing::Child;
using testing::HttpPeer;
using testing::TempFolder;

// A time-out counts as failed too; status, body and host are filled in only when a response
// completed.
struct Fetched {
  bool failed = false;
  int error = 0;
  int status = 0;
  std::string body;
  std::string host;
};

// Drives one request as the engine does, a step per "frame", until it completes or fails.
Fetched Drive(CHttpSocket& http, int limitMs = 15000) {
  Fetched out;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (std::chrono::steady_clock::now() < until) {
    // Unsent bytes go first, and a step reads only when it finds none. The size is asked anew each
    // time, so a further request to send, as after a redirect, is driven by the same loop.
    if (http.GetPendingSendSize() != 0) {
      if (http.SendPending()) {
        out.failed = true;
        break;
      }
    } else {
      std::unique_ptr<char[]> body;
      uint64_t length = 0;
      bool complete = false;
      // A true return means failure, as with SendPending; the end of the response is told by
      // `complete` alone.
      if (http.ReadResponse(body, length, complete)) {
        out.failed = true;
        break;
      }
      if (complete) {
        out.status = http.GetStatusCode();
        // A completed response may come without a buffer, which leaves out.body empty.
        if (body) out.body.assign(body.get(), length);
        out.host = http.GetHost();
        return out;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  out.error = http.GetErrorNumber();
  out.failed = true;
  return out;
}

Fetched Get(const std::string& address, const std::map<std::string, std::string>& headers = {}) {
  const CUrl url(address);
  CHttpSocket http(url.GetHost(), static_cast<uint16_t>(url.GetPort()));
  http.SetHeaders(headers);
  // A request that cannot be started is reported in the same form as one that fails later, so a
  // test need not know at which point the failure showed.
  if (http.Get(url.GetRequestTarget())) {
    Fetched failed;
    failed.failed = true;
    failed.error = http.GetErrorNumber();
    return failed;
  }
  return Drive(http);
}

// The digits repeated and cut to size: 3 gives "012", 12 gives "012345678901". The peer's bodies
// are compared with this, so both sides must produce the same digits.
std::string Pattern(size_t size) {
  std::string out;
  while (out.size() < size) out += "0123456789";
  out.resize(size);
  return out;
}

// googletest builds a new fixture for each test, so every test has its own peer process and port.
class HttpPeerTest : public ::testing::Test {
 protected:
  HttpPeer peer;
};

TEST_F(HttpPeerTest, LengthAndChunkedBodiesArriveWholeHoweverTheyAreSent) {
  ASSERT_NE(peer.port, 0);
  for (const char* shape : {"/length?size=%d&piece=1", "/length?size=%d&piece=1000", "/chunked?size=%d&chunk=1",
                            "/chunked?size=%d&chunk=4093"}) {
    for (int size : {1, 300, 70000}) {
      char path[128];
      std::snprintf(path, sizeof path, shape, size);
      const std::string text = path;
      // At 70000 only the shapes ending in "=1" are left out; "piece=1000" and "chunk=4093" end in
      // "00" and "93" and still run.
      if (size == 70000 && text.compare(text.size() - 2, 2, "=1") == 0)
        continue;  // single bytes of a large body take too long for a unit test
      const Fetched got = Get(peer.Url(path));
      ASSERT_FALSE(got.failed) << path << " error " << got.error;
      EXPECT_EQ(got.status, 200);
      EXPECT_EQ(got.body, Pattern(static_cast<size_t>(size))) << path;
    }
  }
}

TEST_F(HttpPeerTest, StatusesWithoutBodyAndErrorPagesAreResponses) {
  EXPECT_EQ(Get(peer.Url("/status?code=404&body=gone")).body, "gone");
  EXPECT_EQ(Get(peer.Url("/status?code=404&body=gone")).status, 404);
  const Fetched noContent = Get(peer.Url("/nobody?code=204"));
  EXPECT_FALSE(noContent.failed);
  EXPECT_EQ(noContent.status, 204);
  EXPECT_EQ(noContent.body, "");
  EXPECT_EQ(Get(peer.Url("/nobody?code=100")).body, "ok");  // an interim 100 is passed over
}

TEST_F(HttpPeerTest, ACutBodyAnEndlessHeadAndASilentPeerFail) {
  const Fetched cut = Get(peer.Url("/cut?size=100&sent=10"));
  EXPECT_TRUE(cut.failed);
  EXPECT_EQ(cut.error, 160);
  const Fetched endless = Get(peer.Url("/endless"));
  EXPECT_TRUE(endless.failed);
  EXPECT_EQ(endless.error, 172);
}

TEST_F(HttpPeerTest, RedirectsAreFollowedWithinLimitsAndOnlyToHttp) {
  const std::string target = peer.Url("/length?size=5");
  // Absolute, relative to the folder, relative to the root.
  EXPECT_EQ(Get(peer.Url("/redirect?to=" + target)).body, "01234");
  // %3F and %3D stand for ? and =. Escaped, they keep the inner query inside the `to` value, so
  // the target is length?size=3.
  EXPECT_EQ(Get(peer.Url("/redirect?code=301&to=length%3Fsize%3D3")).body, "012");
  EXPECT_EQ(Get(peer.Url("/redirect?code=307&to=/length%3Fsize%3D2")).body, "01");
  // Eleven hops are one too many.
  std::string chain = target;
  // Each round wraps the address so far in one more redirect. After round i the chain takes i + 1
  // hops, so i == 9 gives ten and the end of the loop eleven.
  for (int i = 0; i < 11; ++i) {
    std::string escaped;
    // The whole address becomes one query value, so the percent signs of the round before are
    // escaped again: ":" turns into %3A, then %253A. Each hop takes off one layer.
    for (char c : chain) {
      if (isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '-') {
        escaped += c;
      } else {
        // Room for the percent sign, two digits and the ending null.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
        escaped += hex;
      }
    }
    chain = peer.Url("/redirect?to=" + escaped);
    if (i == 9) {
      EXPECT_EQ(Get(chain).body, "01234");  // ten hops are followed
    }
  }
  const Fetched tooMany = Get(chain);
  EXPECT_TRUE(tooMany.failed);
  EXPECT_EQ(tooMany.error, 520);
  const Fetched secure = Get(peer.Url("/redirect?to=https://127.0.0.1/"));
  EXPECT_TRUE(secure.failed);
  EXPECT_EQ(secure.error, 521);
}

TEST_F(HttpPeerTest, CallerHeadersGoOnlyToTheFirstHost) {
  const std::map<std::string, std::string> secret{{"Authorization", "Bearer t0ken"}};
  // Same host: the header is sent again.
  EXPECT_NE(Get(peer.Url("/redirect?to=/echo"), secret).body.find("Authorization: Bearer t0ken"), std::string::npos);
  // Another host name for the same peer: not sent.
  const Fetched other =
      Get(peer.Url("/redirect?to=http://localhost:" + std::to_string(peer.port) + "/echo"), secret);
  ASSERT_FALSE(other.failed);
  // Shows that the redirect was followed; otherwise the missing header below would prove nothing.
  EXPECT_EQ(other.host, "localhost");
  EXPECT_EQ(other.body.find("Bearer"), std::string::npos) << other.body;
  EXPECT_NE(other.body.find("Host: localhost:" + std::to_string(peer.port)), std::string::npos);
}

TEST_F(HttpPeerTest, APostIsNotRedirectedAndRepeatedHeadersJoin) {
  const CUrl url(peer.Url("/redirect?to=/echo"));
  CHttpSocket http(url.GetHost(), static_cast<uint16_t>(url.GetPort()));
  ASSERT_FALSE(http.SendRequest(url.GetRequestTarget(), "x", 1));
  const Fetched got = Drive(http);
  // The 302 itself is handed to the caller as the final response.
  EXPECT_EQ(got.status, 302);
  const CUrl cookies(peer.Url("/cookies"));
  CHttpSocket second(cookies.GetHost(), static_cast<uint16_t>(cookies.GetPort()));
  ASSERT_FALSE(second.Get(cookies.GetRequestTarget()));
  ASSERT_FALSE(Drive(second).failed);
  EXPECT_EQ(second.GetResponseHeaders().at("set-cookie"), "a=1, b=2");
}

TEST_F(HttpPeerTest, AFileBodyReplacesTheFileOnlyWhenComplete) {
  TempFolder folder("http-file");
  const std::string target = os::EnginePathOf(folder.File("out.bin"));
  folder.Write("out.bin", "old");
  {
    // The socket is gone at the end of this block, so anything it tidies up on destruction is done
    // before the folder is checked.
    const CUrl url(peer.Url("/cut?size=100&sent=50"));
    CHttpSocket http(url.GetHost(), static_cast<uint16_t>(url.GetPort()));
    http.SetOutputFile(target);
    ASSERT_FALSE(http.Get(url.GetRequestTarget()));
    EXPECT_TRUE(Drive(http).failed);
  }
  EXPECT_EQ(folder.Read("out.bin"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);  // no part file left
  const CUrl url(peer.Url("/length?size=20000"));
  CHttpSocket http(url.GetHost(), static_cast<uint16_t>(url.GetPort()));
  http.SetOutputFile(target);
  ASSERT_FALSE(http.Get(url.GetRequestTarget()));
  const Fetched got = Drive(http);
  ASSERT_FALSE(got.failed);
  EXPECT_EQ(folder.Read("out.bin"), Pattern(20000));
}

TEST_F(HttpPeerTest, NothingListeningIsAConnectFailure) {
  // A port that was free a moment ago: bind, read it back, close.
  int port;
  {
    // Leaving the block stops the peer and so closes its listener.
    HttpPeer gone;
    port = gone.port;
  }
  const Fetched got = Get("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_TRUE(got.failed);
  EXPECT_TRUE(got.error == 289 || got.error == 200) << got.error;
}

// nginx, started with its own prefix, configuration and pid file on a free port.
class Nginx {
 public:
  explicit Nginx(const TempFolder& folder) {
    // The port is free again before nginx binds it, so another process can take it in between.
    // Each attempt therefore picks a new port and rewrites the configuration.
    for (int attempt = 0; attempt < 5 && !running; ++attempt) {
      port = FreePort();
      folder.Write("html/file.txt", "static content\n");
      // nginx does not create the folder of its error log, so a file is put there to make it
      // exist.
      folder.Write("logs/.keep", "");
      // With daemon and master process off, nginx stays in the very process that Child started, so
      // Ended and Stop act on the server itself.
      folder.Write("nginx.conf",
                   "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + folder.File("nginx.pid") +
                       ";\nerror_log " + folder.File("logs/error.log") + ";\nevents { worker_connections 64; }\n"
                       "http {\n access_log off;\n client_body_temp_path " + folder.File("tmp") + ";\n"
                       " proxy_temp_path " + folder.File("tmp") + ";\n fastcgi_temp_path " + folder.File("tmp") +
                       ";\n uwsgi_temp_path " + folder.File("tmp") + ";\n scgi_temp_path " + folder.File("tmp") +
                       ";\n server {\n  listen 127.0.0.1:" + std::to_string(port) + ";\n  root " +
                       folder.File("html") + ";\n  location = /moved { return 302 /file.txt; }\n }\n}\n");
      child = std::make_unique<Child>(std::vector<std::string>{"nginx", "-p", folder.path.string(), "-c",
                                                               folder.File("nginx.conf")});
      for (int i = 0; i < 200 && !running; ++i) {
        running = !Get("http://127.0.0.1:" + std::to_string(port) + "/file.txt").failed;
        int status;
        // A child that has ended, for instance because its port was taken, will never answer.
        // Leaving here saves up to 200 pauses of 20 ms, 4 seconds in all.
        if (!running && child->Ended(status)) break;
        if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
  static int FreePort() {
    HttpPeer probe;  // binds port 0 and reports the port the system chose
    return probe.port;
  }
  std::unique_ptr<Child> child;
  int port = 0;
  bool running = false;
};

TEST(NginxPeer, ServesAStaticFileAndARedirect) {
  TempFolder folder("nginx");
  Nginx nginx(folder);
  ASSERT_TRUE(nginx.running) << folder.Read("logs/error.log");
  const std::string base = "http://127.0.0.1:" + std::to_string(nginx.port);
  const Fetched file = Get(base + "/file.txt");
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, "static content\n");
  // The 302 from /moved is followed, so the body is that of /file.txt.
  EXPECT_EQ(Get(base + "/moved").body, "static content\n");
  EXPECT_EQ(Get(base + "/absent").status, 404);
}

} // namespace
} // namespace taliven
