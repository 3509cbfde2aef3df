/*
 * Saves and restores the running game as numbered archive fields in three kinds of file: 'S' for a
 * game, 'G' for saveg.dat and 'X' for system.dat. Text, layers and sound are kept as the script
 * tags that produced them, and ReadGameState sends those tags through the interpreter again to
 * rebuild the scene. Load first reads the whole file into scratch objects through IsIntact and
 * touches the game only when that succeeds. A game load calls Load again for the two shared files.
 * Load answers 1 and the saving methods answer true on failure, while IsIntact answers true for a
 * good file.
 */
#include "script/CSaveData.h"

#include "GRAPHICS/CStage.h"
#include "script/CBackLog.h"
#include "script/CSaveDataTweenInfoSerializer.h"
#include "script/CSaveFile.h"
#include "script/CTaliven.h"

namespace taliven {

namespace {

// The tags whose handlers record their blocks, per record table; nothing else is replayed.
const std::set<std::string> kMessageTags = {
    "print", "rt", "ruby", "/ruby", "link", "/link", "font", "/font", "fontinit", "fontdefault", "indent",
    "prohibit", "scein", "sceout", "voice", "/voice", "linkenable", "linkdisable", "glyph"};
const std::set<std::string> kStyleTags = {"indent", "prohibit"};
const std::set<std::string> kLayerTags = {"lyc", "lyprop", "lyevent", "lydrag", "lyedit", "lytween", "anime",
                                          "video", "flip", "slider", "ime", "tweenset", "/tweenset"};
const std::set<std::string> kMusicTags = {"splay", "sfadein", "sxfade"};
const std::set<std::string> kSoundTags = {"seplay", "sefadein"};

// Keeps the latest kRecentNames names, oldest first: once the list is full, the front one goes
// before the new one is added. Repeated names are kept.
void NoteName(std::vector<std::string>& names, const std::string& name)
{
    if (names.size() >= CSaveData::kRecentNames) {
        names.erase(names.begin());
    }
    names.push_back(name);
}

// Names beginning with seton or delon count as well, so kLayerTags alone does not list everything
// that may be replayed for a layer.
bool IsLayerTag(const std::string& name)
{
    // A removal of a layer event replays after the settings before it, so the handler ends cleared.
    return kLayerTags.count(name) != 0 || name.starts_with("seton") || name.starts_with("delon");
}

} // namespace

CSaveData::CSaveData(CTaliven& owner) : owner(owner)
{
    // The extension list is process-wide and keeps what it is given; one serializer serves all.
    static const bool registered = [] {
        RegisterSerializerExtension(std::make_shared<CTweenInfoSerializer>());
        return true;
    }();
    (void)registered;
}

// Works in a fixed order: check the name, read the bytes, parse the header, try the contents on
// scratch objects, apply them, call the hook. A failure in the first four steps answers 1 with the
// game state unchanged, though the name is already noted in loads.
int CSaveData::Load(const std::string& file)
{
    NoteName(loads, file);
    if (!CSaveFile::IsContainedName(file)) {
        owner.Log(1, "%s: save name leaves the save folder", file.c_str());
        return 1;
    }
    std::vector<unsigned char> bytes;
    if (CSaveFile::ReadAll(CSaveFile::PathInSaveFolder(file), bytes)) {
        return 1;
    }
    char kind = 0;
    if (CSaveFile::ParseHeader(bytes, kind, loadedVersion)) {
        return 1;
    }
    const unsigned char* data = bytes.data() + CSaveFile::kHeaderSize;
    const auto size = static_cast<uint32_t>(bytes.size() - CSaveFile::kHeaderSize);
    if (!IsIntact(kind, data, size)) {
        // A cut or damaged file would replace the game by a half-read one.
        owner.Log(1, "%s: the save file is damaged and was not loaded", file.c_str());
        return 1;
    }
    {
        CSerializer archive;
        archive.Attach(data, size);
        switch (kind) {
        case 'G':
            archive.ReadStringIntSetMap(owner.readBlocks, 1);
            owner.variables->ReadPrefixed(archive, 2);
            break;
        case 'X':
            owner.variables->ReadPrefixed(archive, 1);
            break;
        case 'S':
            ReadGameState(archive);
            break;
        // IsIntact lets an unknown kind through; it changes nothing here, but the hook still runs
        // and the answer is 0.
        default:
            break;
        }
    }
    // After a game save this is the hook ReadGameState left in place, which may differ from the
    // one set before the load.
    CallHook(owner.onLoadHook, "onLoad", file);
    return 0;
}

// The archive is filled before WriteFile calls the onSave hook, so what that hook changes in the
// game comes too late for this file. The name is noted even when the write fails.
bool CSaveData::Save(const std::string& file, bool includeBacklog)
{
    NoteName(saves, file);
    lastSaveHadBacklog = includeBacklog;
    CSerializer archive;
    WriteGameState(archive, includeBacklog);
    return WriteFile(file, archive, 'S');
}

bool CSaveData::SaveSystemData(bool force)
{
    (force ? forcedSystemSaves : systemSaves)++;
    bool failed = false;
    // The force flag covers saveg.dat only; system.dat is written when TakeSystemDirty says so,
    // whatever the flag.
    if (force || owner.variables->TakeGlobalDirty()) {
        CSerializer archive;
        archive.WriteStringIntSetMap(owner.readBlocks, 1);
        owner.variables->WritePrefixed(archive, "g.", 2);
        failed = WriteFile("saveg.dat", archive, 'G') || failed;
    }
    if (owner.variables->TakeSystemDirty()) {
        CSerializer archive;
        owner.variables->WritePrefixed(archive, "s.", 1);
        // WriteFile stands on the left of the || so that it runs even when saveg.dat has already
        // failed.
        failed = WriteFile("system.dat", archive, 'X') || failed;
    }
    return failed;
}

// Answers true on failure. The hook runs after the name check but before the write, so it is
// called even if the write then fails. The shared files pass through here too, so a hook sees
// saveg.dat and system.dat as well as game saves.
bool CSaveData::WriteFile(const std::string& file, CSerializer& archive, char kind)
{
    if (!CSaveFile::IsContainedName(file)) {
        owner.Log(1, "%s: save name leaves the save folder", file.c_str());
        return true;
    }
    CallHook(owner.onSaveHook, "onSave", file);
    CBinaryStream::CMemoryInfo* data = archive.GetData();
    const void* bytes = data ? data->data : nullptr;
    const uint32_t size = data ? data->size : 0;
    if (CSaveFile::Write(CSaveFile::PathInSaveFolder(file), kind, bytes, size)) {
        owner.Log(1, "%s: the save file could not be written; the old one is kept", file.c_str());
        return true;
    }
    return false;
}

// Calls the Lua function with the file name as its one parameter. A hook that fails is logged and
// its name cleared in the owner itself, hence the non-const reference, so that it does not fail
// again on each save or load.
void CSaveData::CallHook(std::string& hook, const char* what, const std::string& file)
{
    if (hook.empty()) {
        return;
    }
    if (owner.luaBinding->CallFunction(hook, {{"file", file}})) {
        owner.Log(1, "[Lua] %s %s: %s", what, hook.c_str(), owner.luaBinding->lastError.c_str());
        hook.clear();
    }
}

// Empties the recorded scene only; the lists of recent names and the save counters stay.
void CSaveData::Clear()
{
    messageRecords.clear();
    fontStackRecords.clear();
    styleRecords.clear();
    pendingStyleRecords.clear();
    layerRecords.clear();
    soundRecords.clear();
    musicPlaying = false;
    musicRecord = CScriptBlock();
}

// Folds a tag into the newest record of the same layer and name whose matchKeys agree; otherwise
// appends it, or drops it when append is false. A merge overwrites only the attributes the new tag
// has: a record with x=10 and alpha=50 that meets x=20 becomes x=20 and alpha=50, in its old place
// in the list. With no matchKeys the name alone decides. A tag without an id is ignored.
void CSaveData::StoreTagRecord(const CScriptBlock& block, const std::set<std::string>& matchKeys, bool append)
{
    auto id = block.attributes.find("id");
    if (id == block.attributes.end()) {
        return;
    }
    std::vector<CScriptBlock>& list = layerRecords[id->second];
    for (auto record = list.rbegin(); record != list.rend(); ++record) {
        if (record->name != block.name) {
            continue;
        }
        bool matches = true;
        for (const std::string& key : matchKeys) {
            auto mine = record->attributes.find(key);
            auto theirs = block.attributes.find(key);
            // A key absent from either side counts as a mismatch, even when both lack it.
            if (mine == record->attributes.end() || theirs == block.attributes.end() ||
                mine->second != theirs->second) {
                matches = false;
                break;
            }
        }
        if (matches) {
            for (const auto& [key, value] : block.attributes) {
                record->attributes[key] = value;
            }
            return;
        }
    }
    if (append) {
        list.push_back(block);
    }
}

// Removes records of the layer that have this name and hold every pair in matchKeys; an empty map
// matches on the name alone. It walks from the back, so an erase does not shift records still to
// be visited, and without the all flag only the newest match goes.
void CSaveData::RemoveTagRecord(const std::string& id, const std::string& name,
                                const std::map<std::string, std::string>& matchKeys, bool all)
{
    std::vector<CScriptBlock>& list = layerRecords[id];
    for (size_t i = list.size(); i-- > 0;) {
        const CScriptBlock& record = list[i];
        if (record.name != name) {
            continue;
        }
        bool matches = true;
        for (const auto& [key, value] : matchKeys) {
            auto mine = record.attributes.find(key);
            if (mine == record.attributes.end() || mine->second != value) {
                matches = false;
                break;
            }
        }
        if (matches) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            if (!all) {
                return;
            }
        }
    }
}

// The numbers identify the fields and must agree with the reading side. A new member needs an
// unused number here, a read in ReadSavedFields, and a place in CScratchGame or CScratchRecords,
// without which the template does not compile for the scratch copy.
void CSaveData::WriteGameState(CSerializer& archive, bool includeBacklog)
{
    CTaliven& t = owner;
    archive.WriteByte(t.autoModeAllowed, 1);
    archive.WriteIconInfoMap(t.autoModeIcons, 19);
    archive.WriteByte(t.skipAllowed, 2);
    archive.WriteKeyConfigObject(t.keyConfig, 65);
    archive.WriteStringVector(t.macroFiles, 36);
    archive.WriteByte(t.readTracking, 71);
    archive.WriteObject(t.caret, 3);
    archive.WriteCaretDeque(t.callStack, 4);
    archive.WriteByte(t.rclickAllowed, 6);
    archive.WriteString(t.rclickFile, 51);
    archive.WriteByte(t.inRclick, 7);
    archive.WriteUInt32(t.rclickCallDepth, 8);
    archive.WriteUInt32(t.autosaveMode, 5);
    archive.WriteUInt32(t.debugMode, 9);
    archive.WriteUInt32(t.debugLevel, 39);
    archive.WriteByte(t.stopByClick, 57);
    archive.WriteByte(t.stopByStop, 58);
    archive.WriteStringVector(t.syncSe, 35);
    archive.WriteByte(t.skipUnread, 68);
    archive.WriteString(t.messageLayer, 11);
    archive.WriteStringDeque(t.messageLayerStack, 12);
    archive.WriteObject(t.fontProperty, 63);
    archive.WriteTweenInfoVectorMap(t.sceInTweens, 13);
    archive.WriteTweenInfoVectorMap(t.sceOutTweens, 14);
    archive.WriteTweenInfoVectorMap(t.sceShowTweens, 59);
    archive.WriteTweenInfoVectorMap(t.sceHideTweens, 60);
    archive.WriteByte(t.hideAllowed, 15);
    archive.WriteStringSet(t.hideLayers, 16);
    archive.WriteByte(t.backlogAllowed, 17);
    archive.WriteByte(t.backlogWrite, 52);
    archive.WriteByte(t.backlogIncludeFont, 61);
    archive.WriteString(t.backlogLayer, 62);
    archive.WriteStringSet(t.backlogHideLayers, 37);
    archive.WriteIconInfoMap(t.backlogLayerIcons, 20);
    archive.WriteGlyphInfoMap(t.glyphInfos, 18);
    archive.WriteIntScriptBlockMap(t.keyEvents, 56);
    // The place in this array fixes the field number: automodeInEvent is 40 and backlogOutEvent is
    // 49. ReadSavedFields must list them in the same order, and an eleventh entry would collide
    // with 50, the number of onClickWaitOutHook.
    CScriptBlock* events[] = {&t.automodeInEvent,     &t.automodeOutEvent,   &t.commandSkipInEvent,
                              &t.commandSkipOutEvent, &t.controlSkipInEvent, &t.controlSkipOutEvent,
                              &t.hideInEvent,         &t.hideOutEvent,       &t.backlogInEvent,
                              &t.backlogOutEvent};
    for (uint32_t i = 0; i < 10; ++i) {
        archive.WriteObject(*events[i], 40 + i);
    }
    archive.WriteObject(t.dirChangeEvent, 33);
    archive.WriteString(t.onEnterFrameHook, 34);
    archive.WriteString(t.onClickWaitInHook, 38);
    archive.WriteString(t.onClickWaitOutHook, 50);
    archive.WriteString(t.onSaveHook, 69);
    archive.WriteString(t.onLoadHook, 70);
    archive.WriteScriptBlockVectorMap(messageRecords, 24);
    archive.WriteFontPropertyDequeMap(fontStackRecords, 25);
    archive.WriteScriptBlockMap(styleRecords, 66);
    archive.WriteScriptBlockMap(pendingStyleRecords, 67);
    archive.WriteScriptBlockVectorMap(layerRecords, 26);
    archive.WriteScriptBlockMap(soundRecords, 53);
    archive.WriteByte(musicPlaying, 28);
    // Field 29 is written only while music plays; on loading, musicRecord is replayed under the
    // same flag.
    if (musicPlaying) {
        archive.WriteObject(musicRecord, 29);
    }
    archive.WriteVariablesObject(*t.variables, 30);
    // Only the ids of entries marked layered are kept; ReadGameState selects each of them again
    // with 1 as the second argument.
    std::vector<std::string> sceneMessageLayers;
    for (const auto& [id, entry] : t.stage->GetMessageLayers().GetEntries()) {
        if (entry.layered) {
            sceneMessageLayers.push_back(id);
        }
    }
    archive.WriteStringVector(sceneMessageLayers, 64);
    if (includeBacklog) {
        archive.WriteObject(*t.backLog, 31);
    }
}

// Dispatches a recorded tag only when its name belongs to the given set, so a save file cannot run
// other tags through its records; the rest are logged and skipped. The set is compared by address,
// so layer records must be passed kLayerTags itself, not a copy, for the seton and delon names to
// be accepted.
void CSaveData::Replay(const CScriptBlock& block, const std::set<std::string>& names)
{
    const bool allowed = &names == &kLayerTags ? IsLayerTag(block.name) : names.count(block.name) != 0;
    if (!allowed) {
        owner.Log(1, "%s(%d): recorded [%s] is not replayed", owner.caret.file.c_str(), block.line,
                  block.name.c_str());
        return;
    }
    owner.Dispatch(block, true);
}

namespace {

// The saved members of the interpreter (t) and of the save data (r), in the order a game save
// holds them. Instantiated for the running game and for a scratch copy of the same names, which
// a file is read into first so that a damaged one is refused before anything changes.
template <class Game, class Records> void ReadSavedFields(CSerializer& archive, Game& t, Records& r)
{
    archive.ReadByte(t.autoModeAllowed, 1);
    archive.ReadIconInfoMap(t.autoModeIcons, 19);
    archive.ReadByte(t.skipAllowed, 2);
    archive.ReadKeyConfigObject(t.keyConfig, 65);
    archive.ReadStringVector(t.macroFiles, 36);
    archive.ReadByte(t.readTracking, 71);
    archive.ReadObject(t.caret, 3);
    archive.ReadCaretDeque(t.callStack, 4);
    archive.ReadByte(t.rclickAllowed, 6);
    archive.ReadString(t.rclickFile, 51);
    archive.ReadByte(t.inRclick, 7);
    archive.ReadUInt32(t.rclickCallDepth, 8);
    archive.ReadUInt32(t.autosaveMode, 5);
    archive.ReadUInt32(t.debugMode, 9);
    archive.ReadUInt32(t.debugLevel, 39);
    archive.ReadByte(t.stopByClick, 57);
    archive.ReadByte(t.stopByStop, 58);
    archive.ReadStringVector(t.syncSe, 35);
    archive.ReadByte(t.skipUnread, 68);
    archive.ReadString(t.messageLayer, 11);
    archive.ReadStringDeque(t.messageLayerStack, 12);
    archive.ReadObject(t.fontProperty, 63);
    archive.ReadTweenInfoVectorMap(t.sceInTweens, 13);
    archive.ReadTweenInfoVectorMap(t.sceOutTweens, 14);
    archive.ReadTweenInfoVectorMap(t.sceShowTweens, 59);
    archive.ReadTweenInfoVectorMap(t.sceHideTweens, 60);
    archive.ReadByte(t.hideAllowed, 15);
    archive.ReadStringSet(t.hideLayers, 16);
    archive.ReadByte(t.backlogAllowed, 17);
    archive.ReadByte(t.backlogWrite, 52);
    archive.ReadByte(t.backlogIncludeFont, 61);
    archive.ReadString(t.backlogLayer, 62);
    archive.ReadStringSet(t.backlogHideLayers, 37);
    archive.ReadIconInfoMap(t.backlogLayerIcons, 20);
    archive.ReadGlyphInfoMap(t.glyphInfos, 18);
    archive.ReadIntScriptBlockMap(t.keyEvents, 56);
    CScriptBlock* events[] = {&t.automodeInEvent,     &t.automodeOutEvent,   &t.commandSkipInEvent,
                              &t.commandSkipOutEvent, &t.controlSkipInEvent, &t.controlSkipOutEvent,
                              &t.hideInEvent,         &t.hideOutEvent,       &t.backlogInEvent,
                              &t.backlogOutEvent};
    for (uint32_t i = 0; i < 10; ++i) {
        archive.ReadObject(*events[i], 40 + i);
    }
    archive.ReadObject(t.dirChangeEvent, 33);
    archive.ReadString(t.onEnterFrameHook, 34);
    archive.ReadString(t.onClickWaitInHook, 38);
    archive.ReadString(t.onClickWaitOutHook, 50);
    archive.ReadString(t.onSaveHook, 69);
    archive.ReadString(t.onLoadHook, 70);
    archive.ReadScriptBlockVectorMap(r.messageRecords, 24);
    archive.ReadFontPropertyDequeMap(r.fontStackRecords, 25);
    archive.ReadScriptBlockMap(r.styleRecords, 66);
    archive.ReadScriptBlockMap(r.pendingStyleRecords, 67);
    archive.ReadScriptBlockVectorMap(r.layerRecords, 26);
    archive.ReadScriptBlockMap(r.soundRecords, 53);
    archive.ReadByte(r.musicPlaying, 28);
    archive.ReadObject(r.musicRecord, 29);
}

// Members of the interpreter and the save data that a game save holds, with their types.
struct CScratchGame {
    // The types follow CTaliven through decltype, so the scratch read parses each field just as
    // the real one does. The braces give plain values a defined start in case a field is not read.
    decltype(CTaliven::autoModeAllowed) autoModeAllowed{};
    decltype(CTaliven::autoModeIcons) autoModeIcons;
    decltype(CTaliven::skipAllowed) skipAllowed{};
    decltype(CTaliven::keyConfig) keyConfig;
    decltype(CTaliven::macroFiles) macroFiles;
    decltype(CTaliven::readTracking) readTracking{};
    decltype(CTaliven::caret) caret;
    decltype(CTaliven::callStack) callStack;
    decltype(CTaliven::rclickAllowed) rclickAllowed{};
    decltype(CTaliven::rclickFile) rclickFile;
    decltype(CTaliven::inRclick) inRclick{};
    decltype(CTaliven::rclickCallDepth) rclickCallDepth{};
    decltype(CTaliven::autosaveMode) autosaveMode{};
    decltype(CTaliven::debugMode) debugMode{};
    decltype(CTaliven::debugLevel) debugLevel{};
    decltype(CTaliven::stopByClick) stopByClick{};
    decltype(CTaliven::stopByStop) stopByStop{};
    decltype(CTaliven::syncSe) syncSe;
    decltype(CTaliven::skipUnread) skipUnread{};
    decltype(CTaliven::messageLayer) messageLayer;
    decltype(CTaliven::messageLayerStack) messageLayerStack;
    decltype(CTaliven::fontProperty) fontProperty;
    decltype(CTaliven::sceInTweens) sceInTweens;
    decltype(CTaliven::sceOutTweens) sceOutTweens;
    decltype(CTaliven::sceShowTweens) sceShowTweens;
    decltype(CTaliven::sceHideTweens) sceHideTweens;
    decltype(CTaliven::hideAllowed) hideAllowed{};
    decltype(CTaliven::hideLayers) hideLayers;
    decltype(CTaliven::backlogAllowed) backlogAllowed{};
    decltype(CTaliven::backlogWrite) backlogWrite{};
    decltype(CTaliven::backlogIncludeFont) backlogIncludeFont{};
    decltype(CTaliven::backlogLayer) backlogLayer;
    decltype(CTaliven::backlogHideLayers) backlogHideLayers;
    decltype(CTaliven::backlogLayerIcons) backlogLayerIcons;
    decltype(CTaliven::glyphInfos) glyphInfos;
    decltype(CTaliven::keyEvents) keyEvents;
    CScriptBlock automodeInEvent, automodeOutEvent, commandSkipInEvent, commandSkipOutEvent;
    CScriptBlock controlSkipInEvent, controlSkipOutEvent, hideInEvent, hideOutEvent;
    CScriptBlock backlogInEvent, backlogOutEvent, dirChangeEvent;
    std::string onEnterFrameHook, onClickWaitInHook, onClickWaitOutHook, onSaveHook, onLoadHook;
};

// Stands in for CSaveData as the r argument of ReadSavedFields, so the member names must be the
// same.
struct CScratchRecords {
    decltype(CSaveData::messageRecords) messageRecords;
    decltype(CSaveData::fontStackRecords) fontStackRecords;
    decltype(CSaveData::styleRecords) styleRecords;
    decltype(CSaveData::pendingStyleRecords) pendingStyleRecords;
    decltype(CSaveData::layerRecords) layerRecords;
    decltype(CSaveData::soundRecords) soundRecords;
    bool musicPlaying = false;
    CScriptBlock musicRecord;
};

} // namespace

// A rehearsal of the load: reads the same numbered fields as the real one, but into local objects
// that are thrown away. Any field added to Load or ReadGameState outside ReadSavedFields must be
// added here too, or damage in it is found only after the game has been changed.
bool CSaveData::IsIntact(char kind, const unsigned char* bytes, uint32_t size)
{
    CSerializer archive;
    archive.Attach(bytes, size);
    CTalivenVariables variables;
    if (kind == 'G') {
        decltype(owner.readBlocks) readBlocks;
        archive.ReadStringIntSetMap(readBlocks, 1);
        variables.ReadPrefixed(archive, 2);
        return !archive.IsDamaged();
    }
    if (kind == 'X') {
        variables.ReadPrefixed(archive, 1);
        return !archive.IsDamaged();
    }
    if (kind != 'S') {
        return true;
    }
    // A game save always holds the script position at least.
    if (size == 0) {
        return false;
    }
    CScratchGame game;
    CScratchRecords records;
    ReadSavedFields(archive, game, records);
    // Without its script position a save would restart the game from the boot script; in a status
    // no save holds (one the interpreter does not have, the rebuilding, the end) it would hold the
    // game still for good or end it.
    if (game.caret.file.empty()) {
        return false;
    }
    // Joining the current position to the scratch stack lets one loop check it along with its
    // callers.
    game.callStack.push_back(game.caret);
    for (const CTalivenCaret& saved : game.callStack) {
        if (!CTalivenCaret::IsSavedStatus(saved.status) || !CTalivenCaret::IsSavedStatus(saved.previousStatus)) {
            return false;
        }
    }
    archive.ReadVariablesObject(variables, 30);
    CBackLog backLog(owner);
    archive.ReadObject(backLog, 31);
    std::vector<std::string> sceneMessageLayers;
    archive.ReadStringVector(sceneMessageLayers, 64);
    return !archive.IsDamaged();
}

// Rebuilds the game in steps that depend on their order: boot to a clean state, read the fields,
// restore variables and backlog, load the scripts, then replay the recorded tags under
// STATUS_RESTORE. Load has already passed the same bytes through IsIntact, so damage is not
// checked for again here. The records for pending styles are read back but not replayed.
void CSaveData::ReadGameState(CSerializer& archive)
{
    CTaliven& t = owner;
    t.Boot();
    t.scriptNamesFromSave = true;

    ReadSavedFields(archive, t, *this);
    t.RefuseRestoredActions();
    t.caret.SettleLoaded();
    for (CTaliven::CCaret& saved : t.callStack) {
        saved.SettleLoaded();
    }

    // A new object drops every variable of the previous game; the charset is set before any value
    // is read into it.
    auto fresh = std::make_unique<CTalivenVariables>();
    fresh->SetCharsetKind(t.charset);
    t.variables = std::move(fresh);
    archive.ReadVariablesObject(*t.variables, 30);
    // The shared files are read after the swap, since they fill the current variables object and
    // would otherwise be lost with the old one. Coming after field 30, they also have the last
    // word on the names they hold. Their results are ignored, so a missing file does not stop the
    // game load.
    Load("saveg.dat");
    Load("system.dat");
    t.InitSystemVariables();

    t.backLog = std::make_unique<CBackLog>(t);
    archive.ReadObject(*t.backLog, 31);
    std::vector<std::string> sceneMessageLayers;
    archive.ReadStringVector(sceneMessageLayers, 64);

    // Scripts of the waiting callers are loaded as well as the current one, because execution
    // returns to them when a call ends.
    for (CTaliven::CCaret& saved : t.callStack) {
        t.LoadScript(saved.file);
    }
    t.LoadScript(t.caret.file);

    t.ChangeStatus(CTaliven::STATUS_RESTORE);
    // These layers are selected with 1 before the loops below select any layer with 0.
    for (const std::string& name : sceneMessageLayers) {
        t.stage->SelectMessageLayer(name, 1);
    }
    // Each layer's page starts in the font it began with; the page's own font tags follow. A
    // layer the file has no stack for keeps the one the boot gave it.
    for (const auto& [layer, stack] : fontStackRecords) {
        t.fontStacks[layer] = stack;
        if (!stack.empty()) {
            t.stage->SelectMessageLayer(layer, 0);
            t.stage->GetMessageRenderer().GetProperty() = stack.back().GetProperty();
        }
    }
    for (const auto& [layer, block] : styleRecords) {
        t.stage->SelectMessageLayer(layer, 0);
        Replay(block, kStyleTags);
    }
    // The loop changes messageLayer for each layer it replays, so the saved one is kept aside and
    // put back afterwards. With records for a and b and a current, the loop ends on b and the
    // lines after it return to a.
    const std::string current = t.messageLayer;
    for (const auto& [layer, blocks] : messageRecords) {
        t.stage->SelectMessageLayer(layer, 0);
        t.messageLayer = layer;
        for (const CScriptBlock& block : blocks) {
            Replay(block, kMessageTags);
        }
        // Done while this layer is still selected, so that replayed text does not animate in
        // again.
        t.stage->GetMessageRenderer().StopTweens();
    }
    t.stage->SelectMessageLayer(current, 0);
    t.messageLayer = current;
    t.variables->SetString("s.current_message_layer", current);
    // Two passes over all layers: every lyc first, then the rest in recorded order. If layer 1
    // holds lyc and lyprop and layer 2 holds lyc, both lyc tags run before the lyprop, so a tag
    // may rely on a layer that comes later in the map.
    for (const auto& [id, blocks] : layerRecords) {
        for (const CScriptBlock& block : blocks) {
            if (block.name == "lyc") {
                Replay(block, kLayerTags);
            }
        }
    }
    for (const auto& [id, blocks] : layerRecords) {
        for (const CScriptBlock& block : blocks) {
            if (block.name != "lyc") {
                Replay(block, kLayerTags);
            }
        }
    }
    // The click-wait glyphs were shown at the moment of saving; the next wait shows them again.
    for (const auto& [layer, glyph] : t.glyphInfos) {
        for (const std::string* name : {&glyph.layer, &glyph.rpLayer}) {
            std::shared_ptr<CTalivenLayer> found;
            // GetLayer answers true when it fails, so the negated call means the layer was found.
            if (!name->empty() && !t.stage->rootLayer->GetLayer(*name, found)) {
                found->SetVisible(false);
            }
        }
    }
    if (musicPlaying) {
        Replay(musicRecord, kMusicTags);
    }
    for (const auto& [id, block] : soundRecords) {
        Replay(block, kSoundTags);
    }
    // Comes last, so that the scene is complete before the game leaves STATUS_RESTORE.
    t.ResumeStatus();
}

} // namespace taliven
