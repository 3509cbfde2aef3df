/*
 * Turns an httpget or httppost tag into a request and brings its outcome back to the script. Start
 * checks the URL, the output file name and the headers, then sends a GET or leaves the body to
 * StartPost. Poll first sends what is pending, then reads until the response is complete. Success
 * and failure both end in SetResult, which needs the tag kept in block to know the variables and
 * the handler. A non-null socket is the mark of a running request, so it is reset before the
 * result is delivered.
 */
#include "net/CTalivenHttp.h"

#include "base/CFileName.h"
#include "net/CHttpSocket.h"
#include "net/CMimeMultiPart.h"
#include "net/CUrl.h"
#include "net/NetMessages.h"
#include "script/CSaveFile.h"
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"

#include <vector>

namespace taliven {

using tags::Attribute;
using tags::Has;

namespace {

const char* const kBadUrl = "ドメインが見つからないか、不正なURLです";
const char* const kSendFailed = "サーバとの通信に失敗しました";
const char* const kReceiveFailed = "サーバからの受信に失敗しました";
const char* const kMissingFile = "httppostタグ %sパラメータで指定されたファイルが見つかりません。";
const char* const kMissingValue = "httppostタグ %sパラメータに対応する %sパラメータまたは %sパラメータがありません。";
const char* const kBadFileName = "%s(%d): [%s filename=\"%s\"] ゲームフォルダの外には書き込めません。";

constexpr int kErrorNotHttp = 101;
constexpr int kErrorBadFileName = 104;

std::string Numbered(const char* key, int n) { return key + std::to_string(n); }


} // namespace

CTalivenHttp::CTalivenHttp(CTaliven& core) : core(core) {}

CTalivenHttp::~CTalivenHttp() = default;

// Clearing block as well forgets the tag's variables and handler, so neither is touched after a
// cancel.
void CTalivenHttp::Cancel()
{
    socket.reset();
    block = CScriptBlock();
}

// The error numbers must be copied before the socket is reset. Without a socket the values set by
// the caller stay, which is why Start assigns them before calling this for a rejected URL or file
// name.
void CTalivenHttp::Fail(int code, const char* message)
{
    errorNumber = socket ? socket->GetErrorNumber() : errorNumber;
    socketError = socket ? socket->GetSocketError() : socketError;
    socket.reset();
    SetResult(code, core.Localize(message));
}

// A request that cannot start also answers 0, because its failure has already been delivered
// through SetResult.
int CTalivenHttp::Start(const CScriptBlock& tag)
{
    if (socket) {
        return 1;
    }
    // Stored before the checks, since a failing check reports through the variables named in
    // block.
    block = tag;
    const CUrl url(Attribute(block, "url"));
    if (!url.IsHttp()) {
        errorNumber = kErrorNotHttp;
        socketError = 0;
        Fail(-1, netmessages::kNotHttp);
        return 0;
    }
    if (!url.HasValidPort()) {
        errorNumber = CHttpSocket::kErrorBadTarget;
        socketError = 0;
        Fail(-1, kBadUrl);
        return 0;
    }
    // Checked before the socket exists, so a refused name causes no traffic and no file. Both
    // kinds of refusal give the script code -1 and error number 104.
    if (Has(block, "filename")) {
        const bool outside = !CFileName::IsContained(Attribute(block, "filename"));
        if (outside) {
            core.Log(1, core.Localize(kBadFileName).c_str(), core.caret.file.c_str(), block.line,
                     block.name.c_str(), Attribute(block, "filename").c_str());
        }
        if (outside || core.RefuseUnconvertibleName(block, "filename")) {
            errorNumber = kErrorBadFileName;
            socketError = 0;
            Fail(-1, kBadUrl);
            return 0;
        }
    }
    socket = std::make_shared<CHttpSocket>(url.GetHost(), static_cast<uint16_t>(url.GetPort()));
    std::map<std::string, std::string> headers;
    // Pairs are numbered from 0 and the first incomplete one ends the list: with header_key0,
    // header_value0 and header_key2, only the first is sent. A repeated header name keeps its last
    // value.
    for (int n = 0; Has(block, Numbered("header_key", n).c_str()) && Has(block, Numbered("header_value", n).c_str());
         ++n) {
        headers[Attribute(block, Numbered("header_key", n).c_str())] =
            Attribute(block, Numbered("header_value", n).c_str());
    }
    if (Has(block, "filename")) {
        socket->SetOutputFile(Attribute(block, "filename"));
    }
    bool failed;
    if (block.name == "httppost") {
        failed = StartPost(url.GetRequestTarget(), headers);
    } else {
        socket->SetHeaders(headers);
        failed = socket->Get(url.GetRequestTarget());
    }
    if (failed) {
        Fail(-1, kBadUrl);
    }
    return 0;
}

// Builds the URL-encoded form and the multipart parts side by side, because only the end of the
// loop shows whether a file is included. The keys 0 and 1 named a and b with values 1 and 2 give
// the form "a=1&b=2".
bool CTalivenHttp::StartPost(const std::string& target, std::map<std::string, std::string>& headers)
{
    std::string form;
    std::vector<CMimeMultiPart> parts;
    std::vector<std::vector<unsigned char>> files;
    files.reserve(64);
    bool anyFile = false;
    for (int n = 0; Has(block, Numbered("key", n).c_str()); ++n) {
        const std::string key = Numbered("key", n), valueKey = Numbered("value", n), fileKey = Numbered("file", n);
        const std::string& name = Attribute(block, key.c_str());
        // A value wins over a file given under the same number.
        if (Has(block, valueKey.c_str())) {
            const std::string& value = Attribute(block, valueKey.c_str());
            if (!form.empty()) {
                form += '&';
            }
            form += name + "=" + value;
            parts.emplace_back(CMimeMultiPart::FormDataHeader(name), value);
        } else if (Has(block, fileKey.c_str())) {
            const std::string& path = Attribute(block, fileKey.c_str());
            std::vector<unsigned char> bytes;
            // A file outside the game folder or one that cannot be read is logged and left out;
            // the loop goes on with the next number and the request is still sent.
            if (!CFileName::IsContained(path) || CSaveFile::ReadAll(path, bytes)) {
                core.Log(0, core.Localize(kMissingFile).c_str(), fileKey.c_str());
                continue;
            }
            // The bytes move into files before their address is taken, and files is cleared only
            // after the body has been written.
            files.push_back(std::move(bytes));
            const CBinaryStream::CMemoryInfo data(files.back().data(), static_cast<uint32_t>(files.back().size()));
            parts.emplace_back(CMimeMultiPart::FormDataHeader(name, CFileName(path).GetFileName()), data);
            anyFile = true;
        } else {
            core.Log(0, core.Localize(kMissingValue).c_str(), key.c_str(), valueKey.c_str(), fileKey.c_str());
        }
    }
    // Also taken when files were named but none could be read.
    if (!anyFile) {
        headers["Content-Type"] = "application/x-www-form-urlencoded";
        socket->SetHeaders(headers);
        return socket->SendRequest(target, form.data(), static_cast<uint32_t>(form.size()));
    }
    CBinaryStream stream;
    const std::string boundary = WriteMultipartBody(stream, parts);
    parts.clear();
    files.clear();
    // The header must carry the very boundary that separates the parts in the body, so it can be
    // set only after the body is written.
    headers["Content-Type"] = "multipart/form-data; boundary=" + boundary;
    socket->SetHeaders(headers);
    const CBinaryStream::CMemoryInfo* body = stream.Flatten();
    return socket->SendRequest(target, body ? static_cast<const void*>(body->data) : "", body ? body->size : 0);
}

// The call that delivers a result still returns false; the next one finds no socket and returns
// true.
bool CTalivenHttp::Poll()
{
    if (!socket) {
        return true;
    }
    if (core.variables->GetInt("s.http.cancel") != 0) {
        Cancel();
        return true;
    }
    // Nothing is read while request bytes are waiting; each call makes one attempt to send.
    if (socket->GetPendingSendSize() != 0) {
        if (socket->SendPending()) {
            Fail(-2, kSendFailed);
        }
        return false;
    }
    std::unique_ptr<char[]> body;
    uint64_t length = 0;
    bool complete = false;
    if (socket->ReadResponse(body, length, complete)) {
        Fail(-3, kReceiveFailed);
    } else if (complete) {
        // The status is taken first because the reset drops the socket that holds it.
        const int status = socket->GetStatusCode();
        socket.reset();
        SetResult(status, body ? std::string(body.get()) : std::string());
    }
    return false;
}

void CTalivenHttp::SetResult(int code, const std::string& text)
{
    core.variables->SetInt(Attribute(block, "varname_code"), code);
    // Failures carry both error numbers behind the text: a URL that is not http ends in "(101,0)".
    if (code < 0) {
        core.variables->SetString(Attribute(block, "varname_data"),
                                  text + "(" + std::to_string(errorNumber) + "," + std::to_string(socketError) + ")");
    } else {
        core.variables->SetString(Attribute(block, "varname_data"), text);
    }
    // The handler runs on a copy with block already cleared, so a request it starts can fill block
    // without being wiped afterwards.
    const CScriptBlock done = block;
    block = CScriptBlock();
    core.RunHandler(done);
}

} // namespace taliven
