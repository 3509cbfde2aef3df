// HTTP responses of any bytes, fed to the response parser in pieces whose sizes the fuzzer picks
// (the first bytes of the input): the parser must stay inside the pieces, give every body byte once,
// keep to its bounds and read the same body whatever the split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/CHttpResponseParser.h"

namespace {

struct Sink : taliven::CHttpResponseParser::IBodySink {
    bool StoreBody(const char* data, size_t length) override
    {
        body.append(data, length);
        return false;
    }
    std::string body;
};

// Parses every response of the text; the bodies joined, or "!" and the error.
std::string ParseAll(const uint8_t* text, size_t size, const uint8_t* splits, size_t splitCount)
{
    taliven::CHttpResponseParser parser;
    parser.SetMaxBody(1 << 20);
    Sink sink;
    size_t at = 0, split = 0;
    using Result = taliven::CHttpResponseParser::Result;
    Result result = Result::NeedMore;
    while (at < size || result == Result::Head) {
        size_t piece = splitCount ? splits[split++ % splitCount] % 17 + 1 : size;
        piece = std::min(piece, size - at);
        size_t used = 0;
        result = parser.Feed(reinterpret_cast<const char*>(text) + at, piece, used, sink);
        if (used > piece) {
            std::abort();
        }
        at += used;
        if (result == Result::Failed) {
            return sink.body + "!" + std::to_string(parser.GetError());
        }
        if (result == Result::Complete) {
            sink.body += "|";
            parser.Reset();
        } else if (result == Result::NeedMore && used < piece) {
            std::abort();  // bytes given but not taken
        }
    }
    if (parser.GetBodyLength() > (1u << 20)) {
        std::abort();
    }
    return sink.body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const size_t splitCount = data[0] % 8;
    if (size < 1 + splitCount) {
        return 0;
    }
    const uint8_t* text = data + 1 + splitCount;
    const size_t length = size - 1 - splitCount;
    const std::string split = ParseAll(text, length, data + 1, splitCount);
    const std::string whole = ParseAll(text, length, nullptr, 0);
    if (split != whole) {
        std::abort();
    }
    return 0;
}
