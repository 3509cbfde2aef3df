#pragma once

#include <memory>
#include <string>

#include "base/CFile.h"

namespace taliven {

class CFileFactory;

// One record of a ".rft" pre-rendered font file, read as a file of its own. The file starts with
// "rft0" to "rft3" and a table of (u32 offset, u32 size) entries, one per code of the version's
// dense code table; each record is a picture of one glyph cell (in "rft3" the entry of code 0 is
// the font's INI header instead). Reads, seeks and positions never leave the open record: a read
// outside it returns 0 and a seek that would leave it fails (-1) without moving.
class CRenderedFontFile : public CFile {
public:
    // The factory (not owned) makes the reader of the whole file; without one nothing opens.
    explicit CRenderedFontFile(CFileFactory* fileFactory);
    CRenderedFontFile();
    ~CRenderedFontFile() override;

    // A new view; with copyState it shares this one's reader and shows the same record.
    std::unique_ptr<CFile> Clone(bool copyState) const override;
    // A record cannot be opened by name alone: always true.
    bool Open(const std::string& name) override;
    int Read(void* buffer, uint32_t count) override;
    int Seek(int32_t offset, int origin) override;
    // The position within the record; -1 outside it or with nothing open.
    int Tell() override;
    int GetSize() override;
    // -1 with nothing open; else the reader is let go and 0 returned.
    int Close() override;
    const std::string& GetName() const override;

    // Opens the record of a character code in the file name, or name + ".rft"; false on success,
    // with the position at the record's first byte. A code outside the version's table, an empty
    // entry (a code without a glyph) or a record that does not lie within the file fails.
    virtual bool Open(const std::string& name, int code);
    // The same in the file already open on reader, which the view then shares: a font reads its
    // file without opening it again for every glyph. name keys the "rft3" header as above.
    bool Open(std::shared_ptr<CFile> file, const std::string& name, int code);
    // The reader of the whole file; empty with nothing open.
    std::shared_ptr<CFile> GetReader() const { return reader; }
    // 0 for "rft0", 1 for "rft1" and "rft2", 3 for "rft3".
    virtual int GetVersion() const { return version; }
    // True for "rft2", whose glyphs are B, G, R, A pictures.
    virtual bool Is32Bit() const { return is32Bit; }

private:
    // Whether the "rft3" file read by reader has a UTF-8 header; false on success.
    bool ReadCharset(const std::string& name, bool& utf8);

    CFileFactory* fileFactory = nullptr;
    std::shared_ptr<CFile> reader;
    int recordOffset = 0;
    int recordSize = 0;
    int version = 0;
    bool is32Bit = false;
};

} // namespace taliven
