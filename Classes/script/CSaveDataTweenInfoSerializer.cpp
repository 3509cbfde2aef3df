/*
 * Carries a text tween description to and from a save archive, one tagged field at a time. Both
 * directions first unwrap the std::any to a pointer, and report false before touching the archive
 * when there is none.
 */
#include "script/CSaveDataTweenInfoSerializer.h"

#include "base/CSerializer.h"
#include "text/CTextRenderer.h"

namespace taliven {

namespace {

// The pointer form of any_cast gives null on a type mismatch instead of throwing. A stored null
// pointer also comes back as null, so callers refuse both cases alike.
CTextRenderer::CTweenInfo* TweenInfoOf(const std::any& value)
{
    CTextRenderer::CTweenInfo* const* info = std::any_cast<CTextRenderer::CTweenInfo*>(&value);
    return info ? *info : nullptr;
}

} // namespace

bool CSaveData::CTweenInfoSerializer::Write(CSerializer& archive, const std::any& value)
{
    const CTextRenderer::CTweenInfo* info = TweenInfoOf(value);
    if (!info) {
        return false;
    }
    // The second argument is the field's tag, which must match the one in Read.
    archive.WriteUInt32(info->param, 5);
    archive.WriteByte(info->entire, 8);
    archive.WriteUInt32(info->ease, 4);
    archive.WriteUInt32(info->diff, 3);
    archive.WriteUInt32(info->time, 7);
    archive.WriteUInt32(info->delay, 6);
    archive.WriteByte(info->randomdelay, 9);
    archive.WriteUInt32(info->yoyo, 2);
    archive.WriteByte(info->out, 1);
    return true;
}

bool CSaveData::CTweenInfoSerializer::Read(CSerializer& archive, const std::any& value)
{
    CTextRenderer::CTweenInfo* info = TweenInfoOf(value);
    if (!info) {
        return false;
    }
    archive.ReadUInt32(info->param, 5);
    archive.ReadByte(info->entire, 8);
    archive.ReadUInt32(info->ease, 4);
    archive.ReadUInt32(info->diff, 3);
    archive.ReadUInt32(info->time, 7);
    archive.ReadUInt32(info->delay, 6);
    archive.ReadByte(info->randomdelay, 9);
    archive.ReadUInt32(info->yoyo, 2);
    archive.ReadByte(info->out, 1);
    return true;
}

} // namespace taliven
