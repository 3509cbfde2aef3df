/*
 * Turns engine names into OS paths and opens the regular files they lead to. Both public look-ups
 * try the converted path as spelled, then fall back to a walk that matches one component at a time
 * against a listing of the folder resolved so far. Those listings live in a single process-wide
 * cache, which checks a folder's modification time on every request and which ClearFileNameCache
 * empties.
 */
#include "platform/os/FileSystem.h"

#include "platform/os/OsServices.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <unordered_map>
#include <vector>

namespace taliven::os {
namespace {

enum class EntryKind { Other, Folder, Regular };

struct FolderEntry {
    std::string name;
    EntryKind kind;
};

// One folder's entries, keyed by their ASCII-lower-cased names.
using FolderListing = std::unordered_map<std::string, std::vector<FolderEntry>>;

// Changes only the bytes A to Z, whatever the locale, so multi-byte UTF-8 characters pass through
// intact: "DATA" and "Data" both give "data", but accented capitals keep their case.
std::string FoldCase(const std::string& text)
{
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// stat follows links, so a link to a regular file counts as Regular. A path that cannot be
// examined is Other, a kind no look-up asks for.
EntryKind KindOf(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return EntryKind::Other;
    if (S_ISREG(st.st_mode))
        return EntryKind::Regular;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

// Listings are kept per folder and read again when the folder's modification time moves, which
// it does whenever an entry is added, removed or renamed.
class ListingCache {
public:
    // The reference points into the cache. It must not be used after Clear, or after another Get
    // for the same folder, which may refill or erase the listing.
    const FolderListing& Get(const std::string& folder)
    {
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            listings.erase(folder);
            return empty;
        }
        auto found = listings.find(folder);
        // Tested for equality, not for being newer, so a time set backwards also causes a new
        // read.
        if (found != listings.end() && found->second.modified.tv_sec == st.st_mtim.tv_sec &&
            found->second.modified.tv_nsec == st.st_mtim.tv_nsec)
            return found->second.entries;
        CachedFolder& cached = listings[folder];
        // This time was taken before the scan, so a change during the scan that moves it makes the
        // next Get read again.
        cached.modified = st.st_mtim;
        cached.entries.clear();
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return cached.entries;
        while (const dirent* entry = ::readdir(dir)) {
            std::string name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            // The type given by readdir saves a stat per entry; only links and entries of
            // unreported type need KindOf.
            EntryKind kind = EntryKind::Other;
            if (entry->d_type == DT_REG)
                kind = EntryKind::Regular;
            else if (entry->d_type == DT_DIR)
                kind = EntryKind::Folder;
            else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
                kind = KindOf(JoinPath(folder, name));
            // Names differing only in case share a key: "Save" and "SAVE" both land under "save",
            // each with its own spelling and kind.
            cached.entries[FoldCase(name)].push_back({name, kind});
        }
        ::closedir(dir);
        return cached.entries;
    }

    void Clear() { listings.clear(); }

    static std::string JoinPath(const std::string& folder, const std::string& name)
    {
        if (!folder.empty() && folder.back() == '/')
            return folder + name;
        return folder + "/" + name;
    }

private:
    struct CachedFolder {
        timespec modified{};
        FolderListing entries;
    };
    std::unordered_map<std::string, CachedFolder> listings;
    // Get returns a reference, so the empty answer needs an object that outlives the call.
    const FolderListing empty{};
};

ListingCache& Listings()
{
    static ListingCache cache;
    return cache;
}

std::string CurrentFolder()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return ".";
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

// Walks the components of a "/" path, matching each without regard to case. "" when some
// component has no match of the kind it needs (a folder, or a regular file for the last one).
std::string ResolveIgnoringCase(const std::string& path)
{
    std::vector<std::string> components;
    std::string component;
    for (char c : path) {
        if (c == '/') {
            components.push_back(component);
            component.clear();
        } else {
            component += c;
        }
    }
    // Added even when empty, so a path ending in "/" has an empty last component and is refused
    // below.
    components.push_back(component);

    const bool absolute = !path.empty() && path[0] == '/';
    std::string resolved = absolute ? "/" : CurrentFolder();
    // With "/game/Data/A.TXT" on disk, "/game/DATA/a.txt" resolves through "/", "/game" and
    // "/game/Data" to the spelling on disk.
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string& part = components[i];
        const bool last = i + 1 == components.size();
        if (part.empty()) {
            if (last)
                return "";
            continue;
        }
        // Listings leave these two out, so they are appended as they stand for the OS to
        // interpret.
        if (part == "." || part == "..") {
            if (last)
                return "";
            resolved = ListingCache::JoinPath(resolved, part);
            continue;
        }
        const EntryKind wanted = last ? EntryKind::Regular : EntryKind::Folder;
        const FolderListing& listing = Listings().Get(resolved);
        auto found = listing.find(FoldCase(part));
        if (found == listing.end())
            return "";
        const FolderEntry* match = nullptr;
        for (const FolderEntry& entry : found->second) {
            if (entry.kind != wanted)
                continue;
            // An exact spelling wins over the other candidates; without one, the first entry of
            // the wanted kind in listing order is kept.
            if (entry.name == part) {
                match = &entry;
                break;
            }
            if (!match)
                match = &entry;
        }
        if (!match)
            return "";
        resolved = ListingCache::JoinPath(resolved, match->name);
    }
    return resolved;
}

// Non-blocking open first, so a FIFO of the same name cannot stall us before it is refused.
std::FILE* OpenRegular(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // Checks the open descriptor rather than the path, so the file tested is the very one that
    // will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* stream = ::fdopen(fd, "rb");
    // fdopen takes over the descriptor only when it succeeds; otherwise it must be closed here.
    if (!stream)
        ::close(fd);
    return stream;
}

} // namespace

std::string ResolveFileName(const std::string& name)
{
    const std::string path = NativePathOf(name);
    if (path.empty())
        return "";
    if (KindOf(path) == EntryKind::Regular)
        return path;
    return ResolveIgnoringCase(path);
}

std::FILE* OpenFileForReading(const std::string& name)
{
    const std::string path = NativePathOf(name);
    if (path.empty())
        return nullptr;
    if (std::FILE* stream = OpenRegular(path))
        return stream;
    const std::string resolved = ResolveIgnoringCase(path);
    return resolved.empty() ? nullptr : OpenRegular(resolved);
}

void ClearFileNameCache()
{
    Listings().Clear();
}

} // namespace taliven::os
