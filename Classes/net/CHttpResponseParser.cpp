/*
 * Parses one HTTP response from pieces of any size and hands its body to a sink as it arrives.
 * Feed runs a state machine: CollectHead gathers the head, ParseHead reads it, and Feed then
 * returns Head so that the caller can look at status and headers before the next call lets
 * StartBody choose the framing. Body bytes follow by length or by chunks until Complete. Feed
 * reports in used how many bytes it took, and the caller has to offer the rest again. A failure
 * stays until Reset, which is also needed before another response; Close tells the parser that the
 * connection ended.
 */
#include "net/CHttpResponseParser.h"

#include "net/HttpText.h"
#include "base/TextNumber.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace taliven {

namespace {

using http::IsSpace;

std::string_view Trim(std::string_view text) { return http::TrimSpace(text); }

// A Content-Length value: one decimal number, or a list of equal ones (repeated headers joined).
bool ParseLength(std::string_view text, uint64_t& length)
{
    bool first = true;
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        // Nineteen digits are at most 9999999999999999999, which still fits in 64 bits, so the
        // loop below cannot overflow.
        if (item.empty() || item.size() > 19) {
            return false;
        }
        uint64_t value = 0;
        for (char c : item) {
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + static_cast<uint64_t>(c - '0');
        }
        // "5, 5" gives 5 and "5, 6" is refused; "5," fails too, because the item after the comma
        // is empty.
        if (!first && value != length) {
            return false;
        }
        length = value;
        first = false;
        if (comma == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(comma + 1);
    }
}

} // namespace

CHttpResponseParser::CHttpResponseParser() = default;

// Clears everything that belongs to one response; maxBody keeps its value.
void CHttpResponseParser::Reset()
{
    state = STATE_HEAD;
    error = 0;
    statusCode = 0;
    headers.clear();
    headText.clear();
    chunkLine.clear();
    remaining = 0;
    bodyLength = 0;
    chunkEndSeen = 0;
}

const std::string* CHttpResponseParser::FindHeader(const std::string& lowerName) const
{
    auto found = headers.find(lowerName);
    return found == headers.end() ? nullptr : &found->second;
}

CHttpResponseParser::Result CHttpResponseParser::Fail(int number)
{
    error = number;
    state = STATE_FAILED;
    return Result::Failed;
}

// Moves bytes into headText up to and including the empty line that ends a head, and advances data
// past them. On false every byte it had room for was taken, and the caller tells a head that is
// too long from an unfinished one by the size of headText.
bool CHttpResponseParser::CollectHead(const char*& data, const char* end, size_t limit)
{
    const size_t before = headText.size();
    // Room for four bytes past the limit, so headText can grow beyond it and be seen as too long,
    // but no further.
    const size_t room = limit + 4 > before ? limit + 4 - before : 0;
    const std::string_view piece(data, std::min(static_cast<size_t>(end - data), room));
    // The empty line may start in the bytes kept from the pieces before.
    size_t found = std::string_view::npos;
    // At most 3 of the 4 bytes searched for can lie in the earlier pieces, so 3 bytes from each
    // side of the seam are enough.
    const size_t tail = std::min<size_t>(before, 3);
    if (tail > 0) {
        std::string joint = headText.substr(before - tail);
        joint.append(piece.substr(0, 3));
        const size_t at = joint.find("\r\n\r\n");
        if (at != std::string::npos) {
            // Turns the place in joint into a count of bytes in this piece. With "\r\n\r" kept and
            // "\n" arriving, at is 0 and tail 3, so 1 byte is taken.
            found = at + 4 - tail;
        }
    }
    if (found == std::string_view::npos) {
        const size_t at = piece.find("\r\n\r\n");
        if (at != std::string_view::npos) {
            found = at + 4;
        }
    }
    if (found != std::string_view::npos) {
        headText.append(piece.data(), found);
        data += found;
        return true;
    }
    headText.append(piece);
    data += piece.size();
    return false;
}

// Relies on headText ending in an empty line, as CollectHead leaves it; that is what stops the
// header loop.
bool CHttpResponseParser::ParseHead()
{
    const std::string_view head(headText);
    size_t position = 0;
    while (head.compare(position, 2, "\r\n") == 0) {
        position += 2;  // empty lines before a status line are allowed
    }
    // If the head held nothing but empty lines, position is at its end, status is empty and the
    // test below refuses it.
    size_t lineEnd = head.find("\r\n", position);
    const std::string_view status = head.substr(position, lineEnd - position);
    const size_t space = status.find(' ');
    if (space == std::string_view::npos || status.find('\r') != std::string_view::npos ||
        status.size() < space + 4) {
        error = kErrorStatusLine;
        return false;
    }
    int code = 0;
    // In "HTTP/1.1 200 OK" the space is at 8, the digits at 9 to 11 and the next space at 12. The
    // reason text may be missing, but a fourth digit is refused.
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (status[i] < '0' || status[i] > '9') {
            error = kErrorStatusLine;
            return false;
        }
        code = code * 10 + (status[i] - '0');
    }
    if ((status.size() > space + 4 && status[space + 4] != ' ') || code < 100) {
        error = kErrorStatusLine;
        return false;
    }
    statusCode = code;
    position = lineEnd + 2;
    std::string* last = nullptr;
    // An empty line makes lineEnd equal position and ends the loop, so line has at least one
    // character inside it.
    while ((lineEnd = head.find("\r\n", position)) != position) {
        const std::string_view line = head.substr(position, lineEnd - position);
        position = lineEnd + 2;
        if (line.find('\r') != std::string_view::npos) {
            error = kErrorHeaderValue;
            return false;
        }
        // A continuation line is added to the value that last points to; before the first header
        // there is none, which is an error.
        if (IsSpace(line.front())) {
            if (!last) {
                error = kErrorHeaderName;
                return false;
            }
            *last += ' ';
            *last += Trim(line);
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            error = kErrorHeaderName;
            return false;
        }
        const std::string_view value = Trim(line.substr(colon + 1));
        auto [entry, added] = headers.try_emplace(http::AsciiLower(line.substr(0, colon)), value);
        // Repeated headers become one list, which is why ParseLength accepts equal numbers
        // separated by commas.
        if (!added) {
            entry->second += ", ";
            entry->second += value;
        }
        last = &entry->second;
    }
    return true;
}

CHttpResponseParser::Result CHttpResponseParser::StartBody()
{
    // These statuses have no body whatever their headers say, so any bytes that follow are left to
    // the caller.
    if (statusCode < 200 || statusCode == 204 || statusCode == 304) {
        state = STATE_COMPLETE;
        return Result::Complete;
    }
    // Looked at before Content-Length, so chunks win when both are present. Any other coding, or a
    // list such as "gzip, chunked", is refused.
    if (const std::string* coding = FindHeader("transfer-encoding")) {
        if (http::AsciiLower(Trim(*coding)) != "chunked") {
            return Fail(kErrorTransferCoding);
        }
        state = STATE_CHUNK_SIZE;
        return Result::NeedMore;
    }
    const std::string* length = FindHeader("content-length");
    if (!length) {
        // A body that only the end of the connection would delimit is not supported.
        return Fail(kErrorNoLength);
    }
    uint64_t value = 0;
    if (!ParseLength(*length, value)) {
        return Fail(kErrorBadLength);
    }
    if (value > maxBody) {
        return Fail(kErrorBodyTooLarge);
    }
    remaining = value;
    state = value == 0 ? STATE_COMPLETE : STATE_LENGTH_BODY;
    return value == 0 ? Result::Complete : Result::NeedMore;
}

// Reads the line with a chunk's size. NeedMore is returned both when the line is incomplete and
// when the chunk has been started; Feed goes on with whatever state is set by then.
CHttpResponseParser::Result CHttpResponseParser::ReadChunkSize(const char*& data, const char* end)
{
    if (chunkLine.empty()) {
        // The usual line, hexadecimal digits and CR LF within this piece, is read in one pass.
        const char* p = data;
        uint64_t size = 0;
        int digit;
        // Sixteen hex digits fill 64 bits exactly, so size cannot overflow: "1a" gives 1 * 16 + 10
        // = 26.
        while (p < end && p - data < 16 && (digit = HexDigitValue(static_cast<unsigned char>(*p))) >= 0) {
            size = size * 16 + static_cast<uint64_t>(digit);
            ++p;
        }
        // Anything unusual leaves data where it was and falls through to the full reading below,
        // which also picks the error. The subtraction cannot wrap, because each chunk is checked
        // against the room left before it starts.
        if (p > data && end - p >= 2 && p[0] == '\r' && p[1] == '\n' && size <= maxBody - bodyLength) {
            data = p + 2;
            return StartChunk(size);
        }
    }
    const char* lineFeed = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(end - data)));
    const size_t take = lineFeed ? static_cast<size_t>(lineFeed - data) + 1 : static_cast<size_t>(end - data);
    // Counts the part kept from earlier pieces too, so a size line without an end cannot grow past
    // the limit.
    if (chunkLine.size() + take > kMaxChunkLine) {
        return Fail(kErrorBadChunk);
    }
    if (!lineFeed) {
        chunkLine.append(data, take);
        data += take;
        return Result::NeedMore;
    }
    // A line that arrived whole is read where it lies.
    const char* line = data;
    size_t length = take;
    if (!chunkLine.empty()) {
        chunkLine.append(data, take);
        line = chunkLine.data();
        length = chunkLine.size();
    }
    data += take;
    if (length < 2 || line[length - 2] != '\r') {
        return Fail(kErrorBadChunk);
    }
    uint64_t size = 0;
    size_t i = 0;
    for (; i < length - 2; ++i) {
        const int digit = HexDigitValue(static_cast<unsigned char>(line[i]));
        if (digit < 0) {
            break;
        }
        // Tested before the multiplication, so size cannot overflow; the exact limit is checked
        // after the line.
        if (size > (maxBody >> 4)) {
            return Fail(kErrorBodyTooLarge);
        }
        size = size * 16 + static_cast<uint64_t>(digit);
    }
    // At least one digit is needed. What follows a semicolon or white space is ignored, so
    // "1a;name=x" is still 26.
    if (i == 0 || (i < length - 2 && line[i] != ';' && !IsSpace(line[i]))) {
        return Fail(kErrorBadChunk);
    }
    // Not before this point, as line may point into chunkLine.
    chunkLine.clear();
    if (size > maxBody - bodyLength) {
        return Fail(kErrorBodyTooLarge);
    }
    return StartChunk(size);
}

CHttpResponseParser::Result CHttpResponseParser::StartChunk(uint64_t size)
{
    // The CR LF put into headText stands for the end of the size line. If the next bytes are CR
    // LF, CollectHead sees a complete empty line at once and the body ends without trailers.
    if (size == 0) {
        // Trailers are read and dropped; an empty line ends them.
        headText = "\r\n";
        state = STATE_TRAILERS;
        return Result::NeedMore;
    }
    remaining = size;
    state = STATE_CHUNK_DATA;
    return Result::NeedMore;
}

// Loops through the states until the input is used up, a head is ready, or the response is
// complete or failed.
CHttpResponseParser::Result CHttpResponseParser::Feed(const char* data, size_t length, size_t& used,
                                                      IBodySink& sink)
{
    const char* p = data;
    const char* const end = data + length;
    Result result = Result::NeedMore;
    while (true) {
        switch (state) {
        case STATE_HEAD:
            if (!CollectHead(p, end, kMaxHead)) {
                result = headText.size() > kMaxHead ? Fail(kErrorHeadTooLong) : Result::NeedMore;
                goto done;
            }
            if (!ParseHead()) {
                // ParseHead has already stored the error number; Fail adds the state.
                result = Fail(error);
                goto done;
            }
            // The state stays STATE_HEAD, so the next head may follow in the same piece. 101 goes
            // to the caller instead, since no further HTTP response comes after a protocol switch.
            if (statusCode < 200 && statusCode != 101) {
                headText.clear();  // an interim response: the real one follows
                headers.clear();
                continue;
            }
            state = STATE_HEAD_DONE;
            // Returned before any body byte is touched. Another call is needed even when there is
            // no body, and it may bring no data.
            result = Result::Head;
            goto done;
        case STATE_HEAD_DONE:
            headText.clear();
            result = StartBody();
            if (result != Result::NeedMore) {
                goto done;
            }
            continue;
        case STATE_LENGTH_BODY:
        case STATE_CHUNK_DATA: {
            if (p == end) {
                result = Result::NeedMore;
                goto done;
            }
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(remaining, static_cast<uint64_t>(end - p)));
            // True from the sink means it failed; p has not moved yet, so used leaves this piece
            // out.
            if (sink.StoreBody(p, piece)) {
                result = Fail(state == STATE_LENGTH_BODY ? kErrorStoreLength : kErrorStoreChunk);
                goto done;
            }
            p += piece;
            remaining -= piece;
            bodyLength += piece;
            if (remaining == 0) {
                if (state == STATE_LENGTH_BODY) {
                    state = STATE_COMPLETE;
                    result = Result::Complete;
                    goto done;
                }
                // The CR LF after the chunk's data must be read before the next size line.
                state = STATE_CHUNK_END;
                chunkEndSeen = 0;
            }
            continue;
        }
        case STATE_CHUNK_SIZE:
            if (p == end) {
                result = Result::NeedMore;
                goto done;
            }
            result = ReadChunkSize(p, end);
            if (result == Result::Failed) {
                goto done;
            }
            continue;
        case STATE_CHUNK_END:
            if (chunkEndSeen == 0 && end - p >= 2 && p[0] == '\r' && p[1] == '\n') {
                p += 2;
                state = STATE_CHUNK_SIZE;
                continue;
            }
            // The two bytes may arrive in separate pieces, and chunkEndSeen remembers how many
            // have matched.
            while (p < end && chunkEndSeen < 2) {
                if (*p != "\r\n"[chunkEndSeen]) {
                    result = Fail(kErrorBadChunk);
                    goto done;
                }
                ++p;
                ++chunkEndSeen;
            }
            if (chunkEndSeen < 2) {
                result = Result::NeedMore;
                goto done;
            }
            state = STATE_CHUNK_SIZE;
            continue;
        case STATE_TRAILERS:
            if (!CollectHead(p, end, kMaxHead)) {
                result = headText.size() > kMaxHead ? Fail(kErrorHeadTooLong) : Result::NeedMore;
                goto done;
            }
            headText.clear();
            state = STATE_COMPLETE;
            result = Result::Complete;
            goto done;
        // Bytes after the end are not taken, so used shows the caller where they begin.
        case STATE_COMPLETE:
            result = Result::Complete;
            goto done;
        case STATE_FAILED:
            result = Result::Failed;
            goto done;
        }
    }
done:
    used = static_cast<size_t>(p - data);
    return result;
}

// To be called when the connection ends. Since the accepted framings mark their own end, closing
// before Complete means the response was cut short.
CHttpResponseParser::Result CHttpResponseParser::Close()
{
    if (state == STATE_COMPLETE) {
        return Result::Complete;
    }
    return state == STATE_FAILED ? Result::Failed : Fail(kErrorClosed);
}

} // namespace taliven
