/*
 * Saves and loads a script position as numbered fields. Write picks which status pair to store
 * from the wait or mode the caret is in. Read takes the stored pair back unchecked, so
 * SettleLoaded belongs after it.
 */
#include "script/CTalivenCaret.h"

#include "base/CSerializer.h"

namespace taliven {

void CTalivenCaret::Write(CSerializer& archive)
{
    int32_t saved;
    int32_t savedPrevious;
    if (IsWaitPending()) {
        saved = STATUS_RUN;
        savedPrevious = status;
    } else {
        // A dialog (9) opened over a stop (3) stores 3 under both tags, so going back once after
        // loading still gives the stop.
        const bool modal = status == STATUS_SKIPPABLE_WAIT || (status >= STATUS_HIDE && status <= STATUS_RESERVED);
        saved = modal ? previousStatus : status;
        savedPrevious = previousStatus;
    }
    archive.WriteUInt32(saved, 1);
    archive.WriteUInt32(savedPrevious, 2);
    archive.WriteString(file, 3);
    archive.WriteUInt32(index, 4);
    archive.WriteScriptBlockDeque(queue, 6);
    archive.WriteByte(noGlyph, 7);
}

void CTalivenCaret::SettleLoaded()
{
    // Read casts any number to a status, so values outside the enum end up running here too.
    const auto stands = [](STATUS value) {
        return value == STATUS_RUN || value == STATUS_CLICK_WAIT || value == STATUS_STOP;
    };
    if (!stands(status)) {
        status = STATUS_RUN;
    }
    if (!stands(previousStatus)) {
        previousStatus = STATUS_RUN;
    }
}

void CTalivenCaret::Read(CSerializer& archive)
{
    int32_t value = status;
    archive.ReadUInt32(value, 1);
    status = static_cast<STATUS>(value);
    value = previousStatus;
    archive.ReadUInt32(value, 2);
    previousStatus = static_cast<STATUS>(value);
    archive.ReadString(file, 3);
    archive.ReadUInt32(index, 4);
    archive.ReadUInt32(waitUntil, 5);
    archive.ReadScriptBlockDeque(queue, 6);
    archive.ReadByte(noGlyph, 7);
}

} // namespace taliven
