#pragma once

#include "base/CSerializer.h"
#include "script/CScriptBlock.h"
#include "text/CFontProperty.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace taliven {

class CTaliven;

// The interpreter's save data: the records a loaded game is rebuilt from, and the three kinds of
// save file ('G' saveg.dat, 'X' system.dat, 'S' game saves). Save names must stay inside the save
// folder; a name that would leave it is neither read nor written.
class CSaveData {
public:
    class CTweenInfoSerializer;

    // Registers the archive extension of the text renderer's tween descriptions.
    explicit CSaveData(CTaliven& owner);
    CSaveData(const CSaveData&) = delete;
    CSaveData& operator=(const CSaveData&) = delete;

    // 0 when the file was read (any kind, unknown kinds read nothing), 1 when it is missing or
    // refused. Calls the onLoad hook after a successful read.
    int Load(const std::string& file);
    // A game save of kind 'S'; true when it could not be written (the old file then stays).
    bool Save(const std::string& file, bool includeBacklog);
    // saveg.dat when forced or a "g." variable changed; system.dat when an "s." variable changed.
    // True when a file that was due could not be written.
    bool SaveSystemData(bool force);
    // Calls onSave, then writes the header and archive; true on failure, which is logged.
    bool WriteFile(const std::string& file, CSerializer& archive, char kind);

    void WriteGameState(CSerializer& archive, bool includeBacklog);
    // Boots the interpreter afresh and rebuilds the saved game from the archive.
    void ReadGameState(CSerializer& archive);
    // Whether the archive bytes of a save file of the kind read without damage; nothing changes.
    bool IsIntact(char kind, const unsigned char* bytes, uint32_t size);

    // Updates the newest matching record of the block's "id" layer or, with append, adds a copy.
    void StoreTagRecord(const CScriptBlock& block, const std::set<std::string>& matchKeys, bool append);
    void RemoveTagRecord(const std::string& id, const std::string& name,
                         const std::map<std::string, std::string>& matchKeys, bool all);
    void StoreTag(const CScriptBlock& block, bool append) { StoreTagRecord(block, {}, append); }
    void RemoveTag(const std::string& id, const std::string& name, bool all) { RemoveTagRecord(id, name, {}, all); }
    // Empties every record (the interpreter's reset).
    void Clear();
    // Exchanges a save file with the makers' server (the unison tag); "" on success, else the
    // message to show.
    std::string Unison(const std::string& file, const std::string& server, const std::string& appname,
                       const std::string& id, const std::string& pass);

    std::map<std::string, std::vector<CScriptBlock>> messageRecords;
    std::map<std::string, std::deque<CFontProperty>> fontStackRecords;
    std::map<std::string, CScriptBlock> styleRecords;
    std::map<std::string, CScriptBlock> pendingStyleRecords;
    std::map<std::string, std::vector<CScriptBlock>> layerRecords;
    std::map<std::string, CScriptBlock> soundRecords;
    bool musicPlaying = false;
    CScriptBlock musicRecord;
    uint32_t loadedVersion = 0;

    // How often each entry point ran, for diagnostics, and the names of the latest game saves and
    // loads, oldest first: at most kRecentNames each, as autosaves come with every click wait.
    static constexpr size_t kRecentNames = 16;
    int systemSaves = 0;
    int forcedSystemSaves = 0;
    std::vector<std::string> saves;
    bool lastSaveHadBacklog = false;
    std::vector<std::string> loads;

private:
    // A recorded block is replayed only when its tag is one that records itself there.
    void Replay(const CScriptBlock& block, const std::set<std::string>& names);
    void CallHook(std::string& hook, const char* what, const std::string& file);

    CTaliven& owner;
};

} // namespace taliven
