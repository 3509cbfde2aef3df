/*
 * Runs both ends of the debugger channel in one process: the debugger makes the section, the
 * script's debug tag opens the interpreter's channel, and polling the two in turn carries the
 * frame text across.
 */
#include "tests/script/TalivenFixture.h"

#include "app/CProcessCommunication.h"

#include <vector>

namespace taliven::testing {
namespace {

// The external debugger: makes the section and records every request.
class Debugger : public CProcessCommunication {
 public:
  explicit Debugger(uint32_t size) : CProcessCommunication("Taliven_Debug", size) {}
  std::vector<std::string> requests;

 protected:
  // Copies by length instead of stopping at a NUL, so the terminator stays visible to the checks
  // below.
  void OnRequest(unsigned char* data, uint32_t& length) override {
    requests.emplace_back(reinterpret_cast<char*>(data), length);
  }
};

using DebuggerChannel = TalivenTest;

TEST_F(DebuggerChannel, FrameTextIsSplitToFitTheSectionAndExitIsSentOnce) {
  Debugger debugger(64);
  ASSERT_TRUE(debugger.IsValid());
  files["main.iet"] = "[debug mode=2 level=0]\n[stop]\n";
  ASSERT_FALSE(Boot());
  Frame(100);
  ASSERT_NE(T().debuggerChannel, nullptr);
  const std::string lines = "first line of the frame\nsecond line of the frame\nthird line, the longest of them all\n";
  T().debuggerLog = lines;
  T().Update(116);
  EXPECT_TRUE(T().debuggerLog.empty());
  for (int i = 0; i < 20; ++i) {
    debugger.Poll();
    T().debuggerChannel->Poll();
  }
  std::string received;
  for (const std::string& request : debugger.requests) {
    // The text is 85 bytes. A request takes at most 60 of the 64-byte section, its closing NUL
    // included, which leaves 59 for text.
    ASSERT_LE(request.size(), 60u);
    ASSERT_EQ(request.back(), '\0');
    received += request.substr(0, request.size() - 1);
  }
  EXPECT_EQ(received, lines);
  EXPECT_GE(debugger.requests.size(), 3u);
  const size_t before = debugger.requests.size();
  // Destroying the interpreter sends the farewell; one poll must bring exactly one request.
  taliven.reset();
  debugger.Poll();
  ASSERT_EQ(debugger.requests.size(), before + 1);
  EXPECT_EQ(debugger.requests.back(), std::string("EXIT", 5));
}

}  // namespace
}  // namespace taliven::testing
