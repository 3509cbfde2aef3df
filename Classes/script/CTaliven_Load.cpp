#include "script/CTaliven.h"

#include "base/CDynamicVariables.h"
#include "base/CFileName.h"
#include "base/MbString.h"
#include "script/CTalivenParser.h"

#include <algorithm>

namespace taliven {

namespace {

// The path's folders and file in lower case, joined by backslashes, "." parts dropped.
std::string Canonical(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    std::string out;
    for (const std::string& part : CFileName(path).GetComponents()) {
        if (!part.empty() && part != ".") {
            out += ToLowerMb(part, CFileName::NameCharsetKind()) + "\\";
        }
    }
    return out;
}

// A script of the game: inside the game folder and not inside a save folder of its own, where
// downloaded saves lie, so no save can name a file it brought as a script.
bool IsGameScriptName(const std::string& name)
{
    if (!CFileName::IsContained(name)) {
        return false;
    }
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    const std::string game = Canonical(settings.GetString("GameDataPath"));
    const std::string save = Canonical(settings.GetString("SaveDataPath"));
    if (save.empty() || save == game) {
        return true;
    }
    const std::string full = Canonical(settings.GetString("GameDataPath") + "\\" + name);
    return full.compare(0, save.size(), save) != 0;
}

} // namespace

bool CTaliven::LoadScript(std::string& name)
{
    if (scripts.count(name)) {
        return false;
    }
    const std::string withExtension = name + ".iet";
    if (scripts.count(withExtension)) {
        name = withExtension;
        return false;
    }
    // A loaded save may come from a server: its names reach only the game's own scripts, and a
    // name is read as it stands only when it ends in ".iet", so no save file is taken for a script.
    bool asItStands = true;
    if (scriptNamesFromSave) {
        if (!IsGameScriptName(name)) {
            Log(1, "%s: not a script of the game (outside the game folder or in the save folder)", name.c_str());
            return true;
        }
        asItStands = ToLowerMb(CFileName(name).GetExtension()) == "iet";
    }
    std::string text;
    if (!asItStands || scriptReader(name, text)) {
        if (scriptReader(withExtension, text)) {
            return true;
        }
        name = withExtension;
    }
    CTalivenParser parser;
    parser.SetSource(text.c_str(), charset);
    parser.Parse();

    // The file counts as loaded before its Lua runs, so Lua that jumps into its own file finds
    // it instead of loading it again.
    scripts[name];
    labels[name] = parser.labels;
    for (auto& block : parser.blocks) {
        if (block->name != "lua") {
            continue;
        }
        const std::string script = block->attributes["script"];
        if (luaBinding->DoString(script)) {
            Log(1, "%s(%d): [Lua] %s", name.c_str(), block->line, luaBinding->lastError.c_str());
        }
        block->attributes["script"].clear();
    }
    // Lua may have reached the table meanwhile; the parsed blocks are what the file holds.
    scripts[name] = std::move(parser.blocks);
    for (const std::string& message : parser.messages) {
        Log(1, "%s%s", name.c_str(), message.c_str());
    }
    return false;
}

} // namespace taliven
