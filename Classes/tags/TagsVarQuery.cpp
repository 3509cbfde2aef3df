#include "app/CGameWindow.h"
#include "app/CTimer.h"
#include "app/OsHelpers.h"
#include "base/CFile.h"
#include "base/CTalivenPackFile.h"
#include "base/FileCrc32.h"
#include "base/MbString.h"
#include "script/CSaveFile.h"
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"
#include "tags/VarFunctions.h"

#include <ctime>
#include <string>
#include <vector>

namespace taliven::tags {

namespace {

const char* const kOutsideName =
    "%s(%d): [var system=\"%s\" file=\"%s\"] ゲームフォルダーまたはセーブフォルダーの外にあるファイルは指定できません。";

// True, with a level-1 message, when a file name from the tag would reach outside the folder it
// is joined to (absolute, a drive, a ".." part), as the save and file tags refuse such names, or
// does not convert into a name of the system. An empty name is not refused: it names no file.
bool IsRefusedName(CTaliven& interpreter, const std::string& function, const CScriptBlock& block,
                   const std::string& file)
{
    if (file.empty() || CSaveFile::IsContainedName(file)) {
        return interpreter.RefuseUnconvertibleName(block, "file");
    }
    interpreter.Log(1, interpreter.Localize(kOutsideName).c_str(), interpreter.caret.file.c_str(), block.line,
                    function.c_str(), file.c_str());
    return true;
}

// A loose file of the game folder (the working folder) or a pack entry; with inSaveFolder, a loose
// file of the save folder or a pack entry. The folder is joined to the name, never made current.
bool FileExists(const std::string& file, bool inSaveFolder)
{
    CTalivenPackFile reader;
    if (!inSaveFolder) {
        return !reader.Open(file);
    }
    CFile loose;
    return !loose.Open(CSaveFile::PathInSaveFolder(file)) || !reader.OpenPacked(file);
}

void ListFonts(CTalivenVariables& variables, const std::string& name, bool monospace, bool vertical)
{
    std::vector<std::string> faces;
    EnumerateFontFaces(faces, false, true, monospace, true);
    int32_t count = 0;
    for (const std::string& face : faces) {
        const bool verticalFace = !face.empty() && face[0] == '@';
        if (verticalFace == vertical) {
            variables.SetString(name + "." + IntToString(count++), face);
        }
    }
    variables.SetInt(name + ".size", count);
}

} // namespace

bool RunVarEnvironmentQuery(CTaliven& interpreter, const std::string& function, const CScriptBlock& block)
{
    const std::string& name = Attribute(block, "name");
    const std::string& file = Attribute(block, "file");
    CTalivenVariables& variables = *interpreter.variables;
    if (function == "date") {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        GetLocalDateTime(year, month, day, hour, minute, second);
        variables.SetInt(name + ".year", year);
        variables.SetInt(name + ".month", month);
        variables.SetInt(name + ".day", day);
        variables.SetInt(name + ".hour", hour);
        variables.SetInt(name + ".minute", minute);
        variables.SetInt(name + ".second", second);
    } else if (function == "unixtime") {
        variables.SetInt(name, static_cast<int32_t>(std::time(nullptr)));
    } else if (function == "os") {
        // Scenarios branch on this text, so it names the platform they were written for.
        variables.SetString(name, "windows");
    } else if (function == "screen_width") {
        variables.SetInt(name, interpreter.stage->GetWidth());
    } else if (function == "screen_height") {
        variables.SetInt(name, interpreter.stage->GetHeight());
    } else if (function == "fullscreen") {
        variables.SetInt(name, interpreter.stage->GetWindow().IsFullScreen() ? 1 : 0);
    } else if (function == "get_font") {
        ListFonts(variables, name, SwitchOn(block, "monospace"), SwitchOn(block, "vertical"));
    } else if (function == "file_exist") {
        const bool found =
            !IsRefusedName(interpreter, function, block, file) && FileExists(file, SwitchOn(block, "save"));
        variables.SetInt(name, found ? 1 : 0);
    } else if (function == "file_update_time") {
        if (IsRefusedName(interpreter, function, block, file) ||
            variables.FormatFileUpdateTime(name, file, Attribute(block, "format"), interpreter.charset)) {
            variables.SetString(name, Attribute(block, "noexist"));
        }
    } else if (function == "file_crc") {
        CFile reader;
        if (IsRefusedName(interpreter, function, block, file) || reader.Open(file)) {
            variables.SetString(name, "");
        } else {
            variables.SetString(name, IntToHex(static_cast<int32_t>(Crc32OfFile(reader)), SwitchOn(block, "zerox"),
                                               SwitchOn(block, "caps")));
        }
    } else {
        return false;
    }
    return true;
}

} // namespace taliven::tags
