#pragma once

#include <string>
#include <vector>

namespace taliven {

// STAND-IN for the save record CSaveData until save files land: it writes and reads nothing and
// records the calls, so the interpreter's saving points can be checked. Load always fails (1).
class CSaveDataStandIn {
public:
    void SaveSystemData(bool force) { (force ? forcedSystemSaves : systemSaves)++; }
    void Save(const std::string& file, bool withBacklog)
    {
        saves.push_back(file);
        lastSaveHadBacklog = withBacklog;
    }
    // 0 on success, 1 when the file is missing or bad.
    int Load(const std::string& file)
    {
        loads.push_back(file);
        return 1;
    }
    // Empties the record's registries.
    void Clear() { ++clears; }

    int systemSaves = 0;
    int forcedSystemSaves = 0;
    std::vector<std::string> saves;
    bool lastSaveHadBacklog = false;
    std::vector<std::string> loads;
    int clears = 0;
};

} // namespace taliven
