/*
 * Sends an HTTP request as one block and assembles the response over repeated calls of
 * ReadResponse, which returns once nothing more has arrived. Received buffers go to the parser,
 * which hands body pieces through the sink to StoreBody. There they stay as pointers into
 * receivedBuffers until Finish joins them, or are written to a part file that Finish renames. A
 * redirect starts the cycle again through FollowRedirect and Queue. The bool members return true
 * on failure, whereas IsHeaderName and BuildTarget return true on success.
 */
#include "net/CHttpSocket.h"

#include "app/OsHelpers.h"
#include "net/CUrl.h"
#include "net/HttpText.h"
#include "platform/os/OsServices.h"

#include <cstring>
#include <random>

namespace taliven {

// Gives the parser access to the private StoreBody without making the socket itself a sink.
class CHttpSocket::CBodySink : public CHttpResponseParser::IBodySink {
public:
    explicit CBodySink(CHttpSocket& owner) : owner(owner) {}
    bool StoreBody(const char* data, size_t length) override { return owner.StoreBody(data, length); }

private:
    CHttpSocket& owner;
};

namespace {

using http::HasControl;
using http::IsControl;

// A name that is empty or holds a blank, colon, control character or non-ASCII byte is refused,
// since it could end the name early or start another header line.
bool IsHeaderName(const std::string& name)
{
    if (name.empty()) {
        return false;
    }
    for (unsigned char c : name) {
        if (IsControl(c) || c >= 0x80 || c == ' ' || c == ':' || c == '\t') {
            return false;
        }
    }
    return true;
}

// The target with its leading "/", spaces and bytes from 0x80 percent-encoded; false when it holds
// a control character.
bool BuildTarget(const std::string& text, std::string& out)
{
    static const char kHex[] = "0123456789ABCDEF";
    out.clear();
    if (text.empty() || text[0] != '/') {
        out += '/';
    }
    // The bytes must be unsigned for the 0x80 test and the table index. Byte 0xE3, for example,
    // gives kHex[14] and kHex[3], written as "%E3". A "%" already in the text passes unchanged.
    for (unsigned char c : text) {
        if (IsControl(c)) {
            return false;
        }
        if (c == ' ' || c >= 0x80) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return true;
}

} // namespace

CHttpSocket::CHttpSocket(const std::string& host, uint16_t port)
    : CClientSocket(host, port == 0 ? 80 : port), sink(std::make_unique<CBodySink>(*this))
{
}

// Reset closes and removes a part file that is still open.
CHttpSocket::~CHttpSocket() { Reset(false); }

bool CHttpSocket::SendRequest(const std::string& target, const void* body, uint32_t length)
{
    // Only a caller's request restarts the count. FollowRedirect calls Queue directly, so one
    // chain of redirects shares one limit.
    redirects = 0;
    return Queue(target, body, length);
}

bool CHttpSocket::Queue(const std::string& target, const void* body, uint32_t length)
{
    std::string path;
    // The host is written into the Host line as it stands, so characters that would end or split
    // it are refused instead of encoded.
    if (!BuildTarget(target, path) || host.empty() || HasControl(host, false) ||
        host.find_first_of(" /?#@") != std::string::npos) {
        SetError(kErrorBadTarget, 0);
        return true;
    }
    std::string extra;
    for (const auto& [name, value] : requestHeaders) {
        if (!IsHeaderName(name) || HasControl(value, true)) {
            SetError(kErrorBadHeader, 0);
            return true;
        }
        extra += name;
        extra += ": ";
        extra += value;
        extra += "\r\n";
    }
    std::string head = (body ? "POST " : "GET ") + path + " HTTP/1.1\r\nHost: " + host;
    if (port != 80) {
        head += ':' + std::to_string(port);
    }
    head += "\r\nUser-Agent: " + userAgent + "\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n";
    // The pointer decides, not the length: a non-null body of length 0 is still a POST and sends
    // "Content-Length: 0".
    if (body) {
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    }
    head += extra;
    head += "\r\n";
    const uint32_t bodyBytes = body ? length : 0;
    const uint32_t total = static_cast<uint32_t>(head.size()) + bodyBytes;
    auto request = std::make_unique_for_overwrite<char[]>(total);
    std::memcpy(request.get(), head.data(), head.size());
    if (bodyBytes > 0) {
        std::memcpy(request.get() + head.size(), body, bodyBytes);
    }
    // Kept for FollowRedirect, which resolves a relative Location against it.
    requestTarget = path;
    if (Send(std::move(request), total)) {
        return true;
    }
    isPost = body != nullptr;
    return false;
}

bool CHttpSocket::StoreBody(const char* data, size_t length)
{
    if (outputFileName.empty()) {
        // Only the pointer is kept, so the buffers must stay alive until Finish has copied the
        // pieces.
        bodyPieces.emplace_back(data, length);
        bodyLength += length;
        return false;
    }
    // The file is opened at the first piece, so a response without a body never creates one;
    // Finish relies on this. The random number keeps two transfers to the same target from sharing
    // a part file.
    if (!outputFile) {
        static std::mt19937 random{std::random_device{}()};
        partFileName = outputFileName + "." + std::to_string(random()) + ".part";
        if (CreateFileForWriting(partFileName, &outputFile)) {
            outputFile = nullptr;
            return true;
        }
    }
    if (std::fwrite(data, 1, length, outputFile) != length) {
        return true;
    }
    bodyLength += length;
    // Written bytes need no buffer; the last one may still hold bytes not parsed yet.
    if (receivedBuffers.size() > 1) {
        receivedBuffers.erase(receivedBuffers.begin(), receivedBuffers.end() - 1);
    }
    return false;
}

void CHttpSocket::DropOutputFile()
{
    // Finish sets outputFile to null before it renames, so a finished file is neither closed twice
    // nor removed here.
    if (outputFile) {
        std::fclose(outputFile);
        outputFile = nullptr;
        os::RemoveFile(partFileName);
    }
    partFileName.clear();
}

void CHttpSocket::Reset(bool keep)
{
    // The parser reads from the last buffer, so that is the one that can hold the start of the
    // next response. The pieces cleared below point into these buffers and must not outlive them.
    if (keep && !receivedBuffers.empty()) {
        receivedBuffers.erase(receivedBuffers.begin(), receivedBuffers.end() - 1);
    } else {
        receivedBuffers.clear();
    }
    DropOutputFile();
    parser.Reset();
    bodyPieces.clear();
    bodyLength = 0;
    // With keep, the next ReadResponse skips its own Reset, which would discard the leftover
    // bytes.
    started = keep;
    if (!keep || receivedBuffers.empty()) {
        pending = nullptr;
        pendingLength = 0;
    }
}

// Must run before Reset, which frees the buffers the pieces point into and drops the part file.
bool CHttpSocket::Finish(std::unique_ptr<char[]>& body, uint64_t& length)
{
    if (outputFileName.empty()) {
        // The extra byte holds the closing 0 and is not counted: a body of 5 bytes takes 6 and
        // reports length 5.
        body = std::make_unique_for_overwrite<char[]>(bodyLength + 1);
        char* out = body.get();
        for (const auto& [data, size] : bodyPieces) {
            std::memcpy(out, data, size);
            out += size;
        }
        *out = 0;
        length = bodyLength;
        return false;
    }
    if (!outputFile) {
        SetError(kErrorEmptyFileBody, 0);
        return true;
    }
    // Buffered bytes may reach the disk only now, so a full disk can first show here; the old file
    // is replaced only after the flush succeeded.
    const bool failed = std::fflush(outputFile) != 0;
    std::fclose(outputFile);
    outputFile = nullptr;
    if (failed || os::RenameFile(partFileName, outputFileName)) {
        os::RemoveFile(partFileName);
        partFileName.clear();
        SetError(kErrorOutputFile, 0);
        return true;
    }
    partFileName.clear();
    length = bodyLength;
    outputFileName.clear();  // the next response goes to memory
    return false;
}

bool CHttpSocket::FollowRedirect(const std::string& location)
{
    // The tenth redirect is still followed, the eleventh fails.
    if (++redirects > kMaxRedirects) {
        SetError(kErrorTooManyRedirects, 0);
        return true;
    }
    std::string absolute;
    if (location.compare(0, 2, "//") == 0) {
        absolute = "http:" + location;
    } else if (location.find("://") != std::string::npos) {
        absolute = location;
    } else {
        absolute = "http://" + host + ":" + std::to_string(port);
        if (location.empty() || location[0] != '/') {
            // The query is cut first, so a "/" inside it is not taken for a folder. With
            // requestTarget "/a/b?x=1/2", Location "c" becomes "/a/c".
            const std::string path = requestTarget.substr(0, requestTarget.find('?'));
            absolute += path.substr(0, path.rfind('/') + 1);
        }
        absolute += location;
    }
    const CUrl url(absolute);
    if (!url.IsHttp() || !url.HasValidPort()) {
        SetError(kErrorRedirectScheme, 0);
        return true;
    }
    const int newPort = url.GetPort() == 0 ? 80 : url.GetPort();
    if (!http::EqualsIgnoringAsciiCase(url.GetHost(), host) || newPort != port) {
        requestHeaders.clear();  // credentials and cookies were meant for the first host
    }
    // The rest of the redirect response is dropped and the old connection closed before host and
    // port change, so the new request starts with an empty parser.
    Reset(false);
    Close();
    host = url.GetHost();
    port = static_cast<uint16_t>(newPort);
    return Queue(url.GetRequestTarget(), nullptr, 0);
}

bool CHttpSocket::ReadResponse(std::unique_ptr<char[]>& body, uint64_t& length, bool& complete)
{
    complete = false;
    if (!started) {
        Reset(false);
        started = true;
    }
    uint64_t received = 0;
    bool bodyStarts = false;  // after the head the parser is fed once more, even with no bytes
    while (true) {
        if (pendingLength == 0 && !bodyStarts) {
            // Parser state and buffers are kept, so the next call continues where this one
            // stopped.
            if (received >= kReadBudget) {
                return false;
            }
            std::unique_ptr<char[]> buffer;
            uint32_t count = 0;
            if (ReceiveAvailable(buffer, count)) {
                Reset(false);
                return true;
            }
            if (GetState() == STATE_NOT_CONNECTED) {
                if (parser.Close() == CHttpResponseParser::Result::Failed) {
                    SetError(parser.GetError(), 0);
                    Reset(false);
                    return true;
                }
            }
            if (count == 0) {
                return false;
            }
            received += count;
            // The vector takes over the pointer, not the bytes, so pending stays valid after the
            // move.
            pending = buffer.get();
            pendingLength = count;
            receivedBuffers.push_back(std::move(buffer));
        }
        bodyStarts = false;
        size_t used = 0;
        const CHttpResponseParser::Result result = parser.Feed(pending, pendingLength, used, *sink);
        pending += used;
        pendingLength -= used;
        switch (result) {
        case CHttpResponseParser::Result::NeedMore:
            break;
        case CHttpResponseParser::Result::Head: {
            statusCode = parser.GetStatusCode();
            responseHeaders = parser.GetHeaders();
            const std::string* location = parser.FindHeader("location");
            // A redirect answering a POST is not followed; the caller receives it like another
            // response.
            if (!isPost && location &&
                (statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307)) {
                const std::string target = *location;
                if (FollowRedirect(target)) {
                    Reset(false);
                    return true;
                }
                return false;  // the new request goes out with the next SendPending
            }
            // With "Content-Length: 0" no byte may follow the head. Without this the loop would
            // wait for more data instead of letting the parser report Complete.
            bodyStarts = true;
            break;
        }
        case CHttpResponseParser::Result::Complete:
            if (Finish(body, length)) {
                Reset(false);
                return true;
            }
            complete = true;
            Reset(true);
            return false;
        case CHttpResponseParser::Result::Failed:
            SetError(parser.GetError(), 0);
            Reset(false);
            return true;
        }
    }
}

} // namespace taliven
