/*
 * Turns a stream of received bytes into HTTP requests and queues the replies. OnReceive steps
 * parseState through the request line, headers and body, and keeps partial input in currentLine
 * and body, so a request may arrive in pieces of any size. Once a request is whole, Dispatch calls
 * the derived class's OnGet or OnPost, which answers through the SendResponse methods. Bad input
 * goes to Refuse, which answers and stops the parsing. A reply without keep-alive sets
 * closeAfterSend, and IsFinished turns true when the queued bytes are out.
 */
#include "net/CHttpActor.h"

#include "base/MbString.h"
#include "net/HttpText.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace taliven {

namespace {

std::string Trimmed(const std::string& text, size_t from)
{
    return std::string(http::TrimSpace(std::string_view(text).substr(from)));
}

} // namespace

CHttpActor::CHttpActor(net::SocketId socket, const std::string& peerAddress) : CActor(socket, peerAddress) {}

CHttpActor::~CHttpActor() = default;

// The pointer leads into headers and is good only until the next request clears them.
const std::string* CHttpActor::FindHeader(const std::string& lowerName) const
{
    auto found = headers.find(lowerName);
    return found == headers.end() ? nullptr : &found->second;
}

void CHttpActor::Refuse(const char* status)
{
    // HTTP requires a 405 reply to list the allowed methods in an Allow header.
    if (std::strncmp(status, "405", 3) == 0) {
        SendResponseWithHeaders(status, std::string(status) + "\n", false, {{"Allow", "GET, POST"}});
    } else {
        SendResponse(status, std::string(status) + "\n", false);
    }
    parseState = PARSE_STATE_CLOSED;
}

// Appends to currentLine, so a line cut between two calls is joined up; the caller clears it once
// the line is used. False means either that more bytes are needed or that the request was refused,
// and parseState tells which.
bool CHttpActor::TakeLine(const char*& data, const char* end)
{
    const char* lineFeed = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(end - data)));
    const char* stop = lineFeed ? lineFeed : end;
    currentLine.append(data, static_cast<size_t>(stop - data));
    data = lineFeed ? lineFeed + 1 : end;
    // Tested before the line feed is seen, so an endless line cannot pile up. The extra 1 leaves
    // room for a CR not yet removed: 8192 characters and CR pass, 8194 bytes do not.
    if (currentLine.size() > kMaxLine + 1) {
        Refuse("400 Bad Request");
        return false;
    }
    if (!lineFeed) {
        return false;
    }
    if (!currentLine.empty() && currentLine.back() == '\r') {
        currentLine.pop_back();
    }
    // Catches a line of 8193 characters that had no CR to remove.
    if (currentLine.size() > kMaxLine || http::HasControl(currentLine, true)) {
        Refuse("400 Bad Request");
        return false;
    }
    return true;
}

bool CHttpActor::ParseRequestLine()
{
    const size_t first = currentLine.find(' ');
    // When there is no first space, npos is passed on, since npos + 1 would wrap to 0 and search
    // from the start.
    const size_t second = first == std::string::npos ? first : currentLine.find(' ', first + 1);
    // Exactly two spaces with text around the first are required. In "GET /var/x HTTP/1.1" they
    // are at 3 and 10, which gives the path 6 characters from position 4.
    if (second == std::string::npos || first == 0 || second == first + 1 ||
        currentLine.find(' ', second + 1) != std::string::npos) {
        Refuse("400 Bad Request");
        return false;
    }
    method = ToUpperMb(currentLine.substr(0, first));
    path = currentLine.substr(first + 1, second - first - 1);
    version = currentLine.substr(second + 1);
    // The path has at least one character here, as two adjacent spaces were refused above. The
    // method is checked last, so a malformed line gets 400 and not 405.
    if (version.compare(0, 7, "HTTP/1.") != 0 || path[0] != '/') {
        Refuse("400 Bad Request");
        return false;
    }
    if (method != "GET" && method != "POST") {
        Refuse("405 Method Not Allowed");
        return false;
    }
    isPost = method == "POST";
    return true;
}

bool CHttpActor::FinishHeaders()
{
    for (const std::string& line : headerLines) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            Refuse("400 Bad Request");
            return false;
        }
        const std::string value = Trimmed(line, colon + 1);
        auto [entry, added] = headers.try_emplace(ToLowerMb(line.substr(0, colon)), value);
        if (!added) {
            entry->second += ", " + value;
        }
    }
    // Only bodies counted by Content-Length can be read; with another framing the parser could not
    // tell where the next request starts.
    if (FindHeader("transfer-encoding")) {
        Refuse("400 Bad Request");
        return false;
    }
    expectedLength = 0;
    if (const std::string* length = FindHeader("content-length")) {
        // Ten digits fit easily in 64 bits, so strtoull cannot overflow. A repeated Content-Length
        // was joined as "5, 5" and fails on the comma.
        if (length->empty() || length->size() > 10 || length->find_first_not_of("0123456789") != std::string::npos) {
            Refuse("400 Bad Request");
            return false;
        }
        const unsigned long long value = std::strtoull(length->c_str(), nullptr, 10);
        if (value > kMaxBody) {
            Refuse("413 Payload Too Large");
            return false;
        }
        expectedLength = static_cast<uint32_t>(value);
    }
    return true;
}

void CHttpActor::Dispatch()
{
    if (isPost) {
        // The handler gets a pointer into body, which the next request clears, so it must copy
        // what it wants to keep.
        OnPost(path, body.c_str(), static_cast<uint32_t>(body.size()));
    } else {
        OnGet(path);
    }
    // START lets bytes left over in the same piece begin the next request.
    parseState = parseState == PARSE_STATE_CLOSED ? PARSE_STATE_CLOSED : PARSE_STATE_START;
}

bool CHttpActor::OnReceive(const char* data, uint32_t length)
{
    const char* p = data;
    const char* const end = data + length;
    while (p < end && parseState != PARSE_STATE_CLOSED) {
        switch (parseState) {
        // Takes no bytes; it clears what the last request left, and the loop goes round again with
        // the same data.
        case PARSE_STATE_START:
            method.clear();
            path.clear();
            version.clear();
            isPost = false;
            currentLine.clear();
            headerLines.clear();
            headers.clear();
            body.clear();
            expectedLength = 0;
            parseState = PARSE_STATE_METHOD;
            break;
        case PARSE_STATE_METHOD:
        case PARSE_STATE_PATH:
        case PARSE_STATE_VERSION:
            // After false either the data is used up or the state is CLOSED, so the break also
            // ends the loop.
            if (!TakeLine(p, end)) {
                break;
            }
            if (!currentLine.empty()) {  // empty lines before a request are passed over
                if (!ParseRequestLine()) {
                    break;
                }
                parseState = PARSE_STATE_HEADERS;
            }
            currentLine.clear();
            break;
        case PARSE_STATE_HEADERS:
            if (!TakeLine(p, end)) {
                break;
            }
            if (currentLine.empty()) {
                if (!FinishHeaders()) {
                    break;
                }
                parseState = PARSE_STATE_DISPATCH;
                // Dispatched at once because the loop runs only while bytes remain; a request
                // without a body would otherwise wait for the next one to arrive.
                if (expectedLength == 0) {
                    Dispatch();
                }
            } else if (http::IsSpace(currentLine[0])) {
                // A line starting with white space continues the header before it and is joined to
                // it with one space, so it needs such a header.
                if (headerLines.empty()) {
                    Refuse("400 Bad Request");
                    break;
                }
                headerLines.back() += ' ' + Trimmed(currentLine, 0);
            } else if (headerLines.size() >= kMaxHeaders) {
                Refuse("400 Bad Request");
                break;
            } else {
                headerLines.push_back(currentLine);
            }
            currentLine.clear();
            break;
        case PARSE_STATE_DISPATCH: {
            // Takes no more than the body still lacks: with 4 of 10 bytes held and 20 waiting, 6
            // are taken and 14 stay for the next request.
            const size_t take = std::min<size_t>(expectedLength - body.size(), static_cast<size_t>(end - p));
            body.append(p, take);
            p += take;
            if (body.size() == expectedLength) {
                Dispatch();
            }
            break;
        }
        case PARSE_STATE_CLOSED:
            break;
        }
    }
    return false;
}

void CHttpActor::SendOk(const std::string& text) { SendResponse("200 OK", text, true); }

void CHttpActor::SendResponse(const std::string& status, const std::string& text, bool keepAlive)
{
    SendResponseWithHeaders(status, text, keepAlive, {});
}

void CHttpActor::SendResponseWithHeaders(const std::string& status, const std::string& text, bool keepAlive,
                                         const std::map<std::string, std::string>& extra)
{
    // Fixed English names, as HTTP dates require; strftime would follow the current locale.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    // gmtime returns a pointer to shared storage, so the result is copied at once.
    const std::tm utc = *std::gmtime(&now);
    char date[64];
    std::snprintf(date, sizeof date, "%s, %02d %s %d %d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::string head = "HTTP/1.1 " + status + "\r\nDate: " + date + "\r\nConnection: " +
                        (keepAlive ? "Keep-Alive" : "close") + "\r\nContent-Type: text/plain; charset=" + charset +
                        "\r\nX-Content-Type-Options: nosniff\r\nContent-Length: " + std::to_string(text.size()) +
                        "\r\n";
    // Names and values go out as given, so they must not contain line breaks.
    for (const auto& [name, value] : extra) {
        head += name + ": " + value + "\r\n";
    }
    head += "\r\n";
    const size_t size = head.size() + text.size();
    auto buffer = std::make_unique_for_overwrite<char[]>(size);
    std::memcpy(buffer.get(), head.data(), head.size());
    std::memcpy(buffer.get() + head.size(), text.data(), text.size());
    QueueSend(std::move(buffer), static_cast<uint32_t>(size));
    // Nothing sets this back, so a later keep-alive reply does not keep the connection open.
    if (!keepAlive) {
        closeAfterSend = true;
    }
}

} // namespace taliven
