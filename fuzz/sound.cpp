// Opens arbitrary bytes as wave and Vorbis files, directly and through the loader set, and reads
// every source to its end. Input: a flag byte (bit 0: the name ends in "_a", so a continuation
// is looked for), two bytes splitting the rest into the "_a" image and the "_b" image, then the
// images. Files live in memory so that a run costs no file system work.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/CFile.h"
#include "base/CFileFactory.h"
#include "sound/CSoundLoaders.h"
#include "sound/CVorbis.h"
#include "sound/CVorbisLoader.h"
#include "sound/CWave.h"
#include "sound/CWaveLoader.h"

using namespace taliven;

namespace {

struct Images {
    std::string first;
    std::string second;
    std::string firstName;
};

// A reader over the images: the first answers to the fuzzed name (with any extension the loader
// set appends), the second to its "_b" continuation.
class CMemoryFile : public CFile {
public:
    explicit CMemoryFile(const Images* files) : images(files) {}
    std::unique_ptr<CFile> Clone(bool) const override { return std::make_unique<CMemoryFile>(images); }
    bool Open(const std::string& fileName) override
    {
        image = nullptr;
        opened.clear();
        if (fileName.compare(0, images->firstName.size(), images->firstName) == 0)
            image = &images->first;
        else if (fileName.find("_b.") != std::string::npos)
            image = &images->second;
        if (!image)
            return true;
        opened = fileName;
        position = 0;
        return false;
    }
    int Read(void* buffer, uint32_t count) override
    {
        if (!image || position >= image->size())
            return 0;
        const size_t n = std::min<size_t>(count, image->size() - position);
        std::memcpy(buffer, image->data() + position, n);
        position += n;
        return int(n);
    }
    int Seek(int32_t offset, int origin) override
    {
        if (!image)
            return -1;
        const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(position) : int64_t(image->size());
        if (base + offset < 0)
            return -1;
        position = size_t(base + offset);  // past the end is allowed, as with stdio
        return 0;
    }
    int Tell() override { return image ? int(position) : -1; }
    int GetSize() override { return image ? int(image->size()) : -1; }
    int Close() override
    {
        image = nullptr;
        opened.clear();
        return 0;
    }
    const std::string& GetName() const override { return opened; }

private:
    const Images* images;
    const std::string* image = nullptr;
    std::string opened;
    size_t position = 0;
};

class CMemoryFileFactory : public CFileFactory {
public:
    explicit CMemoryFileFactory(const Images* files) : images(files) {}
    std::unique_ptr<CFile> Create() override { return std::make_unique<CMemoryFile>(images); }

private:
    const Images* images;
};

void Drain(ISound& sound, size_t piece)
{
    std::vector<uint8_t> buffer(piece);
    size_t total = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // Bounded: a header may claim far more data than any run should decode.
        while (total < (4u << 20)) {
            const int n = sound.Read(buffer.data(), int(piece));
            if (n <= 0)
                break;
            if (size_t(n) > piece)
                __builtin_trap();
            total += size_t(n);
        }
        sound.Rewind();
    }
    (void)sound.GetLength();
}

} // namespace

// libvorbisfile 1.3.7 leaks a few bytes of its own bookkeeping when ov_open_callbacks fails on
// a damaged stream; that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    Images images;
    const bool continues = data[0] & 1;
    const size_t piece = 1 + (size_t(data[0] >> 1) * 97) % 20000;
    const size_t split = std::min<size_t>(size - 3, size_t(data[1]) | (size_t(data[2]) << 8));
    images.first.assign(reinterpret_cast<const char*>(data + 3), split);
    images.second.assign(reinterpret_cast<const char*>(data + 3 + split), size - 3 - split);
    images.firstName = continues ? "fuzz_a" : "fuzz";

    for (int kind = 0; kind < 2; ++kind) {
        auto file = std::make_shared<CMemoryFile>(&images);
        if (file->Open(images.firstName + (kind ? ".ogg" : ".wav")))
            continue;
        std::shared_ptr<ISound> sound;
        if (kind)
            sound = std::make_shared<CVorbis>();
        else
            sound = std::make_shared<CWave>();
        if (!sound->Open(file))
            Drain(*sound, piece);
    }

    CMemoryFileFactory factory(&images);
    CSoundLoaders loaders(&factory);
    loaders.AddLoader(new CVorbisLoader());
    loaders.AddLoader(new CWaveLoader());
    std::shared_ptr<ISound> sound;
    if (!loaders.Open(sound, images.firstName))
        Drain(*sound, piece);
    return 0;
}
