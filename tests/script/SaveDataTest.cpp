/*
 * Tests how game saves, the global file and the system file are written, checked and loaded, using
 * real files in a save folder. The SaveData fixture boots a script that stops at once, so its
 * tests call the save code on an idle interpreter. The SaveAndLoad fixture leaves booting to the
 * test, which first puts its scripts in place and may then call Restart; the save folder, the
 * scripts and the settings are what link the two runs. Boot and Save give a true value on failure
 * and Load gives 1, so success is checked with ASSERT_FALSE or a comparison with 0.
 */
#include "tests/script/TalivenFixture.h"

#include "babel/babel.h"
#include "base/CSerializer.h"
#include "script/CSaveFile.h"
#include "text/CTextRenderer.h"

#include <tuple>

namespace taliven::testing {
namespace {

// A file that cannot be opened gives an empty string, not an error, so callers that need the
// content check the size first. Binary mode keeps line-end bytes as they are on disk.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using TweenInfo = CTextRenderer::CTweenInfo;

// Turns a tween into a tuple of copies, which brings equality and printing on failure with it. A
// field left out here would go unchecked by the tests that compare tweens through it.
auto Fields(const TweenInfo& t) {
  return std::make_tuple(t.param, t.entire, t.ease, t.diff, t.time, t.delay, t.randomdelay, t.yoyo, t.out);
}

std::vector<decltype(Fields(TweenInfo()))> FieldsOf(const std::vector<TweenInfo>& list) {
  std::vector<decltype(Fields(TweenInfo()))> out;
  for (const TweenInfo& info : list) out.push_back(Fields(info));
  return out;
}

class SaveData : public TalivenTest {
 protected:
  // The script has to be in the table before Boot, which looks for main.iet. It holds just a stop,
  // so the tests start with nothing running.
  void SetUp() override {
    TalivenTest::SetUp();
    files["main.iet"] = "[stop]";
    ASSERT_FALSE(Boot());
  }
  // A file of the given header fields followed by an archive setting s.x to "1".
  void WriteFile(const std::string& name, const std::string& magic, char kind, uint32_t version, bool archive = true) {
    std::string bytes = magic + kind;
    // The version goes out lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i) bytes += char(version >> (8 * i));
    if (archive) {
      CTalivenVariables source;
      source.SetString("s.x", "1");
      CSerializer writer;
      source.WritePrefixed(writer, "s.", 1);
      auto* data = writer.GetData();
      // The bytes belong to the writer, so they are copied out while it is still in scope.
      bytes.append(reinterpret_cast<const char*>(data->data), data->size);
    }
    std::ofstream(saveFolder / name, std::ios::binary) << bytes;
  }
  // Lists folders as well as files, as paths relative to the save folder, so a leftover temporary
  // file or an unexpected folder at any depth shows up in a comparison.
  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(saveFolder))
      names.push_back(std::filesystem::relative(entry.path(), saveFolder).string());
    // Directory iteration has no fixed order; sorting makes the list comparable with a literal.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SaveData, FilesStartWithMagicKindAndVersion) {
  // Setting an s. variable marks the system data as changed. Without a change SaveSystemData(true)
  // writes saveg.dat but not system.dat, and the third file checked below would be missing.
  T().variables->SetString("s.volume", "3");
  ASSERT_FALSE(T().saveData->Save("slot.dat", true));
  ASSERT_FALSE(T().saveData->SaveSystemData(true));
  const std::pair<const char*, char> kinds[] = {{"slot.dat", 'S'}, {"saveg.dat", 'G'}, {"system.dat", 'X'}};
  for (const auto& [name, kind] : kinds) {
    const std::string bytes = ReadBytes(saveFolder / name);
    ASSERT_GE(bytes.size(), 8u) << name;
    // The length 4 is needed because the version bytes contain zeros: built from the bare literal,
    // the string would end after E8 03.
    EXPECT_EQ(bytes.substr(0, 8), std::string("BOW") + kind + std::string("\xE8\x03\x00\x00", 4)) << name;
  }
  // Nothing but the files themselves is left in the folder.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"saveg.dat", "slot.dat", "system.dat"}));
}

TEST_F(SaveData, HeadersAreCheckedBeforeAnythingIsRead) {
  // Versions 1000 to 1099 load, while 999 and 1100 on either side are refused. An unknown kind
  // such as Q is no error: Load returns 0 but sets nothing. The last row is a version that is
  // negative when read as signed, so a check of the upper bound alone on a signed value would let
  // it through.
  const struct {
    const char* magic;
    char kind;
    uint32_t version;
    int result;
    const char* x;
  } cases[] = {
      {"BOW", 'X', 1000, 0, "1"}, {"BOW", 'X', 1050, 0, "1"}, {"BOW", 'X', 1099, 0, "1"},
      {"BOW", 'X', 999, 1, ""},   {"BOW", 'X', 1100, 1, ""},  {"BOX", 'X', 1000, 1, ""},
      {"BOW", 'Q', 1000, 0, ""},  {"BOW", 'X', 0xFFFFFC18u /* -1000 */, 1, ""},
  };
  for (const auto& c : cases) {
    // Without this the "1" from an earlier accepted row would still be there, and a refused row
    // could not be told from a loaded one.
    T().variables->Erase("s.x");
    WriteFile("f.dat", c.magic, c.kind, c.version);
    EXPECT_EQ(T().saveData->Load("f.dat"), c.result) << c.magic << c.kind << c.version;
    EXPECT_EQ(Var("s.x"), c.x) << c.magic << c.kind << c.version;
  }
  // A header of kind X with no archive behind it counts as a valid file with nothing in it.
  WriteFile("empty.dat", "BOW", 'X', 1000, false);
  EXPECT_EQ(T().saveData->Load("empty.dat"), 0);
  // Seven bytes, one short of a full header. The explicit length keeps the final zero byte, which
  // a plain literal would lose.
  std::ofstream(saveFolder / "short.dat", std::ios::binary) << std::string("BOWX\xE8\x03\x00", 7);
  EXPECT_EQ(T().saveData->Load("short.dat"), 1);
  EXPECT_EQ(T().saveData->Load("missing.dat"), 1);
}

TEST_F(SaveData, NamesStayInsideTheSaveFolder) {
  // The names cover climbing with either separator, absolute paths, a drive prefix and the empty
  // name. "a/../b.dat" would end up inside the folder, yet it is refused too, so the rule concerns
  // the ".." part itself and not where the path leads.
  for (const char* name : {"../out.dat", "/tmp/out.dat", "\\out.dat", "C:out.dat", "a\\..\\..\\out.dat", "a/../b.dat", ""}) {
    EXPECT_TRUE(T().saveData->Save(name, false)) << name;
    EXPECT_EQ(T().saveData->Load(name), 1) << name;
  }
  // The return values alone would not show a file written before the refusal, so the place
  // "../out.dat" points to is checked as well.
  EXPECT_FALSE(std::filesystem::exists(saveFolder.parent_path() / "out.dat"));
  // Folders on the way are made, with either separator.
  EXPECT_FALSE(T().saveData->Save("one/two\\slot.dat", false));
  EXPECT_TRUE(std::filesystem::exists(saveFolder / "one" / "two" / "slot.dat"));
  // The file was saved with a backslash in its name and is found with a slash, so both spellings
  // lead to the same path.
  EXPECT_EQ(T().saveData->Load("one/two/slot.dat"), 0);
}

TEST_F(SaveData, AShiftJisSaveFolderEndingInTheByte0x5CIsJoinedAsAFolder) {
  // "表" and "ソ" end in 0x5C, the backslash code, in Shift_JIS.
  settings.SetString("SaveDataPath", os::EnginePathOf(saveFolder.string()) + "\\" + babel::utf8_to_sjis("表"));
  // The folder's last byte equals a backslash but is half of a character. A join that looked at
  // the last byte alone would think the separator was already there and produce a wrong path.
  EXPECT_EQ(CSaveFile::PathInSaveFolder("a"), settings.GetString("SaveDataPath") + "\\a");
  // Here the 0x5C byte comes just before the slash and before the dot, so splitting the name byte
  // by byte would cut the character in two and make folders with broken names.
  const std::string name = babel::utf8_to_sjis("ソ/ソ.dat");
  EXPECT_FALSE(T().saveData->Save(name, false));
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"表", "表/ソ", "表/ソ/ソ.dat"}));
  EXPECT_EQ(T().saveData->Load(name), 0);
}

TEST_F(SaveData, AFailedWriteKeepsTheOldFileAndIsReported) {
  ASSERT_FALSE(T().saveData->Save("slot.dat", false));
  const std::string old = ReadBytes(saveFolder / "slot.dat");
  // A folder in the way of the rename stands for a write that cannot complete.
  std::filesystem::create_directories(saveFolder / "busy.dat" / "inside");
  // Drops what was logged so far, so that the message found below must come from this save.
  TakeLog();
  EXPECT_TRUE(T().saveData->Save("busy.dat", false));
  EXPECT_NE(TakeLog().find("busy.dat: the save file could not be written"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(saveFolder / "busy.dat" / "inside"));
  EXPECT_EQ(ReadBytes(saveFolder / "slot.dat"), old);
  // No temporary file is left behind after the failure either, since the list has just the folder
  // in the way and the earlier save.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"busy.dat", "busy.dat/inside", "slot.dat"}));
}

TEST_F(SaveData, StaleTemporaryFilesOfTheEngineAloneAreRemoved) {
  // A temporary name needs something before ".taliven-", then one or more digits and nothing else,
  // then ".tmp" at the very end. The false rows break one of these conditions each, so a user's
  // own .tmp file is not deleted.
  const std::pair<const char*, bool> names[] = {
      {"slot.dat.taliven-123.tmp", true}, {"a b.dat.taliven-4294967295.tmp", true}, {"slot.dat.taliven-.tmp", false},
      {"slot.dat.taliven-12a.tmp", false}, {".taliven-1.tmp", false},          {"notes.2024.tmp", false},
      {"slot.dat.taliven-1.tmp.bak", false}};
  for (const auto& [name, ours] : names) EXPECT_EQ(CSaveFile::IsTemporaryName(name), ours) << name;
  // A run killed between writing and renaming: its temporary files go, the saves and others stay.
  ASSERT_FALSE(T().saveData->Save("slot.dat", false));
  // This save also creates the folder "sub", which the plain ofstream below could not do for its
  // temporary file.
  ASSERT_FALSE(T().saveData->Save("sub/deep.dat", false));
  for (const char* name : {"slot.dat.taliven-77.tmp", "sub/deep.dat.taliven-8.tmp", "notes.2024.tmp"})
    std::ofstream(saveFolder / name) << "half";
  // The count of 2 includes the file in "sub", so subfolders are searched too; notes.2024.tmp is
  // passed over.
  EXPECT_EQ(CSaveFile::RemoveStaleTemporaries(os::EnginePathOf(saveFolder.string())), 2);
  EXPECT_EQ(FolderEntries(),
            (std::vector<std::string>{"notes.2024.tmp", "slot.dat", "sub", "sub/deep.dat"}));
}

TEST_F(SaveData, SystemDataIsWrittenWhenItChanged) {
  // Clears both change marks that booting may have left, so the writes that follow depend on this
  // test's own changes.
  T().variables->TakeGlobalDirty();
  T().variables->TakeSystemDirty();
  // With true, saveg.dat is written even though nothing changed, while system.dat still waits for
  // a change.
  ASSERT_FALSE(T().saveData->SaveSystemData(true));
  EXPECT_TRUE(std::filesystem::exists(saveFolder / "saveg.dat"));
  EXPECT_FALSE(std::filesystem::exists(saveFolder / "system.dat"));
  std::filesystem::remove(saveFolder / "saveg.dat");
  // With false and no change neither file is written, which is why saveg.dat was deleted first:
  // its absence afterwards is the proof.
  T().saveData->SaveSystemData(false);
  EXPECT_FALSE(std::filesystem::exists(saveFolder / "saveg.dat"));
  T().variables->SetString("g.done", "yes");
  T().variables->SetString("s.text", "fast");
  // The read blocks are kept per script file as a set of numbers and must come back from one of
  // the two system files, next to the variables.
  T().readBlocks["main.iet"] = {0, 4};
  T().saveData->SaveSystemData(false);
  // The values are removed from memory before loading, so what is compared below can only have
  // come from the files.
  T().variables->Erase("g.done");
  T().variables->Erase("s.text");
  T().readBlocks.clear();
  EXPECT_EQ(T().saveData->Load("saveg.dat"), 0);
  EXPECT_EQ(T().saveData->Load("system.dat"), 0);
  EXPECT_EQ(Var("g.done"), "yes");
  EXPECT_EQ(Var("s.text"), "fast");
  EXPECT_EQ(T().readBlocks["main.iet"], (std::unordered_set<int>{0, 4}));
}

TEST_F(SaveData, AFailingHookIsLoggedOnceAndSwitchedOff) {
  T().onSaveHook = "noSuchFunction";
  TakeLog();
  // The results are not checked here; what matters is that a missing Lua function does not stop
  // the save itself, which b.dat shows at the end.
  T().saveData->Save("a.dat", false);
  T().saveData->Save("b.dat", false);
  const std::string log = TakeLog();
  EXPECT_NE(log.find("[Lua] onSave noSuchFunction: "), std::string::npos);
  // Searches on from just behind the first hit, so a second report from the save of b.dat would be
  // found. The check above guarantees that there is a first one.
  EXPECT_EQ(log.find("onSave", log.find("onSave") + 1), std::string::npos);
  EXPECT_TRUE(T().onSaveHook.empty());
  EXPECT_TRUE(std::filesystem::exists(saveFolder / "b.dat"));
}

// The flag of StoreTag and StoreTagRecord allows a new record when none matches; a match is
// updated in either case. For the removing calls the flag chooses between one record and all that
// match. The list goes from oldest to newest, and a search without keys takes the newest.
TEST_F(SaveData, TagRecordsAreUpdatedAndRemovedNewestFirst) {
  CSaveData& data = *T().saveData;
  CScriptBlock lyc("lyc", "id", "a");
  CScriptBlock first("lyprop", "id", "a");
  first.attributes["x"] = "1";
  CScriptBlock second = first;
  second.attributes["x"] = "2";
  data.layerRecords["a"] = {lyc, first, second};

  CScriptBlock change("lyprop", "id", "a");
  change.attributes["y"] = "5";
  // Both lyprop records fit, and the newer one at index 2 receives y. Its x stays "2", so storing
  // merges attributes and does not replace the record.
  data.StoreTag(change, false);
  EXPECT_EQ(data.layerRecords["a"][1].attributes.count("y"), 0u);
  EXPECT_EQ(data.layerRecords["a"][2].attributes.at("y"), "5");
  EXPECT_EQ(data.layerRecords["a"][2].attributes.at("x"), "2");

  CScriptBlock tween("lytween", "id", "a");
  // There is no lytween yet, so with false nothing is added and the size stays 3; the same call
  // with true appends it as the fourth.
  data.StoreTag(tween, false);
  EXPECT_EQ(data.layerRecords["a"].size(), 3u);
  data.StoreTag(tween, true);
  EXPECT_EQ(data.layerRecords["a"].size(), 4u);
  data.StoreTag(CScriptBlock("lyprop", "x", "9"), true);  // no id: nothing
  EXPECT_EQ(data.layerRecords.size(), 1u);

  // Matching by key picks the older record when only it agrees.
  CScriptBlock keyed("lyprop", "id", "a");
  keyed.attributes["x"] = "1";
  keyed.attributes["z"] = "k";
  // The newest lyprop has x "2" and does not agree, so the search goes back to index 1, where x is
  // "1", and adds z there. Nothing is appended although the flag would allow it.
  data.StoreTagRecord(keyed, {"x"}, true);
  EXPECT_EQ(data.layerRecords["a"][1].attributes.at("z"), "k");

  // Removes the record with x "2", leaving lyc, the older lyprop and lytween.
  data.RemoveTagRecord("a", "lyprop", {{"x", "2"}}, false);
  ASSERT_EQ(data.layerRecords["a"].size(), 3u);
  // Puts a second lyprop back so that the next call has two to remove: four records become two,
  // and the others keep their order.
  data.layerRecords["a"].push_back(first);
  data.RemoveTag("a", "lyprop", true);
  ASSERT_EQ(data.layerRecords["a"].size(), 2u);
  EXPECT_EQ(data.layerRecords["a"][0].name, "lyc");
  EXPECT_EQ(data.layerRecords["a"][1].name, "lytween");
}

// Two interpreters in turn stand for two runs of the game.
// Reads back the nested record of one tween description, tag by tag.
struct TweenRecordProbe : ISerializable {
  std::map<uint32_t, uint32_t> words;
  std::map<uint32_t, bool> bytes;
  // Writes just the tags present in the maps, so a partly filled probe produces a record that
  // lacks the other fields.
  void Write(CSerializer& archive) override {
    for (auto& [tag, value] : words) archive.WriteUInt32(value, tag);
    for (auto& [tag, value] : bytes) archive.WriteByte(value, tag);
  }
  // Asks for all nine tags whatever the record holds. The map creates each entry as zero before
  // the read.
  void Read(CSerializer& archive) override {
    for (uint32_t tag : {2u, 3u, 4u, 5u, 6u, 7u}) archive.ReadUInt32(words[tag], tag);
    for (uint32_t tag : {1u, 8u, 9u}) {
      bool value = false;
      archive.ReadByte(value, tag);
      bytes[tag] = value;
    }
  }
};

TEST_F(SaveData, ATweenDescriptionIsANestedRecordOfNineTaggedFields) {
  TweenInfo info;
  info.param = 2;
  info.entire = true;
  info.ease = 7;
  info.diff = -255;
  info.time = 200;
  info.delay = 30;
  info.randomdelay = true;
  info.yoyo = 3;
  info.out = true;
  CSerializer writer;
  // Written as an extension object and read below as a plain object under the same tag, so the two
  // forms must share one layout.
  writer.WriteExtensionObject(info, 1);
  CSerializer reader;
  reader.Attach(writer.GetData()->data, writer.GetData()->size);
  TweenRecordProbe probe;
  reader.ReadObject(probe, 1);
  // The distinct values show which tag belongs to which field: yoyo 3 is under tag 2, ease 7 under
  // 4, param 2 under 5, delay 30 under 6 and time 200 under 7. The negative diff is stored as its
  // unsigned 32-bit pattern, 4294967041.
  EXPECT_EQ(probe.words, (std::map<uint32_t, uint32_t>{
                             {2, 3}, {3, uint32_t(-255)}, {4, 7}, {5, 2}, {6, 30}, {7, 200}}));
  EXPECT_EQ(probe.bytes, (std::map<uint32_t, bool>{{1, true}, {8, true}, {9, true}}));

  // Elements whose records lack fields read back with those fields at their defaults.
  CSerializer partial;
  TweenRecordProbe timeOnly, alphaOut;
  timeOnly.words[7] = 500;
  alphaOut.words[5] = 2;
  alphaOut.bytes[1] = true;
  std::deque<TweenRecordProbe> records = {timeOnly, alphaOut};
  // Despite its name this call takes a deque of probes; its element layout has to match what
  // ReadTweenInfoVector expects.
  partial.WriteScriptBlockDeque(records, 4);
  CSerializer partialReader;
  partialReader.Attach(partial.GetData()->data, partial.GetData()->size);
  std::vector<TweenInfo> list;
  partialReader.ReadTweenInfoVector(list, 4);
  TweenInfo first, second;
  first.time = 500;
  second.param = 2;
  second.out = true;
  EXPECT_EQ(FieldsOf(list), FieldsOf({first, second}));
}

class SaveAndLoad : public TalivenTest {
 protected:
  // The old interpreter is destroyed before the new one boots, so nothing held in its memory can
  // pass for loaded state. A failed ASSERT leaves this helper but not the test that called it.
  void Restart() {
    taliven.reset();
    ASSERT_FALSE(Boot());
  }
};

TEST_F(SaveAndLoad, AGameSavedInOneRunContinuesInTheNext) {
  // The save happens inside the subroutine, after the settings and variables are in place. That
  // makes the file carry a call stack of one entry and a position in the middle of a line.
  files["main.iet"] =
      "[rclick allow=1 file=menu.iet][autosave allow=2][skip unread=1][automode syncse=a,b allow=1]"
      "[var name=score data=42][var name=g.seen data=1]\n"
      "[call label=sub]\n"
      "[var name=after data=yes]\n[stop]\n"
      "*sub\n[var name=inner data=1][save file=slot1.dat][var name=resumed data=x][stop]\n[return]\n";
  ASSERT_FALSE(Boot());
  Frame(1000);
  ASSERT_EQ(Status(), CTaliven::STATUS_STOP);
  ASSERT_TRUE(std::filesystem::exists(saveFolder / "slot1.dat"));

  files["load.iet"] = "[load file=slot1.dat][var name=never data=1]";
  settings.SetString("ini.Boot", "load.iet");
  Restart();
  // Still at its default before the first frame, so the value checked after the load comes from
  // the file.
  EXPECT_FALSE(T().rclickAllowed);
  Frame(1000);
  EXPECT_EQ(Var("score"), "42");
  EXPECT_EQ(Var("g.seen"), "1");
  // The loaded game goes on with the tag right behind [save]. The rest of load.iet is given up,
  // which is why "never" stays empty.
  EXPECT_EQ(Var("resumed"), "x");
  EXPECT_EQ(Var("never"), "");
  EXPECT_EQ(T().caret.file, "main.iet");
  EXPECT_EQ(T().callStack.size(), 1u);
  EXPECT_TRUE(T().rclickAllowed);
  EXPECT_EQ(T().rclickFile, "menu.iet");
  EXPECT_EQ(T().autosaveMode, 2);
  EXPECT_TRUE(T().skipUnread);
  EXPECT_TRUE(T().autoModeAllowed);
  EXPECT_EQ(T().syncSe, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
}

TEST_F(SaveAndLoad, TheBacklogComesBackOnlyWhenSaved) {
  files["main.iet"] = "[stop]";
  ASSERT_FALSE(Boot());
  T().backLog->AddPage({}, {CScriptBlock("print", "data", "hello")}, true, "");
  T().saveData->Save("with.dat", true);
  // The second argument of Save decides whether the backlog goes into the file.
  T().saveData->Save("without.dat", false);
  ASSERT_EQ(T().saveData->Load("with.dat"), 0);
  ASSERT_EQ(T().backLog->GetPages().size(), 1u);
  EXPECT_EQ(T().backLog->GetPages()[0][0].attributes.at("data"), "hello");
  // The page from the first load is still there at this point, so an empty backlog afterwards
  // means that loading replaces it even when the file holds none.
  ASSERT_EQ(T().saveData->Load("without.dat"), 0);
  EXPECT_TRUE(T().backLog->GetPages().empty());
}

TEST_F(SaveAndLoad, TextEffectListsComeBackPerLayerAndWithTheBacklog) {
  // The show list is set between chgmsg tags and so belongs to layer "side"; the lists around it
  // belong to the unnamed layer. The backlog has four lists, for down and up, in and out.
  files["main.iet"] =
      "[scetween type=in mode=add param=alpha diff=-255 delay=30 time=200 ease=easein_cubic randomdelay=1]"
      "[scetween type=out mode=add param=entiretop diff=10 time=100]"
      "[chgmsg id=side][scetween type=show mode=add param=xscale diff=50 time=300][/chgmsg]"
      "[scetween type=hide mode=add param=left diff=-20]"
      "[scetween type=backlog_down_in mode=add param=alpha diff=-255 time=150]"
      "[scetween type=backlog_down_out mode=add param=alpha diff=-255 time=50]"
      "[scetween type=backlog_up_in mode=add param=top diff=5]"
      "[scetween type=backlog_up_out mode=add param=rotate diff=90]"
      "[stop]";
  ASSERT_FALSE(Boot());
  Frame(1000);
  ASSERT_EQ(Status(), CTaliven::STATUS_STOP);
  ASSERT_EQ(T().sceShowTweens["side"].size(), 1u);
  EXPECT_FALSE(T().backLog->GetTweenList(false, false)[0].out);
  EXPECT_TRUE(T().backLog->GetTweenList(false, true)[0].out);
  EXPECT_FALSE(T().backLog->GetTweenList(true, false)[0].out);
  // These are copies, not references, because Restart destroys the interpreter they come from.
  const auto in = T().sceInTweens, out = T().sceOutTweens, show = T().sceShowTweens, hide = T().sceHideTweens;
  std::vector<std::vector<TweenInfo>> backlog;
  // Collects the lists in the order down in, down out, up in, up out; the loop after the load
  // counts through them in the same order.
  for (bool up : {false, true})
    for (bool isOut : {false, true}) backlog.push_back(T().backLog->GetTweenList(up, isOut));
  T().saveData->Save("with.dat", true);
  T().saveData->Save("without.dat", false);

  files["load.iet"] = "[load file=with.dat]";
  settings.SetString("ini.Boot", "load.iet");
  Restart();
  EXPECT_TRUE(T().sceInTweens.empty());
  Frame(1000);
  for (const auto& [saved, loaded] : {std::pair(&in, &T().sceInTweens), std::pair(&out, &T().sceOutTweens),
                                      std::pair(&show, &T().sceShowTweens), std::pair(&hide, &T().sceHideTweens)}) {
    // Equal sizes rule out extra layers in the loaded map, which the loop over the saved ones
    // would not notice.
    ASSERT_EQ(loaded->size(), saved->size());
    for (const auto& [layer, list] : *saved) EXPECT_EQ(FieldsOf(loaded->at(layer)), FieldsOf(list)) << layer;
  }
  int i = 0;
  for (bool up : {false, true})
    for (bool isOut : {false, true}) EXPECT_EQ(FieldsOf(T().backLog->GetTweenList(up, isOut)), FieldsOf(backlog[i++]));

  // Without the backlog its lists start empty; the message layers' lists still come back.
  ASSERT_EQ(T().saveData->Load("without.dat"), 0);
  EXPECT_TRUE(T().backLog->GetTweenList(false, false).empty());
  EXPECT_EQ(FieldsOf(T().sceInTweens[""]), FieldsOf(in.at("")));
}

TEST_F(SaveAndLoad, AGameSavedInATimedWaitRunsOn) {
  // The wait would last until about 101000, but the loaded game is expected to be past it at frame
  // 2000: the remaining time is not waited out again.
  files["main.iet"] = "[wait time=100000][var name=out data=done][stop]";
  ASSERT_FALSE(Boot());
  Frame(1000);
  ASSERT_EQ(Status(), CTaliven::STATUS_WAIT);
  T().saveData->Save("wait.dat", false);
  // A wait whose end is held by a sound no longer playing is saved the same way.
  T().caret.waitUntil = 0;
  T().caret.waitSound = true;
  T().saveData->Save("sound.dat", false);
  for (const char* name : {"wait.dat", "sound.dat"}) {
    // Each file gets a fresh interpreter that has run no frame, so "out" cannot be left over from
    // the previous round.
    Restart();
    ASSERT_EQ(T().saveData->Load(name), 0);
    Frame(2000);
    EXPECT_EQ(Var("out"), "done") << name;
  }
}

TEST_F(SaveAndLoad, OnlyRecordingTagsAreReplayed) {
  files["main.iet"] = "[stop]";
  ASSERT_FALSE(Boot());
  CScriptBlock forged("var", "name", "hacked");
  forged.attributes["data"] = "1";
  // The records are filled by hand with tags that normal play would not record there. The genuine
  // lyc and print tags stand beside them, while the sound map holds a single block per id.
  T().saveData->layerRecords["a"] = {CScriptBlock("lyc", "id", "a"), forged};
  T().saveData->messageRecords["m"] = {CScriptBlock("print", "data", "x"), CScriptBlock("exit")};
  T().saveData->soundRecords["s"] = CScriptBlock("jump", "file", "elsewhere.iet");
  T().saveData->Save("forged.dat", false);
  TakeLog();
  ASSERT_EQ(T().saveData->Load("forged.dat"), 0);
  const std::string log = TakeLog();
  EXPECT_EQ(Var("hacked"), "");
  EXPECT_NE(Status(), CTaliven::STATUS_EXIT);
  // A replayed jump would have moved the caret to elsewhere.iet.
  EXPECT_EQ(T().caret.file, "main.iet");
  for (const char* name : {"[var]", "[exit]", "[jump]"})
    EXPECT_NE(log.find(std::string("recorded ") + name + " is not replayed"), std::string::npos) << name << log;
}

TEST_F(SaveAndLoad, DamagedSavesAreRefusedAndTheGameGoesOnUntouched) {
  files["main.iet"] = "[var name=where data=saved][call label=sub]\n[stop]\n*sub\n[save file=good.dat][stop]\n";
  ASSERT_FALSE(Boot());
  Frame(100);
  const std::string good = ReadBytes(saveFolder / "good.dat");
  ASSERT_GT(good.size(), 100u);
  // The running game: another script, another variable, a stop of its own.
  files["other.iet"] = "[var name=where data=running][stop]\n";
  // Jump moves the position only; the interpreter had stopped, so its status must be set back to
  // run before the frame executes the new script.
  ASSERT_FALSE(T().Jump("other.iet", ""));
  T().ChangeStatus(CTaliven::STATUS_RUN);
  Frame(200);
  ASSERT_EQ(Status(), CTaliven::STATUS_STOP);
  auto untouched = [&](const std::string& what) {
    EXPECT_EQ(T().caret.file, "other.iet") << what;
    // Two tags of other.iet have run, the var and the stop, so the position is 2; a restart or a
    // partial load would change it.
    EXPECT_EQ(T().caret.index, 2) << what;
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP) << what;
    EXPECT_EQ(Var("where"), "running") << what;
    EXPECT_NE(TakeLog().find("bad.dat: the save file is damaged and was not loaded\n"), std::string::npos) << what;
  };
  auto refused = [&](const std::string& bytes, const std::string& what) {
    std::ofstream(saveFolder / "bad.dat", std::ios::binary) << bytes;
    // Empties the log before each attempt, so an earlier refusal's message cannot satisfy the
    // check in "untouched".
    TakeLog();
    EXPECT_EQ(T().saveData->Load("bad.dat"), 1) << what;
    untouched(what);
  };
  // Cut anywhere after the header, a game save (and the two system files) never half loads.
  for (size_t cut = CSaveFile::kHeaderSize; cut < good.size(); ++cut) {
    refused(good.substr(0, cut), "cut at " + std::to_string(cut));
    // Ends at the first bad cut instead of repeating the same failure for every remaining length.
    if (HasFatalFailure() || HasFailure()) return;
  }
  // A count, an offset, a record length or a container count set huge.
  auto word = [&](size_t at) {
    // Reads four bytes, lowest first. The cast to uint8_t comes first because char may be signed,
    // and a byte such as 0xE8 would otherwise fill the upper bits with ones.
    return uint32_t(uint8_t(good[at])) | uint32_t(uint8_t(good[at + 1])) << 8 | uint32_t(uint8_t(good[at + 2])) << 16 |
           uint32_t(uint8_t(good[at + 3])) << 24;
  };
  // Finds a value's place in the file. Behind the header stands the entry count at 8, then one
  // pair of tag and offset for each entry: entry 0 at 12 and 16, entry 1 at 20 and 24. Offsets
  // count from the end of the header.
  auto valueOf = [&](uint32_t tag) {
    for (uint32_t i = 0; i < word(8); ++i)
      if (word(12 + 8 * i) == tag) return CSaveFile::kHeaderSize + word(16 + 8 * i);
    ADD_FAILURE() << "no tag " << tag;
    return size_t(0);
  };
  const std::pair<const char*, size_t> words[] = {{"table count", 8}, {"first offset", 16}, {"caret length", valueOf(3)},
                                                  {"macro file count", valueOf(36)}, {"layer record count", valueOf(26)}};
  for (const auto& [what, at] : words) {
    std::string flipped = good;
    // Sets the highest byte, which makes the number at least 0x7F000000, over two billion, yet
    // still positive when read as signed.
    flipped[at + 3] = char(0x7F);
    refused(flipped, what);
  }
  // The caret's entry in the table renamed: the file holds no script position, and loading it
  // would start the game over from its boot script (which may load the same file again).
  for (uint32_t i = 0; i < word(8); ++i) {
    if (word(12 + 8 * i) != 3) continue;
    std::string renamed = good;
    // Changes tag 3 into 0x7F000003, so the table stays well formed but no longer has an entry for
    // the caret.
    renamed[12 + 8 * i + 3] = char(0x7F);
    refused(renamed, "caret entry renamed");
  }
  // A caret status the interpreter does not have would hold the loaded game still for good.
  {
    // The caret is a nested record with a table of its own, built like the outer one, whose
    // offsets count from this point.
    const size_t caret = valueOf(3) + 4;  // past the record's length
    for (uint32_t i = 0; i < word(caret); ++i) {
      const uint32_t tag = word(caret + 4 + 8 * i);
      if (tag != 1 && tag != 2) continue;
      std::string strange = good;
      // Overwrites the second byte of the stored value, so the status becomes 0xFF00 or more.
      strange[caret + word(caret + 8 + 8 * i) + 1] = char(0xFF);
      refused(strange, "caret status " + std::to_string(tag) + " out of range");
    }
  }
  for (const char* name : {"saveg.dat", "system.dat"}) {
    const std::string system = ReadBytes(saveFolder / name);
    // A file that does not exist reads as empty and fails here, before the cut below could run on
    // an empty string.
    ASSERT_GT(system.size(), CSaveFile::kHeaderSize + 4) << name;
    refused(system.substr(0, system.size() - 1), std::string("cut ") + name);
  }
  // Intact, it loads.
  ASSERT_EQ(T().saveData->Load("good.dat"), 0);
  // The running game had set this to "running", so the value shows that the load did replace the
  // state.
  EXPECT_EQ(Var("where"), "saved");
  EXPECT_EQ(T().callStack.size(), 1u);
}

TEST_F(SaveAndLoad, ACutSaveLoadedAtBootDoesNotRestartTheGame) {
  files["main.iet"] = "[save file=cut.dat][stop]\n";
  ASSERT_FALSE(Boot());
  Frame(100);
  const std::string bytes = ReadBytes(saveFolder / "cut.dat");
  // Overwrites the save with its first half, so the header is intact and the archive is not.
  std::ofstream(saveFolder / "cut.dat", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  // If a refused load started the boot script again, this script would meet the same load each
  // time and never reach the var tag.
  files["main.iet"] = "[load file=cut.dat][var name=out data=ran][stop]\n";
  Restart();
  Frame(100);
  EXPECT_EQ(Var("out"), "ran");
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
}

TEST_F(SaveAndLoad, LayerEventRemovalsReplayLikeTheirSettings) {
  files["main.iet"] = "[stop]";
  ASSERT_FALSE(Boot());
  // Both event tags are bound to the var handler here, so that a replay leaves a trace.
  for (const char* name : {"setonclick", "delonclick"}) T().tagHandlers[name] = T().FindTagHandler("var");
  CScriptBlock set("setonclick", "name", "order");
  set.attributes["data"] = "set";
  CScriptBlock removed("delonclick", "name", "after");
  // The value is taken from the variable "order", so "after" becomes "set" only if the setonclick
  // record was replayed first. One check covers both the replay and its order.
  removed.attributes["data"] = "$order";
  T().saveData->layerRecords["a"] = {CScriptBlock("lyc", "id", "a"), set, removed};
  T().saveData->Save("events.dat", false);
  TakeLog();
  ASSERT_EQ(T().saveData->Load("events.dat"), 0);
  const std::string log = TakeLog();
  EXPECT_EQ(log.find("is not replayed"), std::string::npos) << log;
  EXPECT_EQ(Var("after"), "set") << log;
}

TEST_F(SaveAndLoad, ClickWaitGlyphLayersComeBackHidden) {
  files["main.iet"] =
      "[lyc id=line width=4 height=4 color=FF0000][lyc id=page width=4 height=4 color=00FF00]"
      "[lyc id=other width=4 height=4 color=0000FF][flip][stop]";
  ASSERT_FALSE(Boot());
  Frame(100);
  T().glyphInfos[""].layer = "line";
  T().glyphInfos[""].rpLayer = "page";
  // Names a layer that does not exist; the load has to cope with it and still succeed.
  T().glyphInfos["side"].layer = "absent";
  T().saveData->Save("glyphs.dat", false);
  ASSERT_EQ(T().saveData->Load("glyphs.dat"), 0);
  // The two layers named in glyphInfos are hidden by the load, while "other", made the same way,
  // stays visible.
  for (const auto& [id, visible] : std::map<std::string, bool>{{"line", false}, {"page", false}, {"other", true}}) {
    std::shared_ptr<CTalivenLayer> layer;
    ASSERT_FALSE(T().stage->rootLayer->GetLayer(id, layer)) << id;
    EXPECT_EQ(layer->GetVisible(), visible) << id;
  }
}

TEST_F(SaveAndLoad, ALoadFromLuaRunsAfterTheLuaCall) {
  // The DONE check limits this to one load. The loaded game resumes behind [save] and reaches
  // calllua again, so without it the load would be requested over and over.
  files["main.iet"] =
      "[lua]function go(lua, p) if not DONE then DONE = true lua:tag({'load', file = 'slot.dat'})"
      " lua:tag({'var', name = 'late', data = 'set'}) end end[/lua]"
      "[var name=mark data=saved][save file=slot.dat][var name=mark data=later][calllua function=go][stop]";
  ASSERT_FALSE(Boot());
  Frame(1000);
  // The call returned before the load replaced the interpreter's state.
  Frame(1100);
  EXPECT_EQ(Var("mark"), "later");
  // The var tag queued behind the load leaves no trace in the loaded game.
  EXPECT_EQ(Var("late"), "");
}

}  // namespace
}  // namespace taliven::testing
