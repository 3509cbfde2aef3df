#pragma once

// Operating-system services the engine asks of the platform, in the engine's own terms.
//
// - Paths cross this boundary in the engine's form: backslash separators, bytes in the game's
//   character set (SetNameCharset; Shift_JIS at start). An absolute native path "/home/a" is
//   "\home\a" in that form. NativePathOf and EnginePathOf convert, and are the only conversion:
//   every function below that takes or returns a path goes through them, so a name reads, writes,
//   lists and tests the same file.
// - A folder of the system whose name the game's charset cannot hold (Korean in a Shift_JIS game)
//   keeps the system's bytes in the engine form; names joined below it are the game's. Such a
//   folder is remembered, so its bytes are never converted again.
// - Every call is made from the start-up thread, except the clock, which any thread may read.
// - Failures follow the engine's convention: functions returning bool answer true on failure.
// - Tests drive the clock through SetTickOffset (to cross the 2^32 wrap) or SetManualClock (time
//   moves only when the test or a sleep moves it), and the URL opener through SetUrlOpener.

#include <cstddef>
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

// The character set of the engine's names: the game's (ini.Charset).
enum class NameCharset { ShiftJis, Utf8 };
void SetNameCharset(NameCharset charset);
NameCharset GetNameCharset();

// The OS path (UTF-8, "/" separators) of an engine path: the system's own bytes at its start (see
// SystemBytesLength) as they are, the rest converted from the game's charset. "" when the rest does
// not convert: such a name names no file, and every call given "" fails.
std::string NativePathOf(const std::string& enginePath);
// True when NativePathOf can convert the name (an empty name counts as convertible).
bool IsConvertibleName(const std::string& enginePath);
// The engine path of an OS path: "/" becomes a backslash and the text the game's charset. A path
// that charset cannot hold (or not both ways) keeps the system's bytes; an absolute one is
// remembered as a folder of the system.
std::string EnginePathOf(const std::string& nativePath);
// How many bytes at the start of an engine path are the system's own: the longest run of whole
// components it shares with a remembered folder of the system. 0 for every other path. Walk these
// bytes as the system does (a separator byte is a separator), never by the game's lead-byte rule.
size_t SystemBytesLength(const std::string& enginePath);
// The path as text of the game's charset, to be shown: the system's bytes at its start converted
// character by character, "?" standing for each one the charset lacks.
std::string ShownPathOf(const std::string& enginePath);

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
// Deletes a file; true on failure (also when it does not exist).
bool RemoveFile(const std::string& path);
// Renames a file, replacing the target in one step; true on failure.
bool RenameFile(const std::string& from, const std::string& to);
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
