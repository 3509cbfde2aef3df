#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace taliven {

class CTaliven;
class CHttpSocket;

// The save-file exchange of the unison tag: asks the server for the time of its copy, then
// downloads it when newer than the local file or uploads the local file when that is newer. It
// runs to its end inside the tag (at most kTimeLimitMs, less when the window is asked to close).
// A download replaces the save only when the reply is 200, within kMaxSaveSize and a save file of
// a known kind and version, and then in one rename, so a 404 page or a cut transfer leaves the
// old save whole.
class CSaveExchange {
public:
    static constexpr uint32_t kTimeLimitMs = 30000;
    static constexpr uint64_t kMaxSaveSize = 32ull << 20;

    explicit CSaveExchange(const CTaliven& core) : core(core) {}

    // "" on success, else the message to show (in the game's character set).
    std::string Run(const std::string& file, const std::string& server, const std::string& appname,
                    const std::string& id, const std::string& pass);

private:
    // Drives the request until its response is complete; true on a failure or at the time limit.
    bool Wait(CHttpSocket& socket, std::unique_ptr<char[]>& body, uint64_t& length);
    std::string Download(const std::string& url, const std::string& path);
    std::string Upload(const std::string& file, const std::string& path, const std::string& server,
                       const std::string& appname, const std::string& id, const std::string& pass,
                       int64_t localTime);

    // Polls (about 1 ms each) between looks for a close request.
    static constexpr uint32_t kCloseCheckPolls = 50;

    const CTaliven& core;
    uint32_t started = 0;
    uint32_t polls = 0;
};

} // namespace taliven
