/*
 * Serves the tags that reach outside the scenario: window title, browser, native plugins, built-in
 * commands and debug settings. It also holds the two checks that the file-handling tags share,
 * which log the reason and return true when the value must not be used, so a caller has to stop on
 * true. The built-in commands mostly work by raising a member flag and putting the script into a
 * wait.
 */
#include "app/CGameWindow.h"
#include "app/CProcessCommunication.h"
#include "app/OsHelpers.h"
#include "babel/babel.h"
#include "base/CFileName.h"
#include "platform/os/OsServices.h"
#include "platform/window/Window.h"
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"

namespace taliven {

using tags::Attribute;
using tags::Has;
using tags::Number;

void CTaliven::TagCaption(CScriptBlock& block, bool)
{
    windowCaption = Attribute(block, "data");
    // The member keeps the caption in the script's own character set; only the copy for the window
    // is turned into UTF-8.
    WindowSystem().SetTitle(stage->GetWindow().GetHandle(),
                            charset == CharsetKind_Utf8 ? windowCaption : babel::sjis_to_utf8(windowCaption));
}

void CTaliven::TagOpenBrowser(CScriptBlock& block, bool) { OpenUrl(Attribute(block, "url")); }

bool CTaliven::RefusePath(const CScriptBlock& block, const char* attribute, const char* folder)
{
    const std::string& path = Attribute(block, attribute);
    // The folder argument only fills in the log message and has no part in the decision.
    if (CFileName::IsContained(path)) {
        return false;
    }
    Log(1, "%s(%d): [%s %s=\"%s\"] refused: the path leaves the %s folder", caret.file.c_str(), block.line,
        block.name.c_str(), attribute, path.c_str(), folder);
    return true;
}

bool CTaliven::RefuseUnconvertibleName(const CScriptBlock& block, const char* attribute)
{
    const std::string& name = Attribute(block, attribute);
    if (os::IsConvertibleName(name)) {
        return false;
    }
    Log(1, Localize("%s(%d): [%s %s=\"%s\"] ファイル名をシステムの文字コードに変換できません。").c_str(), caret.file.c_str(),
        block.line, block.name.c_str(), attribute, name.c_str());
    return true;
}

void CTaliven::TagCallNative(CScriptBlock& block, bool)
{
    if (RefusePath(block, "module", "game")) {
        // The result variable is emptied on refusal, so the script cannot take the answer of an
        // earlier call for this one.
        variables->SetString(Attribute(block, "result"), "");
        return;
    }
    variables->SetString(Attribute(block, "result"), CallNativePlugin(Attribute(block, "module"),
                                                                      Attribute(block, "method"),
                                                                      Attribute(block, "param")));
}

void CTaliven::TagExec(CScriptBlock& block, bool)
{
    const std::string& command = Attribute(block, "command");
    // Stays null for the commands that act at once and for unknown ones, which therefore cause no
    // wait.
    bool* request = nullptr;
    if (command == "rclick") {
        request = &rclickRequested;
    } else if (command == "hide") {
        request = &hideRequested;
    } else if (command == "backlog") {
        request = &backlogRequested;
    } else if (command == "automode") {
        SetAutoMode(true, true);
    } else if (command == "skip") {
        // Skip is a toggle, so a second use turns it off again, whereas automode above only ever
        // switches on.
        SetCommandSkip(!commandSkip, true);
    } else if (command == "fullscreen") {
        OnWindowResized();
    }
    if (request) {
        *request = true;
        ChangeStatus(STATUS_WAIT);
        // A wait of zero milliseconds: the script gives up its turn with the flag raised, but asks
        // for no further delay.
        caret.waitUntil = WaitTimeAfter(0);
    }
}

void CTaliven::TagDebugPrint(CScriptBlock& block, bool)
{
    Log(Number(block, "level"), "%s(%d): %s %s", caret.file.c_str(), block.line, block.name.c_str(),
        Attribute(block, "data").c_str());
}

void CTaliven::TagDebug(CScriptBlock& block, bool)
{
    if (Has(block, "mode")) {
        debugMode = Number(block, "mode");
    }
    if (Has(block, "level")) {
        debugLevel = Number(block, "level");
    }
    // The channel is made on the first switch to mode 2 and kept when the mode changes here later,
    // so returning to 2 uses the same one.
    if (debugMode == 2 && !debuggerChannel) {
        debuggerChannel = std::make_unique<CProcessCommunication>("Taliven_Debug", 0);
    }
}

void CTaliven::TagDebugReload(CScriptBlock&, bool) { DebugReload(); }

void CTaliven::TagNothing(CScriptBlock&, bool) {}

} // namespace taliven
