/*
 * Checks CHttpResponseParser without a network, by feeding it response texts cut into pieces of
 * chosen sizes. Parse repeats Feed, moves on by the bytes reported as used, gathers the body in a
 * Collected sink and returns the last result with error, status, body and leftover text as an
 * Outcome. Feed stops once at Head, before any body byte is stored, and must be called again to go
 * on. The tables of good and broken responses run at several piece sizes, since the outcome must
 * not depend on where the input is split.
 */
#include <gtest/gtest.h>

#include "net/CHttpResponseParser.h"

#include <string>
#include <vector>

namespace taliven {
namespace {

using Result = CHttpResponseParser::Result;

// A true return from StoreBody tells the parser that storing failed; setting `fail` simulates
// that.
struct Collected : CHttpResponseParser::IBodySink {
  bool StoreBody(const char* data, size_t length) override {
    body.append(data, length);
    return fail;
  }
  std::string body;
  bool fail = false;
};

struct Outcome {
  Result result = Result::NeedMore;
  int error = 0;
  int status = 0;
  std::string body;
  std::string rest;  // bytes after the response
};

// Feeds the text in pieces of the given sizes (the last size repeats), Feeding again after Head.
Outcome Parse(const std::string& text, size_t piece, CHttpResponseParser& parser, bool close = false) {
  Collected sink;
  Outcome outcome;
  size_t at = 0;
  // The loop goes on after Head even with no text left. With Content-Length: 0 the head uses up
  // the input, and one more Feed of zero bytes is needed to reach Complete.
  while (at < text.size() || outcome.result == Result::Head) {
    const size_t length = std::min(piece, text.size() - at);
    size_t used = 0;
    outcome.result = parser.Feed(text.data() + at, length, used, sink);
    EXPECT_LE(used, length);
    at += used;
    if (outcome.result == Result::Complete || outcome.result == Result::Failed) break;
    // NeedMore promises that the whole piece was taken. Head, Complete and Failed may leave bytes
    // over.
    if (outcome.result == Result::NeedMore && used < length) ADD_FAILURE() << "bytes left unused";
  }
  // Close stands for the peer ending the connection, so it matters only while the parser still
  // waits for input.
  if (close && outcome.result == Result::NeedMore) outcome.result = parser.Close();
  outcome.error = parser.GetError();
  outcome.status = parser.GetStatusCode();
  outcome.body = sink.body;
  outcome.rest = text.substr(at);
  return outcome;
}

// For tests that need nothing from the parser afterwards, such as its headers.
Outcome Parse(const std::string& text, size_t piece, bool close = false) {
  CHttpResponseParser parser;
  return Parse(text, piece, parser, close);
}

// Three chunks of 5, 1 and 6 bytes make the 12 bytes of "hello, world". The first size carries an
// extension, and a trailer line follows the last chunk; neither may show up in the body.
const std::string kChunked =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n1\r\n,\r\n6\r\n world\r\n0\r\nT: 1\r\n\r\n";

TEST(ResponseParser, EveryBodySplitAtEveryByteReadsTheSame) {
  // Besides plain bodies these cover an empty line before the status line, an interim 100 that is
  // passed over, a status line without a reason, and a 204 whose Content-Length of 10 must not
  // make the parser wait for a body.
  const struct {
    std::string text;
    int status;
    std::string body;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world", 200, "hello world"},
      {kChunked, 200, "hello, world"},
      {"\r\nHTTP/1.1 404 Not Found\r\ncontent-length: 3\r\n\r\nnop", 404, "nop"},
      {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 200, "ok"},
      {"HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", 204, ""},
      {"HTTP/1.1 304 Not Modified\r\n\r\n", 304, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 200, ""},
      {"HTTP/1.0 200\r\nContent-Length: 2\r\n\r\nab", 200, "ab"},
  };
  for (const auto& c : cases) {
    for (size_t piece = 1; piece <= c.text.size(); ++piece) {
      const Outcome outcome = Parse(c.text, piece);
      ASSERT_EQ(outcome.result, Result::Complete) << c.text << " piece " << piece << " error " << outcome.error;
      EXPECT_EQ(outcome.status, c.status);
      EXPECT_EQ(outcome.body, c.body) << c.text << " piece " << piece;
      EXPECT_EQ(outcome.rest, "");
    }
  }
}

TEST(ResponseParser, HeadersAreLowerCaseAndRepeatsJoined) {
  CHttpResponseParser parser;
  const Outcome outcome = Parse(
      "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nX-Long: one\r\n  two\r\nset-cookie:b=2  \r\nContent-Length: 0\r\n\r\n", 3,
      parser);
  ASSERT_EQ(outcome.result, Result::Complete);
  EXPECT_EQ(*parser.FindHeader("set-cookie"), "a=1, b=2");
  // A line that begins with blanks continues the value before it: the line break and its two
  // blanks shrink to a single one.
  EXPECT_EQ(*parser.FindHeader("x-long"), "one two");
}

TEST(ResponseParser, ResponsesFollowOneAnother) {
  CHttpResponseParser parser;
  const std::string two = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\naHTTP/1.1 201 OK\r\nContent-Length: 1\r\n\r\nb";
  // Pieces of 7 do not line up with the end of the first response, so Feed has to stop in the
  // middle of a piece and leave the second response in `rest`.
  Outcome first = Parse(two, 7, parser);
  ASSERT_EQ(first.result, Result::Complete);
  EXPECT_EQ(first.body, "a");
  // Clears the finished state, so that the same parser can take the next response.
  parser.Reset();
  Outcome second = Parse(first.rest, 7, parser);
  EXPECT_EQ(second.status, 201);
  EXPECT_EQ(second.body, "b");
}

TEST(ResponseParser, BrokenResponsesFailWithTheirNumber) {
  // One byte over the default limit of 64 MiB: 67108864 + 1. The chunk size 4000001 in the table
  // is the same number in hexadecimal.
  const std::string big = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string((64ull << 20) + 1) + "\r\n\r\n";
  // Sizes that overflow get different numbers: a Content-Length of twenty nines is malformed
  // (330), while a chunk size with too many hex digits is too large (332). A chunk size line of
  // 2000 digits without an end is bad framing (470).
  const struct {
    std::string text;
    int error;
  } cases[] = {
      {"HTTP/1.1200\r\n\r\n", 231},
      {"garbage\r\n\r\n", 231},
      {"HTTP/1.1 2x0 OK\r\n\r\n", 231},
      {"HTTP/1.1 200 OK\r\n: v\r\n\r\n", 251},
      {"HTTP/1.1 200 OK\r\nno colon\r\n\r\n", 251},
      {"HTTP/1.1 200 OK\r\n folded first\r\n\r\n", 251},
      {"HTTP/1.1 200 OK\r\nA: b\rc\r\n\r\n", 265},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", 319},
      {"HTTP/1.1 200 OK\r\n\r\n", 328},
      {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", 330},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n", 330},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 330},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", 330},
      {big, 332},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 470},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n", 470},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\n", 470},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(2000, '1'), 470},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4000001\r\n", 332},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffffffffff\r\n", 332},
      {"HTTP/1.1 200 OK\r\n" + std::string(70000, 'x'), 172},
  };
  for (const auto& c : cases) {
    for (size_t piece : {size_t(1), size_t(5), c.text.size()}) {
      const Outcome outcome = Parse(c.text, piece);
      EXPECT_EQ(outcome.result, Result::Failed) << c.text.substr(0, 80);
      EXPECT_EQ(outcome.error, c.error) << c.text.substr(0, 80) << " piece " << piece;
    }
  }
}

TEST(ResponseParser, TheSameLengthRepeatedIsAccepted) {
  const Outcome outcome = Parse("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab", 4);
  EXPECT_EQ(outcome.result, Result::Complete);
  EXPECT_EQ(outcome.body, "ab");
}

TEST(ResponseParser, ACloseBeforeTheEndIsAFailureEvenForALengthBody) {
  // The connection ends within the body, within the head and within the trailer. The last text
  // lacks only its final 3 bytes, so all chunk data has arrived, yet the response still counts as
  // cut.
  for (const std::string& cut : {std::string("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"),
                                 std::string("HTTP/1.1 200 OK\r\nContent-"), kChunked.substr(0, kChunked.size() - 3)}) {
    const Outcome outcome = Parse(cut, 4, true);
    EXPECT_EQ(outcome.result, Result::Failed) << cut;
    EXPECT_EQ(outcome.error, 160);
  }
  CHttpResponseParser parser;
  ASSERT_EQ(Parse("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\na", 100, parser).result, Result::Complete);
  // A close after the end changes nothing.
  EXPECT_EQ(parser.Close(), Result::Complete);
}

TEST(ResponseParser, AStoreFailureNamesTheBodyKind) {
  for (const auto& [text, error] : std::vector<std::pair<std::string, int>>{
           {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nab", 364}, {kChunked, 442}}) {
    CHttpResponseParser parser;
    Collected sink;
    sink.fail = true;
    size_t used = 0;
    Result result = parser.Feed(text.data(), text.size(), used, sink);
    ASSERT_EQ(result, Result::Head);
    // The pointer and the length are worked out from the old value of `used` before the call
    // overwrites it.
    result = parser.Feed(text.data() + used, text.size() - used, used, sink);
    EXPECT_EQ(result, Result::Failed);
    EXPECT_EQ(parser.GetError(), error);
  }
}

TEST(ResponseParser, TheBodyLimitCanBeRaised) {
  CHttpResponseParser parser;
  // The limit becomes 1099511627776 bytes, so a length of 100000000000 passes that would fail with
  // 332 under the default.
  parser.SetMaxBody(1ull << 40);
  const Outcome outcome =
      Parse("HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\n\r\n", 1000, parser);
  // No body byte has come yet, so the parser is still waiting rather than failed.
  EXPECT_EQ(outcome.result, Result::NeedMore);
  EXPECT_EQ(outcome.error, 0);
}

} // namespace
} // namespace taliven
