/*
 * Checks the functions that the var tag offers through its system attribute: text conversion,
 * signing, clock and screen queries, font lists and file queries. Each call names a result
 * variable, which the test reads back from the interpreter, and then the log is compared, since a
 * refusal shows up there. Results are often given an old value beforehand, so a function that
 * leaves the variable alone can be told from one that empties it. File tests work in two places,
 * the working folder as the game's and the fixture's save folder, and the save attribute chooses
 * between them.
 */
#include "tests/base/PackWriter.h"
#include "tests/script/TalivenFixture.h"

#include "base/CPackFile.h"

#include <zlib.h>

#include <chrono>
#include <ctime>

namespace taliven::testing {
namespace {

namespace fs = std::filesystem;

const char* const kNoCodes =
    "main.iet(3): [var system=\"convert_encoding\"] 変換元文字コード(from)または変換先文字コード(to)の指定がありません。";
const char* const kUnknownFrom =
    "main.iet(3): [var system=\"convert_encoding\"] 変換元文字コード(from)に未知の文字コードが指定されています。";
const char* const kUnknownTo =
    "main.iet(3): [var system=\"convert_encoding\"] 変換先文字コード(to)に未知の文字コードが指定されています。";
// Filled in with the function's name and the file name exactly as the script gave it.
const char* const kOutside =
    "main.iet(3): [var system=\"%s\" file=\"%s\"] ゲームフォルダーまたはセーブフォルダーの外にあるファイルは指定できません。";

// The conversion and environment functions of the var tag, on a booted interpreter whose save
// folder is the fixture's. Relative game-folder names are the working folder's, so the files made
// there carry a name unique to the test.
class VarFunctions : public TalivenTest {
 protected:
  void SetUp() override {
    TalivenTest::SetUp();
    files["main.iet"] = "[stop]\n";
    ASSERT_FALSE(Boot());
    Quiet(2);
    // The random number keeps runs that share the working folder from using each other's files.
    stem = "taliven-var-" + std::to_string(std::random_device()());
  }
  void TearDown() override {
    // Only files in the working folder are listed here, and they go before the base class takes
    // down the rest.
    for (const std::string& made : gameFiles) fs::remove(made);
    TalivenTest::TearDown();
  }
  void Var(std::map<std::string, std::string> attributes) { RunTag("var", std::move(attributes), 3); }
  std::string Get(const std::string& name) { return TalivenTest::Var(name); }
  // Get answers an empty string for a variable that was set empty; this tells whether it exists at
  // all.
  bool Exists(const std::string& name) { return T().variables->Find(name) != nullptr; }
  // A file of the game (working) folder; the answer is its name there.
  std::string GameFile(const std::string& suffix, const std::string& bytes) {
    const std::string name = stem + suffix;
    // The stream is a temporary, so the file is closed and complete before its name is returned.
    std::ofstream(name, std::ios::binary) << bytes;
    gameFiles.push_back(name);
    return name;
  }
  void SaveFile(const std::string& name, const std::string& bytes) {
    std::ofstream(saveFolder / name, std::ios::binary) << bytes;
  }

  std::string stem;
  std::vector<std::string> gameFiles;
};

// Four forms of the same two characters are converted into one another, twelve pairs in all. The
// literals are split before the Latin a because a is also a hex digit and would otherwise become
// part of the escape.
TEST_F(VarFunctions, ConvertEncodingRunsEveryPairOfCodes) {
  // The hiragana a and a Latin a in each code.
  const std::map<std::string, std::string> forms = {{"sjis", "\x82\xa0" "a"},
                                                    {"euc", "\xa4\xa2" "a"},
                                                    {"jis", "\x1b$B$\"\x1b(B" "a"},
                                                    {"utf8", "\xe3\x81\x82" "a"}};
  for (const auto& [from, source] : forms) {
    for (const auto& [to, expected] : forms) {
      // Equal codes are refused, which the next test covers.
      if (from == to) continue;
      Var({{"name", "c"}, {"system", "convert_encoding"}, {"source", source}, {"from", from}, {"to", to}});
      EXPECT_EQ(Get("c"), expected) << from << " to " << to;
    }
  }
  Var({{"name", "u"}, {"system", "to_utf8"}, {"source", forms.at("sjis")}});
  EXPECT_EQ(Get("u"), forms.at("utf8"));
  Var({{"name", "s"}, {"system", "to_sjis"}, {"source", forms.at("utf8")}});
  EXPECT_EQ(Get("s"), forms.at("sjis"));
  EXPECT_EQ(TakeLog(), "");
}

// Code names are matched by exact case. An attribute that is present but empty counts as unknown,
// not as missing, and a target equal to the source is reported as an unknown target.
TEST_F(VarFunctions, ConvertEncodingRefusesMissingUnknownAndEqualCodes) {
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  const Case cases[] = {{nullptr, "utf8", kNoCodes},    {"sjis", nullptr, kNoCodes},     {"SJIS", "utf8", kUnknownFrom},
                        {"", "utf8", kUnknownFrom},     {"sjis", "UTF8", kUnknownTo},    {"sjis", "sjis", kUnknownTo},
                        {"euc", "", kUnknownTo}};
  for (const Case& c : cases) {
    // A refused conversion must leave this value standing.
    Var({{"name", "c"}, {"data", "before"}});
    std::map<std::string, std::string> attributes{{"name", "c"}, {"system", "convert_encoding"}, {"source", "x"}};
    if (c.from) attributes["from"] = c.from;
    if (c.to) attributes["to"] = c.to;
    Var(attributes);
    EXPECT_EQ(Get("c"), "before") << (c.from ? c.from : "-") << " " << (c.to ? c.to : "-");
    EXPECT_EQ(TakeLog(), Message(c.message)) << (c.from ? c.from : "-") << " " << (c.to ? c.to : "-");
  }
}

TEST_F(VarFunctions, TextConversionsGiveTheirExactBytes) {
  struct Case {
    const char* function;
    std::string source;
    std::string result;
  };
  // Encoding writes a space as %20, yet decoding also takes a plus for one. Base64 pads to groups
  // of four, so two bytes end in one equals sign and one byte in two. Among the character
  // references, 1114112 is 0x110000, one past the last code point, and 0xD800 is a surrogate, so
  // both stay as text; 128512 is 0x1F600 and becomes four UTF-8 bytes. Shift_JIS bytes in front of
  // a reference pass through unchanged.
  const Case cases[] = {
      {"url_encode", "a b~", "a%20b~"},
      {"url_encode", "-._~AZaz09", "-._~AZaz09"},
      {"url_encode", "\x82\xa0/&=+", "%82%A0%2F%26%3D%2B"},
      {"url_decode", "a+b%41%7e", "a bA~"},
      {"base64_encode", "abc", "YWJj"},
      {"base64_encode", "ab", "YWI="},
      {"base64_encode", "a", "YQ=="},
      {"base64_encode", "", ""},
      {"character_reference_to_utf8", "&#65;", "A"},
      {"character_reference_to_utf8", "&#x3042;&#X3042;", "\xe3\x81\x82\xe3\x81\x82"},
      {"character_reference_to_utf8", "&amp; &lt;", "&amp; &lt;"},
      {"character_reference_to_utf8", "x&#65", "xA"},
      {"character_reference_to_utf8", "&#65;&#66;c", "ABc"},
      // Mended: digits that stop before a letter keep the letter, and references without digits
      // or naming no character stay as they are instead of becoming a 0 byte.
      {"character_reference_to_utf8", "&#65abc", "Aabc"},
      {"character_reference_to_utf8", "&#;&#", "&#;&#"},
      {"character_reference_to_utf8", "&#x;&#xg", "&#x;&#xg"},
      {"character_reference_to_utf8", "&#0;", "&#0;"},
      {"character_reference_to_utf8", "&#xD800;", "&#xD800;"},
      {"character_reference_to_utf8", "&#1114112;&#99999999999999;", "&#1114112;&#99999999999999;"},
      // Mended: beyond U+FFFF the whole code point, not its low 16 bits.
      {"character_reference_to_utf8", "&#x1F600;&#128512;", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80"},
      {"character_reference_to_utf8", "\x82\xa0&#x41;", "\x82\xa0" "A"},
  };
  for (const Case& c : cases) {
    Var({{"name", "r"}, {"system", c.function}, {"source", c.source}});
    EXPECT_EQ(Get("r"), c.result) << c.function << " " << c.source;
  }
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(VarFunctions, HmacSignsWithLongKeysAndSaysWhyAShortKeyGivesNothing) {
  struct Case {
    std::string key;
    std::string message;
    const char* signature;
  };
  // The first key has exactly 20 bytes, the shortest that is accepted. The second, at 80, is
  // longer than SHA-1's 64-byte block, so HMAC hashes it before use.
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "thcxhlUFcmTii8C2+zeMjvFGvgA="},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "qkrl4VJy0A6VcFY3zoo7Ve1AIRI="},
  };
  for (const Case& c : cases) {
    Var({{"name", "h"}, {"system", "hmac_sha1_base64"}, {"key", c.key}, {"message", c.message}});
    EXPECT_EQ(Get("h"), c.signature) << c.key.size();
  }
  EXPECT_EQ(TakeLog(), "");
  // This key has 19 bytes, one too few.
  Var({{"name", "h"}, {"system", "hmac_sha1_base64"}, {"key", "nineteen-byte-key!!"}, {"message", "secret text"}});
  EXPECT_TRUE(Exists("h"));
  EXPECT_EQ(Get("h"), "");
  const std::string log = TakeLog();
  EXPECT_EQ(log, Message("main.iet(3): [var system=\"hmac_sha1_base64\"] keyが20バイト未満のため、結果は空の文字列になります。"));
  // The log says why the result is empty, but must give away neither the key nor the message.
  EXPECT_EQ(log.find("nineteen"), std::string::npos);
  EXPECT_EQ(log.find("secret"), std::string::npos);
}

TEST_F(VarFunctions, ClockPlatformAndScreen) {
  // The clock is read before and after the tags, because a second may turn over in between. The
  // date must equal one of the two readings, and the Unix time must lie within its own pair.
  const os::LocalDateTime before = os::GetLocalDateTime();
  const int64_t earliest = std::time(nullptr);
  Var({{"name", "d"}, {"system", "date"}});
  Var({{"name", "u"}, {"system", "unixtime"}});
  const int64_t latest = std::time(nullptr);
  const os::LocalDateTime after = os::GetLocalDateTime();
  // The date function has no single result: it fills six members under the given name.
  const std::vector<int> read = {T().variables->GetInt("d.year"), T().variables->GetInt("d.month"),
                                 T().variables->GetInt("d.day"),  T().variables->GetInt("d.hour"),
                                 T().variables->GetInt("d.minute"), T().variables->GetInt("d.second")};
  auto fields = [](const os::LocalDateTime& t) {
    return std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second};
  };
  EXPECT_TRUE(read == fields(before) || read == fields(after));
  EXPECT_GE(T().variables->GetInt("u"), earliest);
  EXPECT_LE(T().variables->GetInt("u"), latest);

  Var({{"name", "o"}, {"system", "os"}});
  // The expected answer is a fixed word, not taken from the system the test runs on.
  EXPECT_EQ(Get("o"), "windows");

  // The virtual screen, not the 320 x 240 window.
  settings.SetInt("ini.Width", 800);
  settings.SetInt("ini.Height", 600);
  // The new size counts only after another boot.
  ASSERT_FALSE(Boot());
  Var({{"name", "w"}, {"system", "screen_width"}});
  Var({{"name", "h"}, {"system", "screen_height"}});
  EXPECT_EQ(Get("w"), "800");
  EXPECT_EQ(Get("h"), "600");
  Var({{"name", "f"}, {"system", "fullscreen"}});
  EXPECT_EQ(Get("f"), "0");
  window.ToggleFullScreen();
  Var({{"name", "f"}, {"system", "fullscreen"}});
  EXPECT_EQ(Get("f"), "1");
}

TEST_F(VarFunctions, FontListsLeaveOutVerticalFacesUnlessAskedForThemAlone) {
  // Makes f an array, lets get_font fill it, and reads the names back from f.0 up to f.size - 1.
  auto list = [this](std::map<std::string, std::string> switches) {
    switches["name"] = "f";
    switches["system"] = "get_font";
    Var({{"name", "f"}, {"system", "array"}});
    Var(switches);
    std::vector<std::string> names;
    for (int i = 0; i < T().variables->GetInt("f.size"); ++i) names.push_back(Get("f." + std::to_string(i)));
    return names;
  };
  const std::vector<std::string> all = list({});
  ASSERT_FALSE(all.empty()) << "the Japanese test fonts are installed";
  for (const std::string& face : all) EXPECT_NE(face[0], '@') << face;
  const std::vector<std::string> fixed = list({{"monospace", "1"}});
  for (const std::string& face : fixed) EXPECT_NE(std::find(all.begin(), all.end(), face), all.end()) << face;
  EXPECT_LT(fixed.size(), all.size()) << "proportional Japanese faces are left out";
  // A switch set to 0 acts as if it were absent.
  EXPECT_EQ(list({{"monospace", "0"}}), all);
  // Every face listed is Japanese, and each has its vertical-writing face, listed alone.
  const auto verticalOf = [](const std::vector<std::string>& faces) {
    std::vector<std::string> vertical;
    for (const std::string& face : faces) vertical.push_back("@" + face);
    return vertical;
  };
  // Whole lists are compared, so the vertical faces must also come in the same order as the plain
  // ones.
  EXPECT_EQ(list({{"vertical", "1"}}), verticalOf(all));
  EXPECT_EQ(list({{"vertical", "1"}, {"monospace", "1"}}), verticalOf(fixed));
}

TEST_F(VarFunctions, FileExistLooksInTheGameOrTheSaveFolderAndThePacks) {
  const std::string game = GameFile(".txt", "game");
  SaveFile(stem + "-save.txt", "save");
  const std::string saved = stem + "-save.txt";
  // A root pack holding one entry, found from either folder.
  const std::string savedRoot = CPackFile::rootPackName;
  const fs::path pack = saveFolder / "root.pfs";
  // The entry is stored with a backslash while the cases ask for it with a slash, so the lookup
  // has to treat the two alike.
  std::ofstream(pack, std::ios::binary) << packwriter::Pack('2', {{stem + "\\packed.txt", "packed"}});
  // This name is static and outlives the test, so the old one is kept and put back at the end. The
  // cache is cleared after each change, so that lookups do not answer from the pack opened before.
  CPackFile::rootPackName = os::EnginePathOf(pack.string());
  CPackFile::ClearCache();
  struct Case {
    std::string file;
    const char* save;
    const char* exists;
  };
  // The same name gives different answers in the two folders, so each file is asked for in both. A
  // save of 0 means the game folder, the packed entry is found either way, and an empty name
  // simply does not exist.
  const Case cases[] = {
      {game, nullptr, "1"},         {game, "1", "0"},        {saved, nullptr, "0"}, {saved, "1", "1"},
      {saved, "0", "0"},            {stem + "/packed.txt", nullptr, "1"},           {stem + "/packed.txt", "1", "1"},
      {stem + ".none", nullptr, "0"}, {stem + ".none", "1", "0"}, {"", nullptr, "0"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> attributes{{"name", "e"}, {"system", "file_exist"}, {"file", c.file}};
    if (c.save) attributes["save"] = c.save;
    Var(attributes);
    EXPECT_EQ(Get("e"), c.exists) << c.file << " save=" << (c.save ? c.save : "-");
  }
  CPackFile::rootPackName = savedRoot;
  CPackFile::ClearCache();
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(VarFunctions, FileNamesOutsideBothFoldersAreRefusedAndLogged) {
  // The file really exists, so the refusal of its absolute path below depends on the form of the
  // name and not on a failed lookup.
  SaveFile("inside.txt", "x");
  const std::string outside = os::EnginePathOf((saveFolder / "inside.txt").string());
  // An absolute path, a step up, a path that goes down one folder and up two, a drive letter and a
  // leading backslash: each is refused although save is set.
  for (const std::string& file : {outside, std::string("..\\inside.txt"), std::string("sub/../../x"),
                                  std::string("C:\\windows\\win.ini"), std::string("\\etc\\passwd")}) {
    for (const char* function : {"file_exist", "file_update_time", "file_crc"}) {
      Var({{"name", "r"}, {"data", "9"}});
      Var({{"name", "r"}, {"system", function}, {"file", file}, {"save", "1"}, {"noexist", "-"}});
      // Each function falls back to its own answer for a file that is not there: 0, an empty
      // string, or the noexist text.
      EXPECT_EQ(Get("r"), std::string(function) == "file_exist" ? "0" : std::string(function) == "file_crc" ? "" : "-")
          << function << " " << file;
      EXPECT_EQ(TakeLog(), Message(kOutside, function, file.c_str())) << function << " " << file;
    }
  }
}

TEST_F(VarFunctions, FileUpdateTimeFormatsTheSaveFilesTime) {
  SaveFile("slot.dat", "x");
  // In std::tm years count from 1900 and months from 0, so 2 is March. The -1 lets mktime work out
  // whether summer time applies.
  std::tm when{};
  when.tm_year = 2011 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 9;
  when.tm_min = 7;
  when.tm_sec = 2;
  when.tm_isdst = -1;
  const auto stamp = std::chrono::system_clock::from_time_t(std::mktime(&when));
  fs::last_write_time(saveFolder / "slot.dat", std::chrono::file_clock::from_sys(stamp));
  struct Case {
    const char* file;
    const char* format;
    const char* noexist;
    const char* text;
  };
  // Single letters print without a leading zero, giving 9:7:2, and yy keeps the last two digits of
  // the year. An empty format acts like a missing one, and a missing file without noexist gives an
  // empty string.
  const Case cases[] = {
      {"slot.dat", "yy-M-d h:m:s", nullptr, "11-3-5 9:7:2"},
      {"slot.dat", nullptr, nullptr, "2011/03/05 09:07:02"},
      {"slot.dat", "", nullptr, "2011/03/05 09:07:02"},
      {"slot.dat", "yyyy年MM月dd日", nullptr, "2011年03月05日"},
      {"none.dat", nullptr, "-", "-"},
      {"none.dat", "yy", nullptr, ""},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> attributes{{"name", "t"}, {"system", "file_update_time"}, {"file", c.file}};
    // Format and expected text both go through Localize, so the Japanese date marks have the same
    // encoding on either side.
    if (c.format) attributes["format"] = T().Localize(c.format);
    if (c.noexist) attributes["noexist"] = c.noexist;
    Var(attributes);
    EXPECT_EQ(Get("t"), T().Localize(c.text)) << c.file << " " << (c.format ? c.format : "-");
  }
}

TEST_F(VarFunctions, FileCrcIsTheZlibCrcOfTheWholeFile) {
  const std::string digits = GameFile(".digits", "123456789");
  const std::string empty = GameFile(".empty", "");
  // At 3145733 bytes the file is five bytes more than three mebibytes, so code that reads in
  // blocks also has to count a short last one.
  std::string big(3 * 1048576 + 5, '\0');
  // The second term grows by one every 4096 bytes, which makes neighbouring blocks differ.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  const std::string large = GameFile(".large", big);
  char expected[16];
  // Prints lower-case hex without leading zeros, the form the function uses; eight digits and the
  // final null fit well within the buffer.
  std::snprintf(expected, sizeof expected, "%lx",
                crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(big.data()), static_cast<uInt>(big.size())));
  SaveFile(stem + ".saved", "123456789");
  struct Case {
    std::string file;
    std::map<std::string, std::string> switches;
    std::string crc;
  };
  // The caps switch changes only the digits, so the prefix stays 0x. An empty file has the
  // checksum 0, while a file that cannot be found gives an empty string.
  const Case cases[] = {
      {digits, {}, "cbf43926"},
      {digits, {{"caps", "1"}}, "CBF43926"},
      {digits, {{"zerox", "1"}}, "0xcbf43926"},
      {digits, {{"zerox", "1"}, {"caps", "1"}}, "0xCBF43926"},
      {digits, {{"zerox", "0"}, {"caps", "0"}}, "cbf43926"},
      {empty, {}, "0"},
      {empty, {{"zerox", "1"}}, "0x0"},
      {large, {}, expected},
      {stem + ".none", {}, ""},
      {stem + ".saved", {}, ""},  // the game folder only
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> attributes = c.switches;
    attributes.insert({{"name", "c"}, {"system", "file_crc"}, {"file", c.file}});
    // An old value, so that an empty result has to come from the function.
    Var({{"name", "c"}, {"data", "before"}});
    Var(attributes);
    EXPECT_EQ(Get("c"), c.crc) << c.file;
  }
}

}  // namespace
}  // namespace taliven::testing
