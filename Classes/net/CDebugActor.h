#pragma once

#include "net/CHttpActor.h"

#include <string_view>
#include <utility>
#include <vector>

namespace taliven {

class CTaliven;

// The debug server's routes: GET /var/NAME (a variable's text, "undefined" when there is none),
// GET /trace (the script position and the call stack), GET of anything else (every variable as a
// JSON object), POST /lua/FUNCTION (runs the body as Lua, then calls FUNCTION; the reply is
// empty or the Lua error). Only the player's own tools are served: a request whose Host is not
// 127.0.0.1 or localhost, or whose Origin is not this server's, gets 403 and nothing runs.
class CDebugActor : public CHttpActor {
public:
    CDebugActor(net::SocketId socket, const std::string& peerAddress, CTaliven& core, uint16_t port);

    void OnGet(const std::string& path) override;
    void OnPost(const std::string& path, const char* body, uint32_t length) override;

    // "{", then "\n\t\"name\": \"value\"" per variable with commas between, then "\n}\n"; names
    // and values escaped as JSON strings (multibyte characters of the charset left whole).
    static std::string DumpVariables(const std::vector<std::pair<std::string_view, std::string_view>>& variables,
                                     int charsetKind);

private:
    bool IsLocalRequest() const;
    std::string Trace() const;

    CTaliven& core;
    uint16_t port;
};

// Makes a CDebugActor for each connection of the debug server on `port`.
class CDebugActorFactory : public CActorFactory {
public:
    CDebugActorFactory(CTaliven& core, uint16_t port) : core(core), port(port) {}
    std::unique_ptr<CActor> Create(net::SocketId socket, const std::string& peerAddress) override;

private:
    CTaliven& core;
    uint16_t port;
};

} // namespace taliven
