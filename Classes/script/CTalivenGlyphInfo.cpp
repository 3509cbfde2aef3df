/*
 * Stores the glyph settings of a message layer under tags 1 to 9, which Write and Read must keep
 * matched in number and type.
 */
#include "script/CTalivenGlyphInfo.h"

#include "base/CSerializer.h"

namespace taliven {

void CTalivenGlyphInfo::Write(CSerializer& archive)
{
    archive.WriteByte(homing, 1);
    archive.WriteByte(enabled, 2);
    archive.WriteByte(rpEnabled, 3);
    archive.WriteString(layer, 4);
    archive.WriteString(rpLayer, 5);
    archive.WriteUInt32(position.GetX(), 6);
    archive.WriteUInt32(position.GetY(), 7);
    archive.WriteUInt32(rpPosition.GetX(), 8);
    archive.WriteUInt32(rpPosition.GetY(), 9);
}

void CTalivenGlyphInfo::Read(CSerializer& archive)
{
    archive.ReadByte(homing, 1);
    archive.ReadByte(enabled, 2);
    archive.ReadByte(rpEnabled, 3);
    archive.ReadString(layer, 4);
    archive.ReadString(rpLayer, 5);
    // A point is replaced whole, so both coordinates go through plain ints that start from the
    // current position.
    int x = position.GetX();
    int y = position.GetY();
    archive.ReadUInt32(x, 6);
    archive.ReadUInt32(y, 7);
    position = CPoint(x, y);
    x = rpPosition.GetX();
    y = rpPosition.GetY();
    archive.ReadUInt32(x, 8);
    archive.ReadUInt32(y, 9);
    rpPosition = CPoint(x, y);
}

} // namespace taliven
