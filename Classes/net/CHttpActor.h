#pragma once

#include "net/CActor.h"

#include <map>
#include <string>
#include <vector>

namespace taliven {

// An actor that reads HTTP/1.1 requests, one after another, and writes replies. Input is bounded:
// the request line and each header line at most 8 KiB, at most 100 headers, a body at most 1 MiB
// given by a plain decimal Content-Length. A request beyond those bounds, or one the parser cannot
// read, gets 400, 405 or 413 and the connection is closed once the reply is out; so does every
// reply sent without keep-alive. Replies are plain text with the actor's charset.
class CHttpActor : public CActor {
public:
    enum PARSE_STATE {
        PARSE_STATE_START = 0,
        PARSE_STATE_METHOD = 1,  // the request line
        PARSE_STATE_PATH = 2,
        PARSE_STATE_VERSION = 3,
        PARSE_STATE_HEADERS = 4,
        PARSE_STATE_DISPATCH = 5,  // reading the body
        PARSE_STATE_CLOSED = 6,    // a bad request was answered; nothing more is read
    };

    static constexpr size_t kMaxLine = 8192;
    static constexpr size_t kMaxHeaders = 100;
    static constexpr uint32_t kMaxBody = 1u << 20;

    CHttpActor(net::SocketId socket, const std::string& peerAddress);
    ~CHttpActor() override;

    // Parses the bytes; always false (the connection closes through IsFinished).
    bool OnReceive(const char* data, uint32_t length) override;
    bool IsFinished() override { return closeAfterSend && !HasPendingSend(); }

    virtual void SendOk(const std::string& body);
    virtual void SendResponseWithHeaders(const std::string& status, const std::string& body, bool keepAlive,
                                         const std::map<std::string, std::string>& headers);
    virtual void SendResponse(const std::string& status, const std::string& body, bool keepAlive);
    virtual void OnGet(const std::string& path) = 0;
    virtual void OnPost(const std::string& path, const char* body, uint32_t length) = 0;

    // The charset named in every reply's Content-Type.
    void SetCharset(const std::string& name) { charset = name; }
    PARSE_STATE GetParseState() const { return parseState; }

protected:
    // Lower-case names of the request being served; repeated headers joined with ", ".
    const std::string* FindHeader(const std::string& lowerName) const;

    std::string method;
    bool isPost = false;
    std::string path;
    std::string version;

private:
    // Takes one line ending in LF from the data; true when a whole line is in currentLine.
    bool TakeLine(const char*& data, const char* end);
    bool ParseRequestLine();
    bool FinishHeaders();
    void Dispatch();
    void Refuse(const char* status);

    PARSE_STATE parseState = PARSE_STATE_START;
    std::string currentLine;
    std::vector<std::string> headerLines;
    std::map<std::string, std::string> headers;
    uint32_t expectedLength = 0;
    std::string body;
    std::string charset = "UTF-8";
    bool closeAfterSend = false;
};

} // namespace taliven
