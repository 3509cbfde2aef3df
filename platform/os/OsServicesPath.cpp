/*
 * Answers path and file requests on Linux for an engine whose texts are CP932 while the system's
 * are UTF-8. Paths from callers go through NativePathOf before the system call, and paths found go
 * back through EnginePathOf. The bool functions here answer true on failure, and the folder
 * lookups answer an empty string. Special folders are resolved in layers: an id picks an XDG
 * variable or a user-dirs.dirs key, and both fall back to the home folder.
 */
#include "platform/os/OsServices.h"

#include "platform/os/FileSystem.h"
#include "platform/os/TextCodes.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace taliven::os {

namespace {

// A byte that does not convert is copied unchanged and the walk goes on.
std::string Convert(const std::string& text, const char* to, const char* from)
{
    std::string out;
    ConvertCodes(text, to, from, out, true);
    return out;
}

std::string HomeFolder()
{
    // An empty or relative HOME is passed over, since every path built on it would depend on the
    // current folder.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return home;
    }
    // The entry lives in storage owned by the C library, so its folder is copied into the returned
    // string at once.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return "";
}

// An XDG base directory: the variable when it holds an absolute path, else home + fallback.
std::string BaseFolder(const char* variable, const char* fallback)
{
    if (const char* value = std::getenv(variable); value && value[0] == '/') {
        return value;
    }
    const std::string home = HomeFolder();
    return home.empty() ? "" : home + fallback;
}

// A user directory from user-dirs.dirs (lines like XDG_MUSIC_DIR="$HOME/Music"), else home + fallback.
std::string UserFolder(const std::string& key, const char* fallback)
{
    const std::string home = HomeFolder();
    std::ifstream dirs(BaseFolder("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = key + "=\"";
    while (std::getline(dirs, line)) {
        // The prefix itself ends in a quote, so the size test must come out strictly larger;
        // otherwise a line holding only the prefix would pass for a closed value and the length
        // below would wrap around.
        if (line.size() <= prefix.size() || line.compare(0, prefix.size(), prefix) != 0 || line.back() != '"') {
            continue;
        }
        // For XDG_MUSIC_DIR="$HOME/Music" the line has 27 characters and the prefix 15, so 27 - 15
        // - 1 = 11 characters remain: $HOME/Music.
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0) {
            value = home + value.substr(5);
        }
        // A value that is not absolute does not end the search; a later line with the same key may
        // still answer.
        if (!value.empty() && value[0] == '/') {
            return value;
        }
    }
    return home.empty() ? "" : home + fallback;
}

// Ids for one user's folder and for the shared one give the same place: 0x0005 and 0x002e both end
// in the documents folder. An id not listed gives an empty string.
std::string NativeSpecialFolder(int csidl)
{
    switch (csidl) {
    case 0x0000: // desktop
    case 0x0010: // desktop directory
    case 0x0019: // all users' desktop directory
        return UserFolder("XDG_DESKTOP_DIR", "/Desktop");
    case 0x0002: // programs menu
    case 0x0017: // all users' programs menu
        return BaseFolder("XDG_DATA_HOME", "/.local/share") + "/applications";
    case 0x0005: // documents
    case 0x002e: // all users' documents
        return UserFolder("XDG_DOCUMENTS_DIR", "/Documents");
    case 0x000d: // music
    case 0x0035:
        return UserFolder("XDG_MUSIC_DIR", "/Music");
    case 0x000e: // videos
    case 0x0037:
        return UserFolder("XDG_VIDEOS_DIR", "/Videos");
    case 0x0027: // pictures
    case 0x0036:
        return UserFolder("XDG_PICTURES_DIR", "/Pictures");
    case 0x0015: // templates
    case 0x002d:
        return UserFolder("XDG_TEMPLATES_DIR", "/Templates");
    case 0x0014: // fonts
        return BaseFolder("XDG_DATA_HOME", "/.local/share") + "/fonts";
    case 0x001a: // application data
    case 0x001c: // local application data
    case 0x0023: // all users' application data: no shared writable place here, so the user's
        return BaseFolder("XDG_DATA_HOME", "/.local/share");
    case 0x0020: // internet cache
        return BaseFolder("XDG_CACHE_HOME", "/.cache");
    case 0x0028: // profile
        return HomeFolder();
    default:
        return "";
    }
}

} // namespace

// A character without a CP932 code fails at its first byte and then at each continuation byte, so
// it comes through as its UTF-8 bytes.
std::string EngineTextOf(const std::string& utf8Text)
{
    return Convert(utf8Text, "CP932", "UTF-8");
}

std::string GetExecutablePath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        // readlink adds no terminating zero and cuts a long target without an error. A completely
        // filled buffer may therefore hold a cut path, and the call is repeated with twice the
        // room.
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return "";
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return EnginePathOf(std::string(buffer.data(), static_cast<size_t>(length)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string GetCurrentFolder()
{
    std::vector<char> buffer(PATH_MAX);
    while (!getcwd(buffer.data(), buffer.size())) {
        // ERANGE means only that the buffer is too small; other errors, such as a current folder
        // that has been removed, would not go away with a larger one.
        if (errno != ERANGE) {
            return "";
        }
        buffer.resize(buffer.size() * 2);
    }
    return EnginePathOf(buffer.data());
}

bool SetCurrentFolder(const std::string& path)
{
    return chdir(NativePathOf(path).c_str()) != 0;
}

std::string GetSpecialFolder(int csidl)
{
    const std::string folder = NativeSpecialFolder(csidl);
    // The home folder of a password entry is not checked where it is read, so a relative result is
    // turned away here.
    if (folder.empty() || folder[0] != '/') {
        return "";
    }
    return EnginePathOf(folder);
}

// Existing folders are accepted, so the call can be repeated. For "/a//b/" it makes "/a" and
// "/a//b" and skips "/a/" and the whole path, which end in a slash.
bool MakeFolders(const std::string& path)
{
    const std::string native = NativePathOf(path);
    if (native.empty()) {
        return true;
    }
    // Walk the prefixes ending before each "/", then the whole path.
    for (size_t end = native.find('/', 1); ; end = native.find('/', end + 1)) {
        const std::string part = native.substr(0, end);
        if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    // EEXIST is also reported when a plain file has the name, so the last word is whether the
    // whole path is now a folder.
    return stat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

std::FILE* OpenFileForWriting(const std::string& path)
{
    const std::string native = NativePathOf(path);
    struct stat info {};
    // A name that does not exist yet passes, while a folder, device or pipe is refused; opening a
    // pipe for writing could block until a reader appears. An existing regular file is emptied by
    // "wb".
    if (native.empty() || (stat(native.c_str(), &info) == 0 && !S_ISREG(info.st_mode))) {
        return nullptr;
    }
    return std::fopen(native.c_str(), "wb");
}

bool RemoveFile(const std::string& path)
{
    const std::string native = NativePathOf(path);
    return native.empty() || std::remove(native.c_str()) != 0;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    const std::string nativeFrom = NativePathOf(from);
    const std::string nativeTo = NativePathOf(to);
    // rename replaces an existing target in one step, but fails when the two paths lie on
    // different file systems.
    return nativeFrom.empty() || nativeTo.empty() || std::rename(nativeFrom.c_str(), nativeTo.c_str()) != 0;
}

bool SyncFile(std::FILE* stream)
{
    // fflush must come first: fsync writes out only what the kernel already has, not what still
    // sits in the stream's buffer.
    return std::fflush(stream) != 0 || fsync(fileno(stream)) != 0;
}

// Syncing a file does not store its directory entry, so a new or renamed file needs its folder
// synced as well. An empty path stands for the current folder.
bool SyncFolder(const std::string& path)
{
    const int fd = open(NativePathOf(path.empty() ? std::string(".") : path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return true;
    }
    const bool failed = fsync(fd) != 0;
    close(fd);
    return failed;
}

// Goes through subfolders too, and accept sees only the last part of each path. A walk that fails
// ends early, and the count covers what was removed until then.
int RemoveFilesWhere(const std::string& folder, const std::function<bool(const std::string& name)>& accept)
{
    namespace fs = std::filesystem;
    std::error_code error;
    int removed = 0;
    for (fs::recursive_directory_iterator it(NativePathOf(folder), fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        // is_regular_file follows links, so the second test is what leaves a link to a regular
        // file in place.
        if (it->is_regular_file(error) && !it->is_symlink(error) &&
            accept(EnginePathOf(it->path().filename().string())) && fs::remove(it->path(), error)) {
            ++removed;
        }
    }
    return removed;
}

bool GetFileModifiedSeconds(const std::string& path, int64_t& seconds)
{
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the type is checked on
    // the opened descriptor afterwards. On failure seconds is left as it was.
    int fd = open(NativePathOf(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Game files are named as on a system that ignores letter case.
        const std::string resolved = ResolveFileName(path);
        fd = resolved.empty() ? -1 : open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) {
        return true;
    }
    struct stat info {};
    const bool failed = fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
    close(fd);
    if (failed) {
        return true;
    }
    seconds = static_cast<int64_t>(info.st_mtime);
    return false;
}

} // namespace taliven::os
