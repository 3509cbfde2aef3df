/*
 * Brings one save file and its copy on a server into step. Run asks the server for the time of its
 * copy, compares it with the local file's time and calls Download or Upload for the older side.
 * Each request uses its own socket, and Wait drives it to the end, blocking the caller. The
 * returned string is empty on success or when both times are equal; otherwise it is the message to
 * show, either localized here or taken from the server's "NG" reply.
 */
#include "net/CSaveExchange.h"

#include "app/OsHelpers.h"
#include "base/Base64Url.h"
#include "base/CFileName.h"
#include "base/MbString.h"
#include "net/CHttpSocket.h"
#include "net/CMimeMultiPart.h"
#include "net/CUrl.h"
#include "net/NetMessages.h"
#include "platform/os/OsServices.h"
#include "platform/window/Window.h"
#include "script/CSaveData.h"
#include "script/CSaveFile.h"
#include "script/CTaliven.h"

#include <cstdlib>
#include <vector>

namespace taliven {

namespace {

const char* const kConnectFailed = "サーバへの接続に失敗しました";
const char* const kTransferFailed = "サーバとの通信中に問題が発生しました";
const char* const kBadInfo = "情報取得中にサーバが不正な応答を返しました";
const char* const kCannotOpen = "指定されたファイルが開けません";
const char* const kBadUpload = "アップロード中にサーバが不正な応答を返しました";

// A reply's fields: the text up to its first 0 byte, without a final line end, split at ",".
std::vector<std::string> Fields(const char* body)
{
    std::string text = body ? body : "";
    // A reply "OK,1234\r\n" gives the fields "OK" and "1234"; with the line end left on, a lone
    // "OK\r\n" would not compare equal to "OK".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    std::vector<std::string> fields;
    Split(text.c_str(), fields, ",");
    return fields;
}


// A socket for the URL's host and port, or none when the URL is not one the engine requests.
std::unique_ptr<CHttpSocket> SocketFor(const CUrl& url, uint64_t maxBody)
{
    // A caller gets null for two reasons; Run asks IsHttp again to choose the message. Port 0 is
    // accepted and becomes 80 in the socket's constructor.
    if (!url.IsHttp() || !url.HasValidPort()) {
        return nullptr;
    }
    auto socket = std::make_unique<CHttpSocket>(url.GetHost(), static_cast<uint16_t>(url.GetPort()));
    socket->SetMaxBody(maxBody);
    return socket;
}

} // namespace

std::string CSaveData::Unison(const std::string& file, const std::string& server, const std::string& appname,
                              const std::string& id, const std::string& pass)
{
    // A new exchange is made for each call, so its time limit and poll count are not shared with
    // an earlier one.
    return CSaveExchange(owner).Run(file, server, appname, id, pass);
}

// Returns false only when a response is complete, and true on a socket failure, at the time limit
// or when the window is to close. The HTTP status is not looked at; that is left to the caller.
bool CSaveExchange::Wait(CHttpSocket& socket, std::unique_ptr<char[]>& body, uint64_t& length)
{
    while (true) {
        // Sending comes before reading. A redirect followed inside ReadResponse queues a new
        // request, which the next rounds send from here.
        if (socket.GetPendingSendSize() != 0) {
            if (socket.SendPending()) {
                return true;
            }
        } else {
            bool complete = false;
            if (socket.ReadResponse(body, length, complete)) {
                return true;
            }
            if (complete) {
                return false;
            }
        }
        // Tested after the read, so a response completed in the last round still counts. The time
        // runs from the start of Run, so the info request and the transfer after it share one
        // limit.
        if (os::GetTickCount() - started >= kTimeLimitMs) {
            return true;
        }
        // The exchange holds the frame, so a close of the window is looked for here.
        if (++polls % kCloseCheckPolls == 0 && WindowSystem().IsCloseRequested()) {
            return true;
        }
        // Gives up the processor between polls, as neither branch above is expected to have more
        // to do at once.
        os::SleepMilliseconds(1);
    }
}

std::string CSaveExchange::Run(const std::string& file, const std::string& server, const std::string& appname,
                               const std::string& id, const std::string& pass)
{
    started = os::GetTickCount();
    // A save stays in the save folder and never takes a script's name.
    if (!CSaveFile::IsContainedName(file) || ToLowerMb(CFileName(file).GetExtension()) == "iet") {
        return core.Localize(kCannotOpen);
    }
    // Starts with "&" because the mode is put in front: "?mode=info" here, "?mode=down" for
    // Download. The values are encoded so that a "&" or "=" inside one does not begin another
    // field.
    const std::string query = "&appname=" + UrlEncode(appname) + "&id=" + UrlEncode(id) + "&pass=" + UrlEncode(pass) +
                              "&filename=" + UrlEncode(CFileName(file).GetFileName());
    const CUrl info(server + "?mode=info" + query);
    std::unique_ptr<CHttpSocket> socket = SocketFor(info, CHttpResponseParser::kMaxMemoryBody);
    if (!socket) {
        return core.Localize(info.IsHttp() ? kConnectFailed : netmessages::kNotHttp);
    }
    if (socket->Get(info.GetRequestTarget())) {
        return core.Localize(kConnectFailed);
    }
    std::unique_ptr<char[]> body;
    uint64_t length = 0;
    if (Wait(*socket, body, length)) {
        return core.Localize(kTransferFailed);
    }
    // The connection is no longer needed. The body stays valid because Finish gave it a buffer of
    // its own.
    socket.reset();
    const std::vector<std::string> fields = Fields(body.get());
    // The server's own text is returned as it came, without Localize. An "NG" without a second
    // field falls through to the bad reply below.
    if (fields.size() >= 2 && fields[0] == "NG") {
        return fields[1];
    }
    if (fields.size() < 2 || fields[0] != "OK") {
        return core.Localize(kBadInfo);
    }
    const int64_t serverTime = std::atoll(fields[1].c_str());
    const std::string path = CSaveFile::PathInSaveFolder(file);
    const int64_t localTime = GetFileModifiedTime(path);
    // The newer side wins: with server time 200 and local time 100 the save is downloaded, the
    // other way round it is uploaded.
    if (localTime < serverTime) {
        return Download(server + "?mode=down" + query, path);
    }
    if (serverTime < localTime) {
        return Upload(file, path, server, appname, id, pass, localTime);
    }
    return {};
}

std::string CSaveExchange::Download(const std::string& address, const std::string& path)
{
    const CUrl url(address);
    // The body is limited to the size of a save instead of the general memory limit, so a longer
    // reply fails in Wait.
    std::unique_ptr<CHttpSocket> socket = SocketFor(url, kMaxSaveSize);
    if (!socket || socket->Get(url.GetRequestTarget())) {
        return core.Localize(kConnectFailed);
    }
    std::unique_ptr<char[]> body;
    uint64_t length = 0;
    // The body is about to replace a save, so a reply with another status, such as an error page,
    // must not get further.
    if (Wait(*socket, body, length) || socket->GetStatusCode() != 200) {
        return core.Localize(kTransferFailed);
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(body.get());
    // Copies no more than the body holds, so a reply shorter than a header is not read past its
    // end.
    const std::vector<unsigned char> head(bytes, bytes + std::min<uint64_t>(length, CSaveFile::kHeaderSize));
    char kind = 0;
    uint32_t version = 0;
    // The order matters: Replace runs only after the header was parsed and the kind accepted, so a
    // reply that is no save leaves the local file untouched.
    if (CSaveFile::ParseHeader(head, kind, version) || (kind != 'S' && kind != 'G' && kind != 'X') ||
        CSaveFile::Replace(path, bytes, static_cast<uint32_t>(length))) {
        return core.Localize(kTransferFailed);
    }
    return {};
}

std::string CSaveExchange::Upload(const std::string& file, const std::string& path, const std::string& server,
                                  const std::string& appname, const std::string& id, const std::string& pass,
                                  int64_t localTime)
{
    std::vector<unsigned char> bytes;
    if (CSaveFile::ReadAll(path, bytes)) {
        return core.Localize(kCannotOpen);
    }
    // Only borrows the bytes, so the vector must stay unchanged until WriteMultipartBody has run.
    const CBinaryStream::CMemoryInfo data(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::vector<CMimeMultiPart> parts;
    parts.emplace_back(CMimeMultiPart::FormDataHeader("mode"), "up");
    parts.emplace_back(CMimeMultiPart::FormDataHeader("appname"), appname);
    parts.emplace_back(CMimeMultiPart::FormDataHeader("id"), id);
    parts.emplace_back(CMimeMultiPart::FormDataHeader("pass"), pass);
    parts.emplace_back(CMimeMultiPart::FormDataHeader("filename"), CFileName(file).GetFileName());
    // Sends the time that Run compared, not one read again after the file was loaded.
    parts.emplace_back(CMimeMultiPart::FormDataHeader("filetime"), std::to_string(localTime));
    // FormDataHeader adds no line end, so the second header line brings its own in front.
    parts.emplace_back(CMimeMultiPart::FormDataHeader("file", file) + "\r\nContent-Type: application/octet-stream",
                       data);
    CBinaryStream stream;
    const std::string boundary = WriteMultipartBody(stream, parts);
    parts.clear();
    bytes.clear();
    const CUrl url(server);
    std::unique_ptr<CHttpSocket> socket = SocketFor(url, CHttpResponseParser::kMaxMemoryBody);
    if (!socket) {
        return core.Localize(kConnectFailed);
    }
    // The boundary in this header must be the one the body was written with, so the body is built
    // first.
    socket->SetHeaders({{"Content-Type", "multipart/form-data; boundary=" + boundary}});
    const CBinaryStream::CMemoryInfo* flat = stream.Flatten();
    // Queue copies the block into the request, so the stream is not needed for sending after this
    // call. The non-null pointer is what makes it a POST.
    if (socket->SendRequest(url.GetRequestTarget(), flat->data, flat->size)) {
        return core.Localize(kConnectFailed);
    }
    std::unique_ptr<char[]> body;
    uint64_t length = 0;
    if (Wait(*socket, body, length)) {
        return core.Localize(kTransferFailed);
    }
    const std::vector<std::string> fields = Fields(body.get());
    if (fields.size() >= 2 && fields[0] == "NG") {
        return fields[1];
    }
    // Unlike the info reply, a bare "OK" is enough here, as no time is expected back.
    if (fields.empty() || fields[0] != "OK") {
        return core.Localize(kBadUpload);
    }
    return {};
}

} // namespace taliven
