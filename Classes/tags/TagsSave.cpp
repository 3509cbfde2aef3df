/*
 * Carries out the tags that save and load games, call Lua functions and copy or delete files. File
 * names are checked before the disk is touched, and a refused name ends the tag without stopping
 * the script. Saving and loading go through the shared save data object, and a load can be put off
 * through the queue of pending calls and can run on into a transition.
 */
#include "script/CTaliven.h"

#include "app/OsHelpers.h"
#include "base/CPackFile.h"
#include "base/CTalivenPackFile.h"
#include "platform/os/OsServices.h"
#include "script/CSaveFile.h"
#include "tags/TagAttributes.h"

#include <cstdio>
#include <vector>

namespace taliven {

using tags::Attribute;
using tags::Has;

void CTaliven::TagSave(CScriptBlock& block, bool)
{
    if (RefuseUnconvertibleName(block, "file")) {
        return;
    }
    saveData->Save(Attribute(block, "file"), true);
    saveData->SaveSystemData(true);
}

void CTaliven::TagLoad(CScriptBlock& block, bool restoring)
{
    if (luaBinding->IsRunning()) {
        // A load boots the interpreter, whose objects the running Lua frames still use.
        pendingCalls.push_back([this, block, restoring] {
            // A lambda that is not mutable sees its captures as const, while the handler takes a
            // plain reference, hence this second copy.
            CScriptBlock again = block;
            TagLoad(again, restoring);
        });
        return;
    }
    // Load reports failure as nonzero. The tests run left to right, so a refused name is never
    // loaded, and a load without a type attribute ends here with no transition.
    if (RefuseUnconvertibleName(block, "file") || saveData->Load(Attribute(block, "file")) != 0 ||
        !Has(block, "type")) {
        return;
    }
    // The transition handler gets the load tag's own block, so type, time, rule and input are read
    // from the load tag.
    if (TagHandler transition = FindTagHandler("trans")) {
        (this->*transition)(block, restoring);
    }
}

void CTaliven::TagCallLua(CScriptBlock& block, bool)
{
    const std::string function = Attribute(block, "function");
    if (luaBinding->CallFunction(function, block.attributes)) {
        Log(1, "%s(%d): [Lua] %s", caret.file.c_str(), block.line, luaBinding->lastError.c_str());
    }
}

void CTaliven::TagFile(CScriptBlock& block, bool)
{
    const std::string& command = Attribute(block, "command");
    if (command == "copy") {
        const std::string& source = Attribute(block, "src");
        const std::string& destination = Attribute(block, "dst");
        if (RefusePath(block, "src", "game") || RefusePath(block, "dst", "game") ||
            RefuseUnconvertibleName(block, "src") || RefuseUnconvertibleName(block, "dst")) {
            return;
        }
        CTalivenPackFile reader;
        // The source is opened before the destination is created, so a missing source leaves an
        // existing destination file as it was.
        if (reader.Open(source)) {
            Log(1, Localize("%s(%d): ファイルが見つかりません。").c_str(), caret.file.c_str(), block.line);
            return;
        }
        std::FILE* writer = nullptr;
        if (CreateFileForWriting(destination, &writer)) {
            reader.Close();
            Log(1, Localize("%s(%d): 書き込み先ファイルが作成できません。").c_str(), caret.file.c_str(), block.line);
            return;
        }
        constexpr uint32_t kPiece = 1048576;
        std::vector<unsigned char> buffer(kPiece);
        int left = reader.GetSize();
        while (left > 0) {
            // A file of 2500000 bytes goes over in pieces of 1048576, 1048576 and 402848. What is
            // left shrinks by the bytes really read, so a short read only adds another round,
            // while a read of nothing or a short write ends the loop.
            const uint32_t want = left < static_cast<int>(kPiece) ? static_cast<uint32_t>(left) : kPiece;
            const int got = reader.Read(buffer.data(), want);
            if (got <= 0 || std::fwrite(buffer.data(), 1, static_cast<size_t>(got), writer) != static_cast<size_t>(got)) {
                break;
            }
            left -= got;
        }
        std::fclose(writer);
        reader.Close();
    } else if (command == "delete") {
        const std::string& target = Attribute(block, "target");
        if (!RefusePath(block, "target", "game") && !RefuseUnconvertibleName(block, "target")) {
            os::RemoveFile(target);
        }
    } else if (command == "clear_cache") {
        CPackFile::ClearCache();
    }
}

} // namespace taliven
