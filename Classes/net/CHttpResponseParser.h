#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace taliven {

// Incremental parser of one HTTP/1.1 response after another, fed with pieces of any size split at
// any byte. Body bytes are handed to a sink as pieces of the caller's own buffers, never copied.
// Bounded: the head (and the trailers) at most maxHead bytes, a chunk-size line at most 1 KiB,
// the body (Content-Length or the sum of the chunks) at most maxBody bytes.
class CHttpResponseParser {
public:
    enum class Result {
        NeedMore,  // every byte given was used; more are needed
        Head,      // the head is parsed; Feed again to read the body
        Complete,  // the response is complete; bytes left over belong to the next response
        Failed,    // GetError names why; Reset before the next response
    };

    // Takes body pieces; true when a piece could not be stored.
    class IBodySink {
    public:
        virtual ~IBodySink() = default;
        virtual bool StoreBody(const char* data, size_t length) = 0;
    };

    // Error numbers, as the scenario sees them in its result text.
    static constexpr int kErrorClosed = 160;         // the peer closed before the end
    static constexpr int kErrorHeadTooLong = 172;
    static constexpr int kErrorStatusLine = 231;
    static constexpr int kErrorHeaderName = 251;
    static constexpr int kErrorHeaderValue = 265;
    static constexpr int kErrorTransferCoding = 319;
    static constexpr int kErrorNoLength = 328;
    static constexpr int kErrorBadLength = 330;      // not a plain decimal, or differing values
    static constexpr int kErrorBodyTooLarge = 332;
    static constexpr int kErrorStoreLength = 364;
    static constexpr int kErrorStoreChunk = 442;
    static constexpr int kErrorBadChunk = 470;

    static constexpr size_t kMaxHead = 65536;
    static constexpr size_t kMaxChunkLine = 1024;
    static constexpr uint64_t kMaxMemoryBody = 64ull << 20;

    CHttpResponseParser();

    void SetMaxBody(uint64_t bytes) { maxBody = bytes; }
    // Forgets the response so far; the next byte starts a new one.
    void Reset();
    // Parses from data; `used` receives the bytes taken. Stops at the head, at the end of the
    // response or at a failure.
    Result Feed(const char* data, size_t length, size_t& used, IBodySink& sink);
    // The peer closed the connection: Complete when the response was complete, else Failed.
    Result Close();

    int GetError() const { return error; }
    int GetStatusCode() const { return statusCode; }
    // Lower-case names; repeated headers joined with ", ".
    const std::map<std::string, std::string>& GetHeaders() const { return headers; }
    const std::string* FindHeader(const std::string& lowerName) const;
    bool IsComplete() const { return state == STATE_COMPLETE; }
    // Body bytes handed to the sink so far.
    uint64_t GetBodyLength() const { return bodyLength; }

private:
    enum STATE {
        STATE_HEAD,
        STATE_HEAD_DONE,
        STATE_LENGTH_BODY,
        STATE_CHUNK_SIZE,
        STATE_CHUNK_DATA,
        STATE_CHUNK_END,
        STATE_TRAILERS,
        STATE_COMPLETE,
        STATE_FAILED,
    };

    Result Fail(int number);
    // Collects bytes up to an empty line into headText; true when the empty line was reached.
    bool CollectHead(const char*& data, const char* end, size_t limit);
    bool ParseHead();
    Result StartBody();
    Result ReadChunkSize(const char*& data, const char* end);
    Result StartChunk(uint64_t size);

    STATE state = STATE_HEAD;
    int error = 0;
    int statusCode = 0;
    std::map<std::string, std::string> headers;
    std::string headText;
    std::string chunkLine;
    uint64_t remaining = 0;
    uint64_t bodyLength = 0;
    uint64_t maxBody = kMaxMemoryBody;
    int chunkEndSeen = 0;
};

} // namespace taliven
