/*
 * Hands the script's network tags on: one marks the status as HTTP, clears the cancel variable and
 * then starts the request from the tag's block, the other passes five attributes to the save data
 * and handles the text that comes back.
 */
#include "script/CTaliven.h"

#include "net/CTalivenHttp.h"
#include "tags/TagAttributes.h"

namespace taliven {

using tags::Attribute;

void CTaliven::TagHttp(CScriptBlock& block, bool)
{
    ChangeStatus(STATUS_HTTP);
    variables->SetInt("s.http.cancel", 0);
    http->Start(block);
}

void CTaliven::TagUnison(CScriptBlock& block, bool)
{
    if (RefuseUnconvertibleName(block, "file")) {
        return;
    }
    const std::string result = saveData->Unison(Attribute(block, "file"), Attribute(block, "server"),
                                                Attribute(block, "appname"), Attribute(block, "id"),
                                                Attribute(block, "pass"));
    // An empty result writes nothing, so s.result keeps the value of an earlier call.
    if (!result.empty()) {
        Log(1, "%s(%d): [%s] %s", caret.file.c_str(), block.line, block.name.c_str(), result.c_str());
        variables->SetString("s.result", result);
    }
}

} // namespace taliven
