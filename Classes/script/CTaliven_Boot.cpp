#include "script/CTaliven.h"

#include "GRAPHICS/TweenRegistry.h"
#include "base/CDynamicVariables.h"
#include "base/MbString.h"

namespace taliven {

bool CTaliven::Boot()
{
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    std::string boot = settings.GetString("ini.Boot");
    if (ToLowerMb(settings.GetString("ini.Charset")) == "utf-8") {
        charset = CharsetKind_Utf8;
    } else {
        charset = CharsetKind_ShiftJis;
    }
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
    macroFiles = {"macro.iet"};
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
    fontProperty = CFontProperty();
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
    // The debug server comes with the network subsystem; ini.DebugServer is read then.

    return LoadScript(caret.file);
}

} // namespace taliven
