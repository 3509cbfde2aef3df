/*
 * Reads a stdio stream that several CFile objects can hold together through a shared CStream. Open
 * creates that holder, Read, Seek and Tell work directly on its stream, and Close either closes it
 * or merely lets go of it. Sharers also share the file position, so a read through one moves the
 * others.
 */
#include "base/CFile.h"

#include <climits>

#include "platform/os/FileSystem.h"

namespace taliven {

CFile::CStream::~CStream()
{
    CloseNow();
}

int CFile::CStream::CloseNow()
{
    if (!file)
        return 0;
    const int result = std::fclose(file);
    file = nullptr;
    return result;
}

CFile::CFile() = default;

CFile::~CFile()
{
    // Not virtual here: a derived reader has already taken down its own state.
    if (handle)
        CFile::Close();
}

std::unique_ptr<CFile> CFile::Clone(bool copyState) const
{
    auto copy = std::make_unique<CFile>();
    if (copyState)
        copy->ShareStateOf(*this);
    return copy;
}

void CFile::ShareStateOf(const CFile& other)
{
    handle = other.handle;
    name = other.name;
}

bool CFile::Open(const std::string& fileName)
{
    if (handle)
        Close();
    std::FILE* stream = os::OpenFileForReading(fileName);
    if (!stream)
        return true;
    handle = std::make_shared<CStream>(stream);
    name = fileName;
    return false;
}

int CFile::Read(void* buffer, uint32_t count)
{
    if (!handle || count == 0)
        return 0;
    // The result is an int, so a larger request is cut and comes back as a short read.
    if (count > INT_MAX)
        count = INT_MAX;
    return static_cast<int>(std::fread(buffer, 1, count, handle->Get()));
}

int CFile::Seek(int32_t offset, int origin)
{
    if (!handle)
        return -1;
    int whence = SEEK_SET;
    if (origin == 1)
        whence = SEEK_CUR;
    else if (origin == 2)
        whence = SEEK_END;
    else if (origin != 0)
        return -1;
    return std::fseek(handle->Get(), offset, whence);
}

int CFile::Tell()
{
    if (!handle)
        return -1;
    const long position = std::ftell(handle->Get());
    if (position < 0 || position > INT_MAX)
        return -1;
    return static_cast<int>(position);
}

int CFile::GetSize()
{
    if (!handle)
        return -1;
    // Called by its qualified name so that an override cannot answer: the value is used below to
    // restore the raw stream's position.
    const int position = CFile::Tell();
    if (position < 0)
        return -1;
    std::FILE* stream = handle->Get();
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(stream);
    // Restored before size is checked, so an unusable size does not leave the stream at its end.
    std::fseek(stream, position, SEEK_SET);
    if (size < 0 || size > INT_MAX)
        return -1;
    return static_cast<int>(size);
}

int CFile::Close()
{
    if (!handle)
        return -1;
    int result = 0;
    // Only the last sharer closes explicitly, because the destructor would discard fclose's
    // result; the others just drop their reference and return 0.
    if (handle.use_count() == 1)
        result = handle->CloseNow();
    handle.reset();
    name.clear();
    return result;
}

const std::string& CFile::GetName() const
{
    return name;
}

} // namespace taliven
