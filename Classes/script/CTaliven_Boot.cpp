#include "script/CTaliven.h"

#include "GRAPHICS/TweenRegistry.h"
#include "base/CDynamicVariables.h"
#include "base/CFileName.h"
#include "base/MbString.h"
#include "net/CDebugActor.h"
#include "net/CServerSocket.h"
#include "net/CTalivenHttp.h"

namespace taliven {

bool CTaliven::Boot()
{
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    std::string boot = settings.GetString("ini.Boot");
    charset = CharsetKindOfSetting(settings.GetString("ini.Charset"));
    // File names are the game's text too.
    CFileName::SetNameCharsetKind(charset);
    variables->SetCharsetKind(charset);
    stage->charset = charset;

    // The event blocks go before the modes are switched off, so a reset runs none of the old
    // game's handlers; the call stack goes with its scopes, so no stale local shadows a global.
    automodeInEvent = automodeOutEvent = CScriptBlock();
    commandSkipInEvent = commandSkipOutEvent = CScriptBlock();
    controlSkipInEvent = controlSkipOutEvent = CScriptBlock();
    hideInEvent = hideOutEvent = CScriptBlock();
    backlogInEvent = backlogOutEvent = CScriptBlock();
    dirChangeEvent = CScriptBlock();
    HideClickGlyph();
    shownGlyph.clear();
    SetAutoModeAllowed(false);
    SetSkipAllowed(true);
    autoModeIcons.clear();

    variables->Erase("");
    while (variables->TopScope()) {
        variables->PopScope();
    }
    pendingCalls.clear();
    // An input still open would go on writing into the new game and resume a status it never had.
    CloseTextInputs();
    macroFiles = {"macro.iet"};
    scriptNamesFromSave = false;
    caret = CCaret(boot, 0);
    callStack.clear();
    deferredEvents.clear();

    rclickRequested = hideRequested = backlogRequested = rclickAllowed = false;
    rclickFile = "rclick.iet";
    inRclick = false;
    rclickCallDepth = 0;
    autosaveMode = 0;
    debugMode = settings.GetInt("ini.DebugMode");
    debugLevel = settings.GetInt("ini.DebugLevel");
    stopByClick = stopByStop = true;
    syncSe.clear();
    messageLayer.clear();
    messageLayerStack.clear();
    rubyOpen = false;
    rubyBase.clear();
    rubyText.clear();
    hideAllowed = false;
    hideLayers.clear();
    backlogAllowed = false;
    backlogWrite = backlogIncludeFont = true;
    backlogLayer = "backlog";
    backlogHideLayers.clear();
    backlogLayerIcons.clear();
    glyphInfos.clear();

    FinishTween(transitionTween);
    transitionTween = 0;
    tweenSetOpen = false;
    queuedTweens.clear();
    keyEvents.clear();

    if (musicTween != 0) {
        StopTween(musicTween);
    }
    if (previousMusicTween != 0) {
        StopTween(previousMusicTween);
    }
    musicId = previousMusicId = 0;
    musicTween = previousMusicTween = 0;
    for (const auto& entry : seTweens) {
        StopTween(entry.second);
    }
    seIds.clear();
    seTweens.clear();
    musicManager.reset();
    musicManager = std::make_unique<CSoundManager>(soundPlayerFactory.get(), soundLoaders.get());
    seManager.reset();
    seManager = std::make_unique<CSoundManager>(soundPlayerFactory.get(), soundLoaders.get());
    onEnterFrameHook.clear();
    onClickWaitInHook.clear();
    onClickWaitOutHook.clear();
    onSaveHook.clear();
    onLoadHook.clear();

    // Emptied before the two first message layers record their font stacks.
    saveData->Clear();
    stage->ResetLayers();
    fontProperty = CFontProperty(CTextProperty(charset));
    fontStacks.clear();
    for (const char* id : {"backlog", ""}) {
        stage->SelectMessageLayer(id, 0);
        fontStacks[id] = {fontProperty};
        saveData->fontStackRecords[id] = fontStacks[id];
    }

    for (const char* name : {"s.bgmvol", "s.sevol", "s.voicevol", "s.automodewait"}) {
        variables->SetInt(name, 1000);
    }
    saveData->Load("saveg.dat");
    saveData->Load("system.dat");
    InitSystemVariables();
    ApplyVolumes();
    // A request of the game before must not deliver its result to this one.
    http->Cancel();
    SettleDebugServer();

    return LoadScript(caret.file);
}

void CTaliven::SettleDebugServer()
{
    const int setting = CDynamicVariables::GetInstance()->GetInt("ini.DebugServer");
    const uint16_t port = static_cast<uint16_t>(setting);
    const bool wanted = port >= 1024 && port < 49152;
    if (debugServer && wanted && debugServer->GetPort() == port) {
        return;  // kept with its connections, so the reply to a request that reset the game goes out
    }
    if (debugServer && debugServer->IsPolling()) {
        debugServerUnsettled = true;  // the server and one of its actors are on the stack
        return;
    }
    debugServerUnsettled = false;
    debugServer.reset();
    debugActorFactory.reset();
    if (!wanted) {
        return;
    }
    debugActorFactory = std::make_unique<CDebugActorFactory>(*this, port);
    debugServer = std::make_unique<CServerSocket>(*debugActorFactory, port);
    Log(0, Localize("デバッグサーバを http://127.0.0.1:%d/ で開始しました。"
                    "このマシンで動くプログラムは変数を読み、Luaを実行できます。").c_str(),
        static_cast<int>(port));
}

} // namespace taliven
