// INI text of any bytes: parsing and every getter must stay inside the text and terminate.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/CIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    taliven::CIni ini;
    ini.Parse(reinterpret_cast<const char*>(data), size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* section : {"", "WINDOWS", "S"}) {
        for (const char* key : {"WIDTH", "A", "K", ""}) {
            ini.GetValue(section, key);
            ini.GetInt(section, key, 7);
            ini.GetBool(section, key, true);
        }
    }
    ini.Trim(text);
    taliven::CIni::ToInt(text);
    return 0;
}
