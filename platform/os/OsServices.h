#pragma once

// Operating-system services the engine asks of the platform, in the engine's own terms.
//
// - Paths cross this boundary in the engine's form: backslash separators, bytes in the game's
//   character set (Shift_JIS by default). An absolute native path "/home/a" is "\home\a" in that form.
//   NativePathOf and EnginePathOf convert; every function below that takes or returns a path uses
//   the engine form.
// - Every call is made from the start-up thread, except the clock, which any thread may read.
// - Failures follow the engine's convention: functions returning bool answer true on failure.
// - Tests drive the clock through SetTickOffset (to cross the 2^32 wrap) or SetManualClock (time
//   moves only when the test or a sleep moves it), and the URL opener through SetUrlOpener.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace taliven::os {

// ---- Clock -------------------------------------------------------------------------------------

// Milliseconds of a monotonic clock plus the tick offset, wrapping at 2^32. Compare two readings
// only through their unsigned difference.
uint32_t GetTickCount();

// Added to every reading of the monotonic clock; 0 at start.
void SetTickOffset(uint32_t offset);

// While on, GetTickCount answers the manual time and SleepMilliseconds advances it instead of
// sleeping. Turning it on sets the manual time to `start`.
void SetManualClock(bool on, uint32_t start = 0);
// Moves the manual time forward; no effect while the manual clock is off.
void AdvanceManualClock(uint32_t milliseconds);

// Suspends the calling thread for at least the given time (whole milliseconds).
void SleepMilliseconds(uint32_t milliseconds);

struct LocalDateTime {
    int year = 0;   // four digits
    int month = 0;  // 1-12
    int day = 0;    // 1-31
    int hour = 0;   // 0-23
    int minute = 0;
    int second = 0;
};
// The local wall-clock time now.
LocalDateTime GetLocalDateTime();

// ---- Paths and folders -------------------------------------------------------------------------

// Backslashes become "/". A path that is well-formed UTF-8 (a UTF-8 game's) is kept; any other is
// read as Shift_JIS and converted to UTF-8 (bytes that do not convert stay as they are).
std::string NativePathOf(const std::string& enginePath);
// "/" becomes a backslash; UTF-8 becomes Shift_JIS (text that does not convert stays as it is).
std::string EnginePathOf(const std::string& nativePath);

// UTF-8 text as Shift_JIS (text that does not convert stays as it is).
std::string EngineTextOf(const std::string& utf8Text);

// The running executable's full path (/proc/self/exe); "" when it cannot be read.
std::string GetExecutablePath();
// The process's working folder; "" when it cannot be read.
std::string GetCurrentFolder();
// Changes the process's working folder.
bool SetCurrentFolder(const std::string& path);

// The folder standing for a shell special-folder id (a CSIDL number), after the XDG base and user
// directories; "" for an id this platform does not know. The folder need not exist yet.
std::string GetSpecialFolder(int csidl);

// Creates the folder and every missing parent (mode 0755 less the umask). False when the folder
// exists afterwards; true when a part cannot be made or a file is in the way.
bool MakeFolders(const std::string& path);

// Opens a regular file for binary writing, created or truncated; null on failure. Parents are not made.
std::FILE* OpenFileForWriting(const std::string& path);
// Writes the stream's data down to the disk (flush, then fsync); true on failure.
bool SyncFile(std::FILE* stream);
// Writes the folder's entries (files made or renamed in it) down to the disk; true on failure.
bool SyncFolder(const std::string& path);
// Deletes the regular files in the folder and the folders below it whose names (the last
// component, engine form) the predicate accepts; the count deleted. Links are not followed.
int RemoveFilesWhere(const std::string& folder, const std::function<bool(const std::string& name)>& accept);

// Last modification time of a regular file that can be opened for reading, in seconds since 1970.
// Like LoadLibrary, it finds the file when the name differs from it only in ASCII letter case.
bool GetFileModifiedSeconds(const std::string& path, int64_t& seconds);
// The local calendar fields of a time in seconds since 1970.
std::tm LocalCalendarOf(int64_t seconds);

// ---- Programs and libraries --------------------------------------------------------------------

// Starts the URL opener with the URL as its single argument (an argument vector; no shell is
// involved) and does not wait for it. True when the program cannot be started.
bool SpawnUrlOpener(const std::string& url);
// The program SpawnUrlOpener runs, looked up in PATH unless it holds a "/"; "xdg-open" at start.
void SetUrlOpener(const std::string& program);

// A loaded dynamic library; null when the file cannot be loaded.
using LibraryHandle = void*;
LibraryHandle LoadLibrary(const std::string& path);
// The address of an exported symbol, or null.
void* FindLibrarySymbol(LibraryHandle library, const std::string& name);
// Unloads a library from LoadLibrary; null is ignored.
void FreeLibrary(LibraryHandle library);

// ---- Installed fonts ---------------------------------------------------------------------------

struct FontFamily {
    std::string name;  // the family's primary name, in the engine's form (Shift_JIS where it converts)
    bool outline;      // TrueType or OpenType outlines
    bool fixedPitch;   // monospaced, character-cell or dual-width (CJK) spacing
    bool japanese;     // covers the Japanese language
};
// The installed font families (fontconfig), each once, sorted by name.
std::vector<FontFamily> ListFontFamilies();

// ---- Console -----------------------------------------------------------------------------------

// Writes UTF-8 text to the process's standard output unchanged and flushes it.
void WriteConsole(const std::string& utf8Text);
// Writes one line of UTF-8 text, a line end added, to the standard error stream: what the engine
// refuses outside any script (damaged packs), for whoever runs it.
void WriteDiagnostic(const std::string& utf8Line);

} // namespace taliven::os
