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

    // In the list of the block's id, the first record of the same tag takes over the block's
    // attributes; with none, append adds the block. A block without id is not stored.
    void StoreTag(const CScriptBlock& block, bool append)
    {
        auto id = block.attributes.find("id");
        if (id == block.attributes.end()) {
            return;
        }
        std::vector<CScriptBlock>& list = layerRecords[id->second];
        for (CScriptBlock& record : list) {
            if (record.name == block.name) {
                for (const auto& [key, value] : block.attributes) {
                    record.attributes[key] = value;
                }
                return;
            }
        }
        if (append) {
            list.push_back(block);
        } else if (list.empty()) {
            layerRecords.erase(id->second);
        }
    }

    // The layer tags' records by id, in byte order so that a parent precedes its children.
    std::map<std::string, std::vector<CScriptBlock>> layerRecords;
    // Per message layer: the text tags of the current page, the font stack at its start, and the
    // last indent or prohibit block of the current and of the ended page.
    std::map<std::string, std::vector<CScriptBlock>> textRecords;
    std::map<std::string, std::deque<CFontProperty>> pageFonts;
    std::map<std::string, CScriptBlock> pendingPageSettings;
    std::map<std::string, CScriptBlock> pageSettings;
    int systemSaves = 0;
    int forcedSystemSaves = 0;
    std::vector<std::string> saves;
    bool lastSaveHadBacklog = false;
    std::vector<std::string> loads;
    int clears = 0;
};

} // namespace taliven
