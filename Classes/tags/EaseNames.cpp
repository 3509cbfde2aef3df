/*
 * Turns an ease word into its number by matching the direction prefix first and the curve name
 * after it.
 */
#include "tags/EaseNames.h"

#include <cstring>

namespace taliven::tags {

int EaseTypeOfName(const std::string& name)
{
    static const char* const kKinds[] = {"quad", "cubic", "quart", "quint", "expo",
                                         "circ", "sine", "back", "elastic", "bounce"};
    static const char* const kWays[] = {"easein_", "easeout_", "easeinout_"};
    for (int way = 0; way < 3; ++way) {
        const size_t length = std::strlen(kWays[way]);
        if (name.compare(0, length, kWays[way]) != 0) {
            continue;
        }
        for (int kind = 0; kind < 10; ++kind) {
            if (name.compare(length, std::string::npos, kKinds[kind]) == 0) {
                // "easeout_cubic" has way 1 and kind 1, so it gives 1 + 1 * 3 + 1 = 5.
                return 1 + kind * 3 + way;
            }
        }
    }
    return 0;
}

} // namespace taliven::tags
