#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace taliven {

// Read-only file. Every operation on an object with nothing open answers its failure value
// (Read 0, Seek/Tell/GetSize/Close -1) and changes nothing.
class CFile {
public:
    CFile();
    virtual ~CFile();

    // A new object of the same class: unopened, or (copyState) sharing this one's stream, its
    // position and its name, the stream closing when the last sharer lets go.
    virtual std::unique_ptr<CFile> Clone(bool copyState) const;
    // Closes what is open, then opens the name for binary reading. True on failure (nothing open,
    // name empty); the name goes to the platform layer unchanged.
    virtual bool Open(const std::string& name);
    virtual int Read(void* buffer, uint32_t count);
    // Origins 0 start, 1 current, 2 end; 0 on success.
    virtual int Seek(int32_t offset, int origin);
    virtual int Tell();
    // The size in bytes; the position stays where it was.
    virtual int GetSize();
    // 0 on success, or the close result of the stream when this was its last sharer.
    virtual int Close();
    // The name given to the last successful open; empty when nothing is open.
    virtual const std::string& GetName() const;

protected:
    // An open stdio stream that may be shared between clones.
    class CStream {
    public:
        explicit CStream(std::FILE* stream) : file(stream) {}
        ~CStream();
        CStream(const CStream&) = delete;
        CStream& operator=(const CStream&) = delete;
        std::FILE* Get() const { return file; }
        int CloseNow();

    private:
        std::FILE* file;
    };

    // Shares other's stream and name (the copyState half of Clone).
    void ShareStateOf(const CFile& other);
    bool IsOpen() const { return handle != nullptr; }

    std::shared_ptr<CStream> handle;
    std::string name;
};

} // namespace taliven
