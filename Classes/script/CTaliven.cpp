/*
 * Builds and tears down the interpreter's parts and holds the services they share: tag lookup,
 * logging, system variables, volumes, window layout and saving on exit. The constructor creates
 * the stage, input, script and sound objects and binds tags and keys; the destructor releases them
 * in an order that keeps late callbacks from reaching deleted objects. Script variables are the
 * meeting point at run time: InitSystemVariables publishes engine state in them, and ApplyVolumes
 * carries volumes from them to the two sound managers.
 */
#include "script/CTaliven.h"

#include "script/CTalivenLuaHost.h"

#include "GRAPHICS/TweenRegistry.h"
#include "app/CDialog.h"
#include "app/CGameWindow.h"
#include "app/CInput.h"
#include "app/IIme.h"
#include "app/ITextField.h"
#include "app/CProcessCommunication.h"
#include "babel/babel.h"
#include "base/CDynamicVariables.h"
#include "base/CTalivenPackFile.h"
#include "net/CDebugActor.h"
#include "net/CServerSocket.h"
#include "net/CTalivenHttp.h"
#include "platform/audio/Audio.h"
#include "platform/os/OsServices.h"
#include "sound/CVorbisLoader.h"
#include "sound/CWaveLoader.h"
#include "sound/Win32/CDxSoundFactory.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace taliven {

namespace {

const char* const kCredits =
    "Taliven engine\n"
    "Copyright the Taliven developers.\n"
    "\n"
    "Portions of this software are copyright The FreeType Project (www.freetype.org). All rights reserved.\n"
    "This software is based in part on the work of the Independent JPEG Group.\n"
    "libogg and libvorbis: Copyright Xiph.Org Foundation. Redistribution and use in source and binary forms, "
    "with or without modification, are permitted under the terms of the BSD licence.\n"
    "Lua 5.1: Copyright Lua.org, PUC-Rio. Permission is hereby granted, free of charge, under the MIT licence.\n"
    "libpng and zlib: Copyright the libpng and zlib authors, under the libpng and zlib licences.\n"
    "SDL2: Copyright Sam Lantinga, under the zlib licence.\n"
    "FFmpeg: under the GNU Lesser General Public License 2.1.\n";

// Returns true with text untouched when Open returns true. Otherwise text is replaced and the
// result is false, even after a short or failed read, which leaves only the bytes that were read.
bool ReadThroughPackFiles(const std::string& name, std::string& text)
{
    CTalivenPackFile file;
    if (file.Open(name)) {
        return true;
    }
    const int size = file.GetSize();
    text.assign(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    const int read = size > 0 ? file.Read(text.data(), static_cast<uint32_t>(size)) : 0;
    text.resize(read > 0 ? static_cast<size_t>(read) : 0);
    file.Close();
    return false;
}

} // namespace

// The initialisers of glyphHolder and soundLoaders use stage, so stage must be declared before
// them in the class: members are built in declaration order, not in the order of this list.
// Several parts receive *this while it is still being built, so their constructors must not use
// members that come later.
CTaliven::CTaliven(CGameWindow& window)
    : stage(std::make_unique<CStage>(window)),
      input(GetInput()),
      keyConfig(std::make_unique<CTalivenKeyConfig>()),
      variables(std::make_unique<CTalivenVariables>()),
      backLog(std::make_unique<CBackLog>(*this)),
      saveData(std::make_unique<CSaveData>(*this)),
      randomEngine(static_cast<std::mt19937::result_type>(std::time(nullptr))),
      glyphHolder(std::make_shared<CTalivenLayer>(stage->surfaceManager)),
      soundLoaders(std::make_unique<CSoundLoaders>(&stage->GetPackFileFactory())),
      http(std::make_unique<CTalivenHttp>(*this)),
      luaBinding(std::make_unique<CLua>(std::make_unique<CTalivenLuaHost>(*this))),
      dialog(std::make_unique<CDialog>()),
      window(window),
      scriptReader(ReadThroughPackFiles)
{
    BindTags();
    // Localize and WriteLogLine convert through babel, so it is initialised before the constructor
    // ends.
    babel::init();
    BindDefaultKeys();
    variables->AddQuoteChar('\'');
    // The sound device opens with the first sound and then stays open for the interpreter's life:
    // reopened at every silence it would cost a start-up delay each time, and a recording driver
    // would start its file again.
    soundPlayerFactory = std::make_unique<CDxSoundFactory>(window.GetHandle());
    soundLoaders->AddLoader(new CVorbisLoader());
    soundLoaders->AddLoader(new CWaveLoader());
    // Music and effects share one factory and one set of loaders, which must therefore exist
    // first. They have separate managers because ApplyVolumes gives each its own master volume.
    musicManager = std::make_unique<CSoundManager>(soundPlayerFactory.get(), soundLoaders.get());
    seManager = std::make_unique<CSoundManager>(soundPlayerFactory.get(), soundLoaders.get());
}

CTaliven::~CTaliven()
{
    // Connections and a running request go first: their replies read what follows.
    debugServer.reset();
    debugActorFactory.reset();
    http.reset();
    scripts.clear();
    // The fades and the transition outlive the interpreter in the registry; none may reach a
    // deleted manager or graphics system.
    for (const auto& entry : seTweens) {
        StopTween(entry.second);
    }
    StopTween(musicTween);
    StopTween(previousMusicTween);
    StopTween(transitionTween);
    if (debuggerChannel) {
        // The length of 5 is the four letters and the terminating zero.
        debuggerChannel->Send("EXIT", 5);
    }
}

void CTaliven::BindDefaultKeys()
{
    // The position of a row is its role number, so a row inserted in the middle would renumber the
    // roles after it. One code may serve several roles: 27 is bound to roles 1 and 2 among others,
    // while role 9 has 65 alone.
    static const std::vector<std::vector<int>> kRoles = {
        {1, 137, 13},
        {2, 27},
        {2, 27, 8},
        {32, 8},
        {1, 137, 13, 2, 27, 8, 32, 136, 38, 40, 65, 16, 17},
        {136, 38},
        {2, 27, 8},
        {136, 38},
        {137, 40},
        {65},
        {1, 137, 13, 2, 27, 8, 32, 136, 38, 40, 65, 16, 17},
        {2, 27, 8, 32, 136, 38, 65, 16, 17},
        {16},
        {1, 137, 13, 2, 27, 8, 32, 136, 38, 40, 65, 16, 17},
        {17},
    };
    for (size_t role = 0; role < kRoles.size(); ++role) {
        for (int code : kRoles[role]) {
            keyConfig->Bind(static_cast<int>(role), code);
        }
    }
}

// An unknown name gives null, so the result must be tested before it is called.
CTaliven::TagHandler CTaliven::FindTagHandler(const std::string& name) const
{
    auto found = tagHandlers.find(name);
    return found == tagHandlers.end() ? nullptr : found->second;
}

std::string CTaliven::Localize(const char* utf8) const
{
    // Any charset other than UTF-8 is treated as Shift_JIS.
    return charset == CharsetKind_Utf8 ? std::string(utf8) : babel::utf8_to_sjis(utf8);
}

void CTaliven::Log(int level, const char* format, ...)
{
    if (debugMode == 0 || level > debugLevel) {
        return;
    }
    // Indents by two spaces for each entry of the call stack, so a message logged three calls deep
    // starts after six.
    std::string line(2 * callStack.size(), ' ');
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(logBuffer.data(), logBuffer.size(), format, arguments);
    va_end(arguments);
    if (length > 0) {
        // vsnprintf returns the length the full text would have had, not what it stored. For a
        // 150-byte message and a 100-byte buffer it returns 150, but only 99 bytes are text. A
        // negative result leaves just the indent and the line end.
        line.append(logBuffer.data(), std::min(static_cast<size_t>(length), logBuffer.size() - 1));
    }
    line += '\n';
    WriteLogLine(line);
}

// Mode 1 writes to the console, which is given UTF-8, while mode 2 collects the line in
// debuggerLog in the game's own charset. Other modes drop it.
void CTaliven::WriteLogLine(const std::string& line)
{
    if (debugMode == 1) {
        os::WriteConsole(charset == CharsetKind_Utf8 ? line : babel::sjis_to_utf8(line));
    } else if (debugMode == 2) {
        debuggerLog += line;
    }
}

void CTaliven::InitSystemVariables()
{
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    // Stays 0 in the variable unless the setting is found and true.
    bool gles = false;
    settings.TryGetBool("OpenGLES2Capable", gles);
    variables->SetInt("s.opengles2capable", gles ? 1 : 0);
    variables->SetInt("s.engineversion", 1578);
    variables->SetInt("s.minimumsupportversion", 1103);
    variables->SetInt("s.savedataversion", 1000);
    // A folder whose name the game's charset cannot hold is shown as far as the charset can.
    variables->SetString("s.datapath", os::ShownPathOf(settings.GetString("GameDataPath")));
    variables->SetString("s.savepath", os::ShownPathOf(settings.GetString("SaveDataPath")));
    variables->SetString("s.copyright", kCredits);
    // The mirrors follow the modes: skipping may outlive a boot.
    variables->SetInt("s.status.automode", autoMode ? 1 : 0);
    variables->SetInt("s.status.commandskip", commandSkip ? 1 : 0);
    variables->SetInt("s.status.controlskip", controlSkip ? 1 : 0);
    variables->SetInt("s.status.alreadyread", currentBlockRead ? 1 : 0);
    variables->SetString("s.builddate", "Fri Mar 22 16:18:39 2013");
    // Both start equal, so a comparison finds no change of direction until screenDirection is next
    // set.
    previousScreenDirection = screenDirection;
}

// The script variables decide the volumes. Each one is compared with the manager's current value
// first, so an unchanged volume causes no call.
void CTaliven::ApplyVolumes()
{
    const int music = variables->GetInt("s.bgmvol");
    if (musicManager->GetMasterVolume() != music) {
        musicManager->SetMasterVolume(music);
    }
    const int effects = variables->GetInt("s.sevol");
    if (seManager->GetMasterVolume() != effects) {
        seManager->SetMasterVolume(effects);
    }
    // Erasing from seIds inside the loop over it would invalidate the loop's iterator, so ended
    // ids are collected first.
    std::vector<std::string> ended;
    for (const auto& [id, sound] : seIds) {
        auto tween = seTweens.find(id);
        // While a fade is registered it drives the volume, and setting the stored gain here would
        // fight it. An id with a running fade is also not checked for having ended until the fade
        // is gone.
        if (tween != seTweens.end() && IsTweenRegistered(tween->second)) {
            continue;
        }
        if (seManager->IsPlaying(static_cast<uint32_t>(sound))) {
            // A sound without a gain variable keeps its volume. With a gain of 500 and a current
            // volume of 1000, the sound is set to 500.
            if (CVariant* gain = variables->Find("s.segain." + id)) {
                const int volume = gain->GetInt();
                if (seManager->GetVolume(static_cast<uint32_t>(sound)) != volume) {
                    seManager->SetVolume(static_cast<uint32_t>(sound), volume);
                }
            }
        } else {
            ended.push_back(id);
        }
    }
    // A sound that has stopped by itself is not started again by a load either.
    for (const std::string& id : ended) {
        seIds.erase(id);
        saveData->soundRecords.erase(id);
    }
}

void CTaliven::Render() { stage->Render(); }

void CTaliven::LayoutTextField()
{
    if (stage->IsSoftware()) {
        return;
    }
    // Called before scale and offsets are read, so the field follows whatever values it leaves.
    stage->OnResize();
    if (textField) {
        // An empty text moves the field and keeps what was typed.
        textField->Open(static_cast<int>(static_cast<float>(textFieldRect.GetLeft()) * stage->scale + stage->offsetX),
                        static_cast<int>(static_cast<float>(textFieldRect.GetTop()) * stage->scale + stage->offsetY),
                        static_cast<int>(static_cast<float>(textFieldRect.GetWidth()) * stage->scale),
                        static_cast<int>(static_cast<float>(textFieldRect.GetHeight()) * stage->scale), "");
    }
}

void CTaliven::OnWindowResized()
{
    if (stage->IsSoftware()) {
        return;
    }
    window.ToggleFullScreen();
    // Comes last so that the field is placed by the geometry in force after the window call.
    LayoutTextField();
}

void CTaliven::SaveOnExit()
{
    if (autosaveMode != 0) {
        saveData->Save("autosave.dat", true);
    }
    // System data is written whatever autosaveMode says; only autosave.dat depends on it.
    saveData->SaveSystemData(true);
}

} // namespace taliven
