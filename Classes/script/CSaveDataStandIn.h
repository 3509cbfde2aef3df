#pragma once

#include "script/CScriptBlock.h"
#include "text/CFontProperty.h"

#include <deque>
#include <map>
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
    // Per message layer: the text tags of the current page, the font stack at its start, and the
    // last indent or prohibit block of the current and of the ended page.
    std::map<std::string, std::vector<CScriptBlock>> textRecords;
    std::map<std::string, std::deque<CFontProperty>> pageFonts;
    std::map<std::string, CScriptBlock> pendingPageSettings;
    std::map<std::string, CScriptBlock> pageSettings;
};

} // namespace taliven
