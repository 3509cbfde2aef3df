#pragma once

#include "GRAPHICS/CStage.h"
#include "app/CTalivenKeyConfig.h"
#include "base/CRect.h"
#include "script/CBackLog.h"
#include "script/CLua.h"
#include "script/CSaveData.h"
#include "script/CScriptBlock.h"
#include "script/CTalivenCaret.h"
#include "script/CTalivenDeferredEvent.h"
#include "script/CTalivenGlyphInfo.h"
#include "script/CTalivenIconInfo.h"
#include "script/CTalivenQueuedTween.h"
#include "script/CTalivenVariables.h"
#include "sound/CSoundLoaders.h"
#include "sound/CSoundManager.h"
#include "sound/ISoundPlayerFactory.h"
#include "text/CFontProperty.h"
#include "text/CTextRenderer.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace taliven {

class CDialog;
class CGameWindow;
class IIme;
class ITextField;
class CInput;
class CProcessCommunication;
class CLinkableTextRenderer;
class CTalivenHttp;
class CServerSocket;
class CDebugActorFactory;

// The scenario interpreter: loads scenario files, runs their blocks frame by frame through its
// status machine, dispatches tags to their handlers or to macros, and owns every long-lived object
// of the engine. One per process, on the start-up thread. Operations that load, find or move
// answer true on failure.
class CTaliven {
public:
    using CCaret = CTalivenCaret;
    using CGlyphInfo = CTalivenGlyphInfo;
    using CIconInfo = CTalivenIconInfo;
    using CDeferredEvent = CTalivenDeferredEvent;
    using CQueuedTween = CTalivenQueuedTween;
    using CTalivenKeyConfig = ::taliven::CTalivenKeyConfig;
    using STATUS = CTalivenCaret::STATUS;
    using enum CTalivenCaret::STATUS;
    // A tag handler: the dispatcher's expanded copy of the block and the restoring flag.
    using TagHandler = void (CTaliven::*)(CScriptBlock& block, bool restoring);
    // Reads a script file whole into text; true when it cannot be opened. The default reads
    // through the pack files.
    using ScriptReader = std::function<bool(const std::string& name, std::string& text)>;

    static constexpr size_t kLogBufferSize = 10240;
    // Calls, macros and handlers nest this deep at most; a deeper one fails like a call of a
    // missing label, so endless recursion cannot take all memory.
    static constexpr size_t kMaxCallDepth = 65536;
    // Event actions held back by a modal status, at most; beyond it the oldest pointer-motion
    // entries (rollover, rollout, drag) make room first.
    static constexpr size_t kMaxDeferredEvents = 64;
    static constexpr const char* kPlaceNotFound =
        "%s(%d): [%s file=\"%s\" label=\"%s\"] 指定された場所は見つかりません。";

    // Needs the input singleton (InitInput). Loads no script and reads no setting.
    explicit CTaliven(CGameWindow& window);
    ~CTaliven();
    CTaliven(const CTaliven&) = delete;
    CTaliven& operator=(const CTaliven&) = delete;

    // Start or restart of the game from ini.Boot; true when the boot script cannot be loaded.
    bool Boot();
    // One frame at time `now` (ms, wrapping).
    void Update(uint32_t now);
    void Render();
    STATUS GetStatus() const { return caret.GetStatus(); }
    // Sets a status with its side effects (saves, hooks, event blocks); nothing while restoring.
    void ChangeStatus(STATUS status);
    // Leaves a modal status for the one before and runs the layer events held back meanwhile.
    void ResumeStatus();

    bool Jump(std::string file, std::string label);
    bool Call(std::string file, std::string label);
    // True when the call stack was empty (nothing changes then).
    bool Return();
    // Starts an event handler block (file, label, call, handler); true when nothing ran.
    bool RunHandler(const CScriptBlock& block);
    // RunHandler for the action of an event, a link or a tween: a jump or call that finds no
    // place is logged at level 1. True when nothing ran.
    bool RunEventAction(const CScriptBlock& block);
    // The action of a layer event, a tween end, a key or a finished sound: a click or rollover
    // without the limit lifted runs only as the frame's first; modal statuses hold it back.
    void OnLayerEvent(int type, bool penetration, const CScriptBlock& block);
    // A click on a link of the message layer, held back like a layer event; when its action finds
    // no place to go the layer's links react again.
    void OnLinkClick(const std::string& messageLayer, const CScriptBlock& block);
    // True, with a level-1 message, when a block rebuilt from a save names as its handler a tag
    // that reaches outside the game (programs, plug-ins, the browser, files, the server).
    bool RefuseRestoredHandler(const CScriptBlock& block, bool restoring);
    static bool IsRefusedRestoredTag(const std::string& name);
    // Applies the refusal to what a loaded game holds outside its records: the key and system
    // event blocks and the blocks the carets run first.
    void RefuseRestoredActions();

    void Dispatch(CScriptBlock block, bool restoring);
    void CallMacro(CScriptBlock& block, bool restoring);
    // Loads name (or name + ".iet") once; name becomes the key the blocks are stored under.
    bool LoadScript(std::string& name);

    // Writes one line when debug mode is on and level is within the log level. Text is in the
    // game's character set; the console receives it as UTF-8.
    void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void InitSystemVariables();
    void ApplyVolumes();
    void LayoutTextField();
    void OnWindowResized();
    void SaveOnExit();

    bool IsSkipping() const { return skipAllowed && (commandSkip || controlSkip); }
    bool IsSoftware() const { return stage->IsSoftware(); }
    void SetAutoMode(bool on, bool force);
    void SetAutoModeAllowed(bool allowed);
    void SetSkipAllowed(bool allowed);
    void SetCommandSkip(bool on, bool force);
    void SetControlSkip(bool on, bool force);
    void ShowClickGlyph();
    void HideClickGlyph();
    void ShowLayer(const std::string& name);
    void HideLayer(const std::string& name);
    void SkipTransition();
    void StopSoundEffect(const std::string& id);
    // Plays the voice of a voice block shown again from the backlog, under the block's id like a
    // sound effect, and records nothing: the dispatcher's restoring flag keeps voice silent there.
    void ReplayVoice(const CScriptBlock& block);
    void OnDialogResult(int button, const std::string& text);
    void SetVariableText(const std::string& name, const std::string& text);
    void OnTextInputClosed();

    // The handler bound to a tag name, or null.
    TagHandler FindTagHandler(const std::string& name) const;
    size_t GetTagCount() const { return tagHandlers.size(); }
    void SetScriptReader(ScriptReader reader) { scriptReader = std::move(reader); }
    // A built-in message (UTF-8 in the source) in the game's character set.
    std::string Localize(const char* utf8) const;
    // True, with a level-1 message naming the tag and the attribute, when the attribute's file
    // name does not convert into a name of the system: nothing is read or written under it.
    bool RefuseUnconvertibleName(const CScriptBlock& block, const char* attribute);

    // Members, in the order the interpreter is built.
    std::unique_ptr<CStage> stage;
    bool clickEventThisFrame = false;
    bool rolloverEventThisFrame = false;
    bool autoModeAllowed = false;
    bool autoMode = false;
    std::map<std::string, CIconInfo> autoModeIcons;
    bool skipAllowed = true;
    bool commandSkip = false;
    bool controlSkip = false;
    std::unordered_map<std::string, TagHandler> tagHandlers;
    CInput* input = nullptr;
    std::unique_ptr<CTalivenKeyConfig> keyConfig;
    CRect textFieldRect;
    std::unique_ptr<CTalivenVariables> variables;
    std::unique_ptr<CBackLog> backLog;
    std::unique_ptr<CSaveData> saveData;
    uint32_t frameTime = 0;
    std::vector<std::function<void()>> pendingCalls;
    std::mt19937 randomEngine;
    std::uniform_int_distribution<int> randomDistribution{0, 65535};
    int32_t charset = 0;
    std::map<std::string, std::vector<std::unique_ptr<CScriptBlock>>> scripts;
    std::unordered_map<std::string, std::unordered_map<std::string, int>> labels;
    std::vector<std::string> macroFiles;
    std::map<std::string, std::unordered_set<int>> readBlocks;
    bool readTracking = true;
    // Set from the load of a game save until the next boot: script names may come from the save.
    bool scriptNamesFromSave = false;
    bool currentBlockRead = false;
    CCaret caret;
    std::deque<CCaret> callStack;
    std::deque<CDeferredEvent> deferredEvents;
    bool rclickRequested = false;
    bool hideRequested = false;
    bool backlogRequested = false;
    bool rclickAllowed = false;
    std::string rclickFile = "rclick.iet";
    bool inRclick = false;
    int32_t rclickCallDepth = 0;
    int32_t autosaveMode = 0;
    std::array<char, kLogBufferSize> logBuffer{};
    std::string debuggerLog;
    int32_t debugMode = 0;
    int32_t debugLevel = 0;
    std::string dialogVarName;
    std::string dialogTextFieldVar;
    int32_t dialogTextFieldSize = 0;
    bool stopByClick = true;
    bool stopByStop = true;
    std::vector<std::string> syncSe;
    bool skipUnread = false;
    std::string messageLayer;
    std::deque<std::string> messageLayerStack;
    bool rubyOpen = false;
    std::string rubyBase;
    std::string rubyText;
    // The default font, and per message layer its font stack and the four effect lists.
    CFontProperty fontProperty;
    std::map<std::string, std::deque<CFontProperty>> fontStacks;
    std::map<std::string, CTextRenderer::TweenList> sceInTweens;
    std::map<std::string, CTextRenderer::TweenList> sceOutTweens;
    std::map<std::string, CTextRenderer::TweenList> sceShowTweens;
    std::map<std::string, CTextRenderer::TweenList> sceHideTweens;
    const CTextRenderer::TweenList emptySceTweens;
    bool hideAllowed = false;
    std::set<std::string> hideLayers;
    bool backlogAllowed = false;
    bool backlogWrite = true;
    bool backlogIncludeFont = true;
    std::string backlogLayer = "backlog";
    std::set<std::string> backlogHideLayers;
    std::map<std::string, CIconInfo> backlogLayerIcons;
    std::map<std::string, CGlyphInfo> glyphInfos;
    // Carries a homing click-wait glyph under the empty name while the text holds it.
    std::shared_ptr<CTalivenLayer> glyphHolder;
    std::string shownGlyph;
    unsigned transitionTween = 0;
    // The open tweenset and its tweens, in tag order.
    bool tweenSetOpen = false;
    std::vector<CQueuedTween> queuedTweens;
    int32_t screenDirection = 0;
    int32_t previousScreenDirection = 0;
    std::map<int, CScriptBlock> keyEvents;
    CScriptBlock automodeInEvent;
    CScriptBlock automodeOutEvent;
    CScriptBlock commandSkipInEvent;
    CScriptBlock commandSkipOutEvent;
    CScriptBlock controlSkipInEvent;
    CScriptBlock controlSkipOutEvent;
    CScriptBlock hideInEvent;
    CScriptBlock hideOutEvent;
    CScriptBlock backlogInEvent;
    CScriptBlock backlogOutEvent;
    CScriptBlock dirChangeEvent;
    std::unique_ptr<CSoundLoaders> soundLoaders;
    std::unique_ptr<ISoundPlayerFactory> soundPlayerFactory;
    std::unique_ptr<CSoundManager> musicManager;
    int32_t musicId = 0;
    int32_t previousMusicId = 0;
    unsigned musicTween = 0;
    unsigned previousMusicTween = 0;
    std::unique_ptr<CSoundManager> seManager;
    std::map<std::string, int> seIds;
    std::map<std::string, unsigned> seTweens;
    std::string onEnterFrameHook;
    std::string onClickWaitInHook;
    std::string onClickWaitOutHook;
    std::string onSaveHook;
    std::string onLoadHook;
    std::unique_ptr<CTalivenHttp> http;
    std::unique_ptr<CLua> luaBinding;
    std::unique_ptr<CDialog> dialog;
    // The text entry of the ime tag: engine-drawn, or a field over the window; released the frame
    // after Enter.
    std::unique_ptr<IIme> imeInput;
    std::unique_ptr<ITextField> textField;
    uint32_t textInputsOpened = 0;
    // The debug server (none unless ini.DebugServer is a port from 1024 to 49151) and its factory.
    std::unique_ptr<CDebugActorFactory> debugActorFactory;
    std::unique_ptr<CServerSocket> debugServer;
    std::unique_ptr<CProcessCommunication> debuggerChannel;
    int32_t videoSkipMode = 0;
    // The window title the caption tag last set, in the game's character set.
    std::string windowCaption;

private:
    void BindTags();
    void BindDefaultKeys();
    void RunStatusLoop(uint32_t now);
    // The interactive checks of a click wait or stop; true when the frame's update ends.
    bool RunInteractiveChecks(bool& done, bool& nextPass);
    bool RunWaitChecks(uint32_t now, bool& done);
    void DebugReload();
    void EnterHiddenWindows(const std::set<std::string>& layers);
    // A 1000 ms linear alpha fade recorded on the layer.
    void FadeLayer(const std::shared_ptr<CTalivenLayer>& layer, int from, int to);
    void LeaveHiddenWindows(const std::set<std::string>& layers);
    void CallHook(std::string& hook, const char* what);
    void SendDebuggerLog();
    // A wait-until time that is never 0, the value meaning no wait.
    uint32_t WaitTimeAfter(uint32_t milliseconds) const;
    void StartReveal(bool evenWhileSkipping);
    void WriteLogLine(const std::string& line);
    // True, with a level-1 message naming the block, when no further call fits on the stack.
    bool IsCallStackFull(const CScriptBlock& block);
    // True, with a level-1 message, when the attribute's path leaves the folder it is taken in.
    bool RefusePath(const CScriptBlock& block, const char* attribute, const char* folder);

    // Flow tags.
    void TagGoto(CScriptBlock& block, bool restoring);
    void TagIf(CScriptBlock& block, bool restoring);
    void TagTag(CScriptBlock& block, bool restoring);
    void TagJump(CScriptBlock& block, bool restoring);
    void TagCall(CScriptBlock& block, bool restoring);
    void TagReturn(CScriptBlock& block, bool restoring);
    void TagExit(CScriptBlock& block, bool restoring);
    void TagLua(CScriptBlock& block, bool restoring);
    void TagWait(CScriptBlock& block, bool restoring);
    void TagClickWait(CScriptBlock& block, bool restoring);
    void TagStop(CScriptBlock& block, bool restoring);
    void TagReset(CScriptBlock& block, bool restoring);
    void TagMacroAdd(CScriptBlock& block, bool restoring);
    void TagMacroDel(CScriptBlock& block, bool restoring);
    // The var tag.
    void TagVar(CScriptBlock& block, bool restoring);
    // System and debugging tags.
    void TagCaption(CScriptBlock& block, bool restoring);
    void TagOpenBrowser(CScriptBlock& block, bool restoring);
    void TagCallNative(CScriptBlock& block, bool restoring);
    void TagExec(CScriptBlock& block, bool restoring);
    void TagDebugPrint(CScriptBlock& block, bool restoring);
    void TagDebug(CScriptBlock& block, bool restoring);
    void TagDebugReload(CScriptBlock& block, bool restoring);
    void TagNothing(CScriptBlock& block, bool restoring);
    // Message text, text style and message layer tags.
    void TagPrint(CScriptBlock& block, bool restoring);
    void TagRt(CScriptBlock& block, bool restoring);
    void TagRp(CScriptBlock& block, bool restoring);
    void TagRuby(CScriptBlock& block, bool restoring);
    void TagRubyEnd(CScriptBlock& block, bool restoring);
    void TagFont(CScriptBlock& block, bool restoring);
    void TagFontEnd(CScriptBlock& block, bool restoring);
    void TagFontInit(CScriptBlock& block, bool restoring);
    void TagFontDefault(CScriptBlock& block, bool restoring);
    void TagIndent(CScriptBlock& block, bool restoring);
    void TagProhibit(CScriptBlock& block, bool restoring);
    void TagChgMsg(CScriptBlock& block, bool restoring);
    void TagChgMsgEnd(CScriptBlock& block, bool restoring);
    void TagGlyph(CScriptBlock& block, bool restoring);
    void TagHide(CScriptBlock& block, bool restoring);
    void TagBacklog(CScriptBlock& block, bool restoring);
    void TagWriteBacklog(CScriptBlock& block, bool restoring);
    void TagSceTween(CScriptBlock& block, bool restoring);
    void TagSceIn(CScriptBlock& block, bool restoring);
    void TagSceOut(CScriptBlock& block, bool restoring);
    // The current message layer's renderer and font stack (made with the default font).
    CLinkableTextRenderer& MessageRenderer();
    std::deque<CFontProperty>& CurrentFontStack();
    void RecordText(const CScriptBlock& block, bool restoring);
    void LogOverflow(const CScriptBlock& block, const char* rest);
    // Music tags.
    void TagMusicPlay(CScriptBlock& block, bool restoring);
    void TagMusicFade(CScriptBlock& block, bool restoring);
    void TagMusicStop(CScriptBlock& block, bool restoring);
    void TagMusicCrossFade(CScriptBlock& block, bool restoring);
    // Sound-effect and voice tags.
    void TagSePlay(CScriptBlock& block, bool restoring);
    void TagSeStop(CScriptBlock& block, bool restoring);
    void TagVoice(CScriptBlock& block, bool restoring);
    void TagVoiceEnd(CScriptBlock& block, bool restoring);
    void TagVideo(CScriptBlock& block, bool restoring);
    // Starts the block's sound effect under its id; a looping one is recorded for loading when
    // `record` is set.
    void StartSoundEffect(const CScriptBlock& block, bool record);
    // A registered volume fade of one sound with the given easing; its registry id.
    unsigned StartVolumeFade(CSoundManager& manager, uint32_t id, int from, int to, int time, int easeType,
                             std::function<void()> onComplete = {});
    // Save, load, calllua and file tags.
    void TagSave(CScriptBlock& block, bool restoring);
    void TagLoad(CScriptBlock& block, bool restoring);
    void TagCallLua(CScriptBlock& block, bool restoring);
    void TagFile(CScriptBlock& block, bool restoring);
    // Mode tags.
    void TagSkip(CScriptBlock& block, bool restoring);
    void TagAutoMode(CScriptBlock& block, bool restoring);
    void TagAlreadyRead(CScriptBlock& block, bool restoring);
    void TagRclick(CScriptBlock& block, bool restoring);
    void TagAutoSave(CScriptBlock& block, bool restoring);
    // Input and text-entry tags, slider widget tags.
    void TagMouse(CScriptBlock& block, bool restoring);
    void TagKeyConfig(CScriptBlock& block, bool restoring);
    void TagIme(CScriptBlock& block, bool restoring);
    void TagDialog(CScriptBlock& block, bool restoring);
    void TagSlider(CScriptBlock& block, bool restoring);
    void TagUiDel(CScriptBlock& block, bool restoring);
    // The dialog's result in its variables (the text cut in the game's character set).
    void StoreDialogResult(int button, const std::string& text);
    // Closes the text entry of the ime tag, the text field and the dialog (at a boot).
    void CloseTextInputs();
    // Network tags.
    void TagHttp(CScriptBlock& block, bool restoring);
    void TagUnison(CScriptBlock& block, bool restoring);
    // Starts, keeps or replaces the debug server for ini.DebugServer; while the server is being
    // polled (a request it serves reached a boot) the change waits until the poll has returned.
    void SettleDebugServer();
    bool debugServerUnsettled = false;
    // Link tags.
    void TagLink(CScriptBlock& block, bool restoring);
    void TagLinkEnd(CScriptBlock& block, bool restoring);
    void TagLinkReset(CScriptBlock& block, bool restoring);
    void TagLinkDisable(CScriptBlock& block, bool restoring);
    // Layer tween tags.
    void TagLayerTween(CScriptBlock& block, bool restoring);
    void TagLayerTweenDelete(CScriptBlock& block, bool restoring);
    void TagTweenSet(CScriptBlock& block, bool restoring);
    void TagTweenSetEnd(CScriptBlock& block, bool restoring);
    // Starts waiting in this caret until nothing holds `life` any more.
    void WaitForTween(std::weak_ptr<const void> life);
    // Layer and system event tags.
    void TagLayerEvent(CScriptBlock& block, bool restoring);
    void TagSetOn(CScriptBlock& block, bool restoring);
    void TagDelOn(CScriptBlock& block, bool restoring);
    void TagLayerDrag(CScriptBlock& block, bool restoring);
    // The system event block a seton or delon tag name (after its prefix) names, or null.
    CScriptBlock* SystemEventBlock(const std::string& event);
    // Keeps one seton or delon record per layer and event: earlier ones of the event go.
    void RemoveEventRecords(const std::string& id, const std::string& event);
    void DeferEvent(CDeferredEvent event);
    void RunDeferredEvent(const CDeferredEvent& event);
    // Layer tags.
    void TagLayerCreate(CScriptBlock& block, bool restoring);
    void TagLayerDelete(CScriptBlock& block, bool restoring);
    void TagLayerProperty(CScriptBlock& block, bool restoring);
    void TagLayerEdit(CScriptBlock& block, bool restoring);
    void TagAnime(CScriptBlock& block, bool restoring);
    // Transition and screenshot tags.
    void TagTrans(CScriptBlock& block, bool restoring);
    void TagFlip(CScriptBlock& block, bool restoring);
    void TagTakeScreenshot(CScriptBlock& block, bool restoring);
    void TagSaveScreenshot(CScriptBlock& block, bool restoring);

    CGameWindow& window;
    ScriptReader scriptReader;
};

} // namespace taliven
