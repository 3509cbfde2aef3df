#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace taliven {

// Thin helpers over operating-system services. Paths use backslashes ("/" is accepted too) and the
// game's character set. None reports a failure in words; each answers its failure value instead.

// False: this is never a system outside the NT family.
bool IsWin9x();

enum class OpenResult { Opened, Refused, NotStarted };
// Hands an http, https or mailto URL, or a regular file inside the game folder (named relative to
// it, or with the game folder in front), to the desktop's opener as its one argument, without a
// shell and without waiting; a file goes as its absolute path. Anything else is Refused;
// NotStarted when the opener cannot be started.
[[nodiscard]] OpenResult OpenUrl(const std::string& target);

// Loads the plug-in library `module` from inside the game folder, calls its exported C function
// `const char* function(const char*)` with the argument, copies the text and hands the pointer back
// to the library's "Delete". "" when the module is outside the game folder (absolute, or with a ".."
// part), cannot be loaded, lacks the function or "Delete", or the function returns null. The library
// is unloaded before returning.
std::string CallNativePlugin(const std::string& module, const std::string& function,
                             const std::string& argument);

// Font enumeration: the font type bit of outline fonts, the fixed pitch bit of the pitch field and
// the character sets a face is enumerated for.
constexpr int TRUETYPE_FONTTYPE = 4;
constexpr int FIXED_PITCH = 1;
constexpr int VARIABLE_PITCH = 2;
constexpr int ANSI_CHARSET = 0;
constexpr int SHIFTJIS_CHARSET = 128;

// What the font enumeration keeps; `faces` receives the names.
struct FontEnumFilter {
    std::vector<std::string>* faces;
    bool skipVerticalFaces; // leave out "@" faces (vertical writing)
    bool trueTypeOnly;
    bool fixedPitchOnly;
    bool shiftJisOnly;
};
void InitFontEnumFilter(FontEnumFilter& filter, std::vector<std::string>* faces, bool skipVerticalFaces,
                        bool trueTypeOnly, bool fixedPitchOnly, bool shiftJisOnly);

// Appends to `faces` the installed font families that pass the filters, each name once (a name
// already in the list is not added again); the list is not emptied first. A family that holds
// Japanese is followed by its vertical-writing face, "@" + its name.
void EnumerateFontFaces(std::vector<std::string>& faces, bool skipVerticalFaces, bool trueTypeOnly,
                        bool fixedPitchOnly, bool shiftJisOnly);
// One enumerated face (name, pitch bits, font type, character set): appended to the filter's list
// when it passes. Always 1, so that the enumeration goes on.
int FontEnumProc(const std::string& faceName, int pitch, int fontType, int characterSet, FontEnumFilter* filter);

// The special folder of a shell folder id (CSIDL number); "" for an id that is not known here.
std::string GetSpecialFolderPath(int id);

// The save folder from the settings: the game folder when savePath is empty; else base + "\" +
// savePath, base being the game folder for a negative id or an unknown special folder. The folder
// and its parents are made (no probe file); a failure is ignored and the name is returned anyway.
std::string SettleSaveFolder(const std::string& gameDataPath, const std::string& savePath, int savePathCsidl);

// The file's last-write time as local calendar time read as standard time (mktime), in seconds;
// 0 when it cannot be opened for reading. `out`, when given, receives the calendar fields before
// mktime normalises them (day of year 0, daylight flag 0).
int64_t GetFileModifiedTime(const std::string& path, std::tm* out = nullptr);

// Changes the process's working folder; a failure is ignored.
void SetCurrentDir(const std::string& path);

// Creates the folder and every missing parent. True when the folder does not exist afterwards.
bool CreateFolders(const std::string& path);

// Makes every missing parent folder, then creates or truncates the file for binary writing. With
// `out` the open stream is handed over (the caller closes it); without, it is closed at once.
// True when the file cannot be opened; `out` is then untouched.
bool CreateFileForWriting(const std::string& path, std::FILE** out = nullptr);

} // namespace taliven
