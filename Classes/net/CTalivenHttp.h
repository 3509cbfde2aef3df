#pragma once

#include "script/CScriptBlock.h"

#include <map>
#include <memory>
#include <string>

namespace taliven {

class CTaliven;
class CHttpSocket;

// The scenario's HTTP request of the tags httpget and httppost: one at a time, driven a step per
// frame while the interpreter waits in STATUS_HTTP. When it ends the status code (negative on
// failure) and the body (or the error text) go into the variables the tag names, and the tag's
// completion handler runs. Only http URLs are requested; there is no TLS.
class CTalivenHttp {
public:
    explicit CTalivenHttp(CTaliven& core);
    virtual ~CTalivenHttp();
    CTalivenHttp(const CTalivenHttp&) = delete;
    CTalivenHttp& operator=(const CTalivenHttp&) = delete;

    // Starts the tag's request; 1 when one is running already (nothing else happens), else 0.
    int Start(const CScriptBlock& tag);
    // One step; true when the wait is over (the frame after the result, or a cancel).
    bool Poll();
    // Stores the result in the tag's variables and runs its completion handler.
    void SetResult(int code, const std::string& text);
    // The result of a tag that came while a request runs: its variables get the refusal at once,
    // and neither the running request nor the script position change. Answers the refusal's text.
    std::string Refuse(const CScriptBlock& tag);
    // Drops a running request without a result (a reset or a load).
    void Cancel();
    bool IsRunning() const { return socket != nullptr; }

private:
    bool StartPost(const std::string& target, std::map<std::string, std::string>& headers);
    void Fail(int code, const char* message);
    void StoreResult(const CScriptBlock& tag, int code, const std::string& text, int number, int error);

    CTaliven& core;
    std::shared_ptr<CHttpSocket> socket;
    CScriptBlock block;
    int errorNumber = 0;
    int socketError = 0;
};

} // namespace taliven
