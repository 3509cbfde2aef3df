// URL texts of any bytes: parsing and the getters must stay inside the text, and a target rebuilt
// from a parsed URL must parse to the same host and target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/CUrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const taliven::CUrl url(text);
    url.GetPort();
    url.HasValidPort();
    url.IsHttp();
    url.GetQuery(true);
    url.GetDirectory();
    url.GetExtension();
    const std::string target = url.GetRequestTarget();
    if (!url.GetScheme().empty() && !url.GetHost().empty() && url.GetHost().find_first_of("/?#") == std::string::npos &&
        !target.empty() && target[0] == '/') {
        const taliven::CUrl again("http://" + url.GetHost() + target);
        if (again.GetHost() != url.GetHost()) {
            std::abort();
        }
    }
    return 0;
}
