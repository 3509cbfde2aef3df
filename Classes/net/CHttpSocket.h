#pragma once

#include "net/CClientSocket.h"
#include "net/CHttpResponseParser.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace taliven {

// An HTTP/1.1 client over one CClientSocket: builds a GET or POST with the fixed headers and the
// caller's, sends it through the socket's queue and reads the response a little at each call,
// into memory (at most 64 MiB unless SetMaxBody says otherwise) or into a file. GET redirects
// (301, 302, 303, 307; at most 10) are followed to http URLs only, and the caller's headers are
// dropped when the host changes. Requests are refused, before anything is sent, when the target,
// the host or a header holds a control character; spaces and bytes from 0x80 in the target are
// percent-encoded.
class CHttpSocket : public CClientSocket {
public:
    static constexpr int kErrorBadTarget = 102;
    static constexpr int kErrorBadHeader = 103;
    static constexpr int kErrorEmptyFileBody = 500;
    static constexpr int kErrorOutputFile = 501;
    static constexpr int kErrorTooManyRedirects = 520;
    static constexpr int kErrorRedirectScheme = 521;
    static constexpr int kMaxRedirects = 10;
    // Bytes one ReadResponse takes from the network at most, so one frame stays short.
    static constexpr uint64_t kReadBudget = 16ull << 20;

    // Port 0 becomes 80.
    CHttpSocket(const std::string& host, uint16_t port);
    // An unfinished output file is removed; the file named by SetOutputFile is left as it was.
    ~CHttpSocket() override;

    void SetHeaders(const std::map<std::string, std::string>& headers) { requestHeaders = headers; }
    // The body of the next response goes to this file (written beside it first and renamed over
    // it once complete, so a failed response leaves the old file alone).
    void SetOutputFile(const std::string& name) { outputFileName = name; }
    void SetMaxBody(uint64_t bytes) { parser.SetMaxBody(bytes); }

    // A POST when body is not null (also of length 0), else a GET.
    [[nodiscard]] bool SendRequest(const std::string& target, const void* body, uint32_t length);
    [[nodiscard]] bool Get(const std::string& target) { return SendRequest(target, nullptr, 0); }
    // Reads what has arrived. When the response is complete `complete` is set and the body is in
    // `body` (length bytes and a 0 after them) or, with an output file, in that file (length
    // bytes). True on failure, with the step's number recorded.
    [[nodiscard]] bool ReadResponse(std::unique_ptr<char[]>& body, uint64_t& length, bool& complete);
    int GetStatusCode() const { return statusCode; }
    // The headers of the last response whose head arrived (lower-case names).
    const std::map<std::string, std::string>& GetResponseHeaders() const { return responseHeaders; }
    const std::string& GetHost() const { return host; }
    uint16_t GetPort() const { return port; }

    // Forgets the response; with keep the bytes not parsed yet start the next response.
    void Reset(bool keep);

private:
    class CBodySink;
    bool Queue(const std::string& target, const void* body, uint32_t length);
    bool FollowRedirect(const std::string& location);
    bool StoreBody(const char* data, size_t length);
    bool Finish(std::unique_ptr<char[]>& body, uint64_t& length);
    void DropOutputFile();

    std::map<std::string, std::string> requestHeaders;
    std::string userAgent = "CHttpSocket/1.0 (Windows) Taliven Framework";
    bool isPost = false;
    std::string requestTarget;
    int redirects = 0;
    bool started = false;
    CHttpResponseParser parser;
    std::unique_ptr<CBodySink> sink;
    std::vector<std::unique_ptr<char[]>> receivedBuffers;
    const char* pending = nullptr;
    size_t pendingLength = 0;
    int statusCode = 0;
    std::map<std::string, std::string> responseHeaders;
    std::vector<std::pair<const char*, size_t>> bodyPieces;
    uint64_t bodyLength = 0;
    std::string outputFileName;
    std::string partFileName;
    std::FILE* outputFile = nullptr;
};

} // namespace taliven
