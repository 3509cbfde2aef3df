/*
 * Writes and reads an indicator layer's flag and name; both methods must use the same tags.
 */
#include "script/CTalivenIconInfo.h"

#include "base/CSerializer.h"

namespace taliven {

void CTalivenIconInfo::Write(CSerializer& archive)
{
    archive.WriteByte(enabled, 1);
    archive.WriteString(layer, 2);
}

void CTalivenIconInfo::Read(CSerializer& archive)
{
    archive.ReadByte(enabled, 1);
    archive.ReadString(layer, 2);
}

} // namespace taliven
