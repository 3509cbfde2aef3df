/*
 * Builds save paths, and writes and reads save files as whole byte blocks behind an eight-byte
 * header. Both ways of writing share one routine that fills a temporary file and renames it over
 * the target only once it is complete. Reading takes two steps: the file is loaded whole, then its
 * header is judged. Writing, reading and parsing return true for failure, while the name tests
 * return true for yes.
 */
#include "script/CSaveFile.h"

#include "app/OsHelpers.h"
#include "base/ByteOrder.h"
#include "base/CDynamicVariables.h"
#include "base/CFileName.h"
#include "platform/os/FileSystem.h"
#include "platform/os/OsServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace taliven {

bool CSaveFile::IsContainedName(const std::string& name)
{
    return CFileName::IsContained(name);
}

std::string CSaveFile::PathInSaveFolder(const std::string& name)
{
    std::string folder;
    CDynamicVariables::GetInstance()->TryGetString("SaveDataPath", folder);
    std::replace(folder.begin(), folder.end(), '/', '\\');
    return CFileName(folder).Join(name);
}

namespace {

// Temporary files are named <save>.taliven-<number>.tmp beside the save they replace.
const char* const kTemporaryMark = ".taliven-";
const char* const kTemporaryEnd = ".tmp";

std::string FolderOf(std::string path)
{
    // Works on its own copy, so the caller's path keeps its separators.
    std::replace(path.begin(), path.end(), '/', '\\');
    return CFileName(path).GetDirectory();
}

} // namespace

bool CSaveFile::IsTemporaryName(const std::string& name)
{
    const size_t mark = name.rfind(kTemporaryMark);
    // Wraps around for a name shorter than the ending, but the ends_with test then returns before
    // the value is used.
    const size_t end = name.size() - std::strlen(kTemporaryEnd);
    if (mark == std::string::npos || mark == 0 || !name.ends_with(kTemporaryEnd)) {
        return false;
    }
    const size_t digits = mark + std::strlen(kTemporaryMark);
    // At least one digit, and nothing but digits, must fill the gap. For "a.dat.taliven-42.tmp"
    // the mark is at 5, digits is 14 and end is 16, where the search finds the first non-digit.
    return digits < end && name.find_first_not_of("0123456789", digits) == end;
}

int CSaveFile::RemoveStaleTemporaries(const std::string& folder)
{
    return os::RemoveFilesWhere(folder, IsTemporaryName);
}

bool CSaveFile::Write(const std::string& path, char kind, const void* data, uint32_t size)
{
    // The version goes out low byte first whatever the machine's byte order: 1000 becomes E8 03 00
    // 00.
    const unsigned char header[kHeaderSize] = {'B', 'O', 'W', static_cast<unsigned char>(kind),
                                               kVersion & 0xFF, (kVersion >> 8) & 0xFF, (kVersion >> 16) & 0xFF,
                                               (kVersion >> 24) & 0xFF};
    return WriteAtomically(path, header, sizeof header, data, size);
}

bool CSaveFile::Replace(const std::string& path, const void* data, uint32_t size)
{
    return WriteAtomically(path, nullptr, 0, data, size);
}

bool CSaveFile::WriteAtomically(const std::string& path, const void* header, uint32_t headerSize, const void* data,
                                uint32_t size)
{
    // Unique per writer, so two processes saving into one folder never share a temporary file.
    static std::mt19937 random{std::random_device{}()};
    const std::string temporary = path + kTemporaryMark + std::to_string(random()) + kTemporaryEnd;
    std::FILE* stream = nullptr;
    if (CreateFileForWriting(temporary, &stream)) {
        return true;
    }
    bool failed = headerSize > 0 && std::fwrite(header, 1, headerSize, stream) != headerSize;
    if (!failed && size > 0) {
        failed = std::fwrite(data, 1, size, stream) != size;
    }
    // On the disk before the rename, so that a crash never leaves a renamed file without its data.
    failed = failed || os::SyncFile(stream);
    // Closed even after a failed write, and a close that fails counts as a failure too, since
    // buffered data may be lost there.
    failed = std::fclose(stream) != 0 || failed;
    const std::string folder = FolderOf(path);
    if (!failed) {
        // The rename replaces the old file in one step, so a crash leaves either file whole; the
        // folder is written down before (the new entry) and after it (the rename).
        os::SyncFolder(folder);
        failed = os::RenameFile(temporary, path);
        failed = failed || os::SyncFolder(folder);
    }
    if (failed) {
        os::RemoveFile(temporary);
    }
    return failed;
}

bool CSaveFile::ReadAll(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::FILE* stream = os::OpenFileForReading(path);
    if (!stream) {
        return true;
    }
    bytes.clear();
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // Zero bytes from fread means either end of file or an error; ferror tells them apart and must
    // be asked before the stream is closed.
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    return failed;
}

bool CSaveFile::ParseHeader(const std::vector<unsigned char>& bytes, char& kind, uint32_t& version)
{
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), "BOW", 3) != 0) {
        return true;
    }
    version = LittleEndian32(bytes.data() + 4);
    kind = static_cast<char>(bytes[3]);
    // Integer division accepts the whole range: 1000 and 1099 both give 10, while 999 gives 9 and
    // 1100 gives 11.
    return static_cast<int32_t>(version) / 100 != 10;
}

} // namespace taliven
