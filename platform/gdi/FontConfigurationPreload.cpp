#include "platform/gdi/FontConfigurationPreload.h"

#include <system_error>

#include <fontconfig/fontconfig.h>

namespace taliven {

FontConfigurationPreload::FontConfigurationPreload()
{
    try {
        thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: the first lookup loads the configuration, as it always could.
    }
}

FontConfigurationPreload::~FontConfigurationPreload()
{
    if (thread.joinable()) {
        thread.join();
    }
}

} // namespace taliven
