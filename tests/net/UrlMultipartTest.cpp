/*
 * Checks how CUrl splits and normalises addresses, how WriteMultipartBody lays out form parts
 * around a boundary, and how JoinStrings appends. The URL tests feed a text to the constructor and
 * compare the getters. The multipart tests build parts from a FormDataHeader and some content,
 * write them to a CBinaryStream, and compare the bytes or the returned boundary.
 */
#include <gtest/gtest.h>

#include "net/CMimeMultiPart.h"
#include "net/CUrl.h"

#include <set>

namespace taliven {
namespace {

// One address and its expected pieces. A port of 0 stands for "none given", and http is false when
// another scheme is named.
struct UrlCase {
  const char* text;
  const char* host;
  int port;
  const char* target;
  bool http;
};

TEST(Url, SplitsHostPortAndTarget) {
  // Dot segments are resolved in the path: in /a/./b/../c the "." is dropped and ".." takes b
  // away, leaving /a/c. A trailing slash and a doubled slash stay as they are.
  const UrlCase cases[] = {
      {"http://host:8080/a/b?x=1", "host", 8080, "/a/b?x=1", true},
      {"http://host", "host", 0, "/", true},            // the host ends the text; the path is "/"
      {"http://host?q=1", "host", 0, "/?q=1", true},     // and ends at "?"
      {"http://host#top", "host", 0, "/", true},         // and at "#"; fragments are not sent
      {"http://host/a#frag?no", "host", 0, "/a", true},
      {"host/a", "host", 0, "/a", true},                 // no scheme
      {"index.html", "", 0, "index.html", true},         // no scheme, no "/": all path
      {"HTTP://Host/", "Host", 0, "/", true},
      {"https://host/a", "host", 0, "/a", false},
      {"ftp://host/a", "host", 0, "/a", false},
      {"http://h/a/./b/../c", "h", 0, "/a/c", true},
      {"http://h/a/b/", "h", 0, "/a/b/", true},
      {"http://h/a//b", "h", 0, "/a//b", true},
      {"http://h/../x", "h", 0, "x", true},
  };
  for (const UrlCase& c : cases) {
    const CUrl url(c.text);
    EXPECT_EQ(url.GetHost(), c.host) << c.text;
    EXPECT_EQ(url.GetPort(), c.port) << c.text;
    EXPECT_EQ(url.GetRequestTarget(), c.target) << c.text;
    EXPECT_EQ(url.IsHttp(), c.http) << c.text;
  }
}

TEST(Url, PortsMustBeNumbersOfTheRange) {
  // Both ends of the range pass, and so does an address without a port.
  for (const char* good : {"http://h/", "http://h:1/", "http://h:65535/"}) EXPECT_TRUE(CUrl(good).HasValidPort()) << good;
  // Just outside the range on either side, a letter among the digits, nothing after the colon, and
  // too many digits.
  for (const char* bad : {"http://h:0/", "http://h:65536/", "http://h:8o/", "http://h:/", "http://h:123456/"})
    EXPECT_FALSE(CUrl(bad).HasValidPort()) << bad;
}

TEST(Url, ShiftJisTrailBytesAreNeverSeparators) {
  // "\x95\x5c" is one character whose trail byte is "\", and "\x83\x2f" is not one ("/" is no
  // trail byte): only real separators split.
  const CUrl url("http://h/\x95\x5c/./b");
  // The two-byte character comes through whole, while the "./" after it is removed as a dot
  // segment.
  EXPECT_EQ(url.GetRequestTarget(), "/\x95\x5c/b");
  EXPECT_EQ(url.GetQuery(true), "");
  EXPECT_EQ(CUrl("http://h/p?a=1").GetQuery(true), "a=1");
  EXPECT_EQ(CUrl("http://h/p?a=1").GetQuery(false), "?a=1");
}

TEST(Multipart, BodyHasARandomBoundaryThatNoPartHolds) {
  // Ends like the start of a delimiter line, to show that content is copied unchanged and only the
  // full boundary separates parts.
  const std::string data = "file bytes\r\n--";
  std::vector<CMimeMultiPart> parts;
  parts.emplace_back(CMimeMultiPart::FormDataHeader("a"), "text");
  parts.emplace_back(CMimeMultiPart::FormDataHeader("f", "x.bin"),
                     CBinaryStream::CMemoryInfo(data.data(), static_cast<uint32_t>(data.size())));
  // A part without bytes still gets its header, the blank line and the line break before the next
  // boundary.
  parts.emplace_back(CMimeMultiPart::FormDataHeader("empty", "e.bin"), CBinaryStream::CMemoryInfo());
  CBinaryStream stream;
  const std::string boundary = WriteMultipartBody(stream, parts);
  CBinaryStream::CMemoryInfo* flat = stream.Flatten();
  const std::string body(reinterpret_cast<const char*>(flat->data), flat->size);
  ASSERT_GE(boundary.size(), 16u);
  EXPECT_EQ(body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\ntext\r\n--" + boundary +
                      "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.bin\"\r\n\r\n" + data + "\r\n--" +
                      boundary + "\r\nContent-Disposition: form-data; name=\"empty\"; filename=\"e.bin\"\r\n\r\n\r\n--" +
                      boundary + "--\r\n");
  // A set drops repeats, so 20 entries after 20 writes of the same parts mean that no boundary
  // came twice.
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    CBinaryStream again;
    seen.insert(WriteMultipartBody(again, parts));
  }
  EXPECT_EQ(seen.size(), 20u);
}

TEST(Multipart, NamesCannotBreakOutOfTheirQuotes) {
  // Quotes and line breaks are percent-encoded. A raw line break would end the header and turn "X:
  // y" into a header of its own.
  EXPECT_EQ(CMimeMultiPart::FormDataHeader("a\"b\r\nX: y", "c\".txt"),
            "Content-Disposition: form-data; name=\"a%22b%0D%0AX: y\"; filename=\"c%22.txt\"");
}

TEST(Multipart, ABoundaryFoundInTheContentIsDrawnAgain) {
  // Content that holds every boundary drawn so far cannot be made; instead check the rule on
  // many draws against content made of earlier boundaries.
  std::string content;
  for (int i = 0; i < 50; ++i) {
    CBinaryStream s;
    std::vector<CMimeMultiPart> parts{CMimeMultiPart(CMimeMultiPart::FormDataHeader("x"), content)};
    const std::string boundary = WriteMultipartBody(s, parts);
    EXPECT_EQ(content.find(boundary), std::string::npos);
    // The content grows by each boundary drawn, so the last turn checks against 49 earlier ones.
    content += boundary;
  }
}

TEST(JoinStrings, AppendsWithSeparators) {
  std::string out = ">";
  // The text already in out is kept, and the empty entry still gets its separators, hence the
  // double slash.
  JoinStrings({"a", "", "b"}, out, "/");
  EXPECT_EQ(out, ">a//b");
}

} // namespace
} // namespace taliven
