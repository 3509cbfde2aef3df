#include "script/CTaliven.h"

#include "script/CTalivenParser.h"

namespace taliven {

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
    std::string text;
    if (scriptReader(name, text)) {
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
