// Requests of any bytes to the debug server's request parser, in pieces the fuzzer picks: it must
// stay within its bounds and answer or close, whatever arrives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/CHttpActor.h"

namespace {

class Actor : public taliven::CHttpActor {
public:
    Actor() : CHttpActor(taliven::net::kNoSocket, "127.0.0.1") {}
    void OnGet(const std::string& path) override { SendResponse("200 OK", path, true); }
    void OnPost(const std::string& path, const char* body, uint32_t length) override
    {
        SendResponse("200 OK", path + std::string(body, length), false);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const size_t piece = data[0] % 64 + 1;
    Actor actor;
    for (size_t at = 1; at < size; at += piece) {
        const size_t length = std::min(piece, size - at);
        actor.OnReceive(reinterpret_cast<const char*>(data) + at, static_cast<uint32_t>(length));
    }
    return 0;
}
