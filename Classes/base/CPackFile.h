#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/CFile.h"
#include "base/ISerializable.h"

namespace taliven {

// A reader of a loose file or of one entry of a mounted ".pfs" pack; reads, seeks and sizes stay
// inside the entry. Open looks, in this order, for the loose file, an entry of the root pack, and
// an entry of a pack named by a prefix of the path (mounted ones first). Pack and entry names are
// compared byte for byte. Mounted indexes and names found nowhere are kept for the whole process
// until ClearCache.
class CPackFile : public CFile {
public:
    // Where one entry lies: the pack file as mounted ("" for a loose file), offset and size. Its
    // archive form is path, offset and size in that order, all untagged.
    class CHeader : public ISerializable {
    public:
        CHeader() = default;
        CHeader(uint32_t offset, uint32_t size) : offset(offset), size(size) {}
        CHeader(const std::string& path, uint32_t offset, uint32_t size) : path(path), offset(offset), size(size) {}
        ~CHeader() override = default;
        CHeader(const CHeader&) = default;
        CHeader& operator=(const CHeader&) = default;

        void Assign(const CHeader& other) { *this = other; }
        void Write(CSerializer& archive) override;
        // Fields the data lacks keep their values.
        void Read(CSerializer& archive) override;

        std::string path;
        uint32_t offset = 0;
        uint32_t size = 0;
    };

    using Index = std::unordered_map<std::string, CHeader>;

    CPackFile();
    ~CPackFile() override;

    std::unique_ptr<CFile> Clone(bool copyState) const override;
    // True when no loose file and no pack entry answers to the path ("/" counts as a backslash).
    // On success the position is the entry's first byte and GetName is the converted path.
    bool Open(const std::string& path) override;
    // Open without the loose file: only an entry of the root pack or of a pack named by a prefix
    // of the path answers.
    virtual bool OpenPacked(const std::string& path);
    // Never reads past the entry's end; 0 when the position lies outside the entry.
    int Read(void* buffer, uint32_t count) override;
    // Origins relative to the entry (0 start, 1 current, 2 end); a relative move that would leave
    // the entry does not move and answers 0. 0 on success.
    int Seek(int32_t offset, int origin) override;
    // The position within the entry; -1 outside it or when nothing is open.
    int Tell() override;
    // The entry's size; 0 when nothing is open.
    int GetSize() override;
    int Close() override;

    // The pack the open entry lies in; "" for a loose file.
    virtual std::string GetPackPath() const;
    // Mounts the pack and lists its entry names, parts' entries included, once each. True on
    // failure (out untouched). Closes whatever this reader had open.
    virtual bool List(const std::string& packName, std::vector<std::string>& out);
    // Reads the pack's index (and, unless isPart, its parts ".000" to ".999", higher numbers
    // overriding) into the process-wide table. True when the pack cannot be opened or its
    // signature or index is bad; such a pack stays unmounted, so every later mount fails too.
    // Mounting a mounted name reads nothing. Closes whatever this reader had open.
    virtual bool Mount(const std::string& packName, bool isPart);
    virtual bool MountPack(const std::string& packName);

    // Forgets every mounted index and every name found nowhere (and the file system's cached
    // folder listings). Readers with an entry open keep reading it.
    static void ClearCache();
    // The components after `position` joined with backslashes.
    static std::string JoinPath(const std::vector<std::string>& components, size_t position);

    // The 20 bytes that "pf3" indexes are scrambled with. True (key unchanged) unless exactly 20.
    static bool SetIndexKey(const std::string& key);
    static const std::string& GetIndexKey();
    static const std::string& DefaultIndexKey();

    // The pack looked in for every name; start-up sets it before the first open.
    static std::string rootPackName;
    static const std::string packExtension;

protected:
    void ShareStateOf(const CPackFile& other);

    CHeader header;

private:
    // Closes what is open and gives the path with backslashes.
    std::string StartOpen(const std::string& path);
    // The pack search of Open for a path StartOpen gave.
    bool OpenInPacks(const std::string& converted);
    bool OpenEntry(const CHeader& entry, const std::string& convertedPath);
    const CHeader* FindEntry(const std::string& packName, const std::string& entryName) const;
    // Reads the index of the pack just opened on this reader; false when it is bad.
    bool ReadIndex(const std::string& packName, Index& out);
    // Drops the entries whose bytes lie beyond the pack's end, with one line on the diagnostic stream.
    static void DropEntriesPastTheEnd(const std::string& packName, int packSize, Index& index);

    static std::unordered_map<std::string, Index> packIndex;
    static std::unordered_set<std::string> failedNames;
    static std::string indexKey;
};

} // namespace taliven
