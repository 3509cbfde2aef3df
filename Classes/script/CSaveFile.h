#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taliven {

// The on-disk form shared by every save file: "BOW", a kind byte, the version as a little-endian
// u32 (1000 when written), then the archive bytes. Names are joined under the save folder.
class CSaveFile {
public:
    static constexpr uint32_t kVersion = 1000;
    static constexpr size_t kHeaderSize = 8;

    // True when the name stays inside the folder it is joined to: not empty, not absolute (no
    // leading separator, no drive letter) and no ".." component.
    static bool IsContainedName(const std::string& name);
    // The name under the "SaveDataPath" setting (as given when that setting is empty).
    static std::string PathInSaveFolder(const std::string& name);

    // Writes the header and data to a temporary file beside path, writes it down to the disk and
    // renames it over path; true on failure, and then any old file is left as it was.
    static bool Write(const std::string& path, char kind, const void* data, uint32_t size);
    // The same for bytes that already hold their header (a save file fetched whole).
    static bool Replace(const std::string& path, const void* data, uint32_t size);
    // The whole file; true when it cannot be opened or read.
    static bool ReadAll(const std::string& path, std::vector<unsigned char>& bytes);
    // Takes kind and version from a header; true when the file is refused (short, no magic, or a
    // version outside 1000-1099). version is set whenever the magic matched.
    static bool ParseHeader(const std::vector<unsigned char>& bytes, char& kind, uint32_t& version);
    // Whether a file name (the last component) is one of the temporary files Write makes.
    static bool IsTemporaryName(const std::string& name);
    // Deletes the temporary files a killed run left in the folder or below it; how many went.
    static int RemoveStaleTemporaries(const std::string& folder);

private:
    static bool WriteAtomically(const std::string& path, const void* header, uint32_t headerSize, const void* data,
                                uint32_t size);
};

} // namespace taliven
