#include "app/WinMain.h"

#include <memory>

#include "GRAPHICS/CStage.h"
#include "GRAPHICS/TweenRegistry.h"
#include "app/CInput.h"
#include "app/CMainWindow.h"
#include "app/CTimer.h"
#include "app/OsHelpers.h"
#include "app/StartUp.h"
#include "app/SystemSettings.h"
#include "babel/babel.h"
#include "base/CDynamicVariables.h"
#include "base/CFileName.h"
#include "base/CPackFile.h"
#include "base/MbString.h"
#include "platform/gdi/FontConfigurationPreload.h"
#include "platform/ime/Ime.h"
#include "platform/os/OsServices.h"
#include "script/CSaveFile.h"
#include "platform/window/Window.h"

namespace taliven {

namespace {

const char* const kStartUpErrorCaption = "起動エラー";
const char* const kStartUpErrorText =
    "ウィンドウの生成に失敗したか、起動スクリプトの読み込みに失敗したため、エンジンを起動できません。";

// Text from the game's files, for the desktop.
std::string DesktopTextOf(const std::string& gameText) {
  const CharsetKind charset = CharsetKindOfSetting(CDynamicVariables::GetInstance()->GetString("ini.Charset"));
  return charset == CharsetKind_Utf8 ? gameText : babel::sjis_to_utf8(gameText);
}

// The executable's path and folder in the engine's form under the names' charset; the folder
// becomes the working folder, and the root pack is chosen beside the executable.
void SettleGameFolder(CDynamicVariables& settings) {
  const std::string executable = os::GetExecutablePath();
  settings.SetString("ApplicationPath", executable);
  const std::string gameFolder = CFileName(executable).GetDirectory();
  SetCurrentDir(gameFolder);
  settings.SetString("GameDataPath", gameFolder);
  CPackFile::rootPackName = ChooseRootPack(executable);
}

std::uint32_t WindowStyleOf(const CDynamicVariables& settings) {
  if (settings.GetBool("ini.Frameless")) return WS_POPUP;
  if (settings.GetBool("ini.Resizable")) return WS_OVERLAPPEDWINDOW;
  return WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
}

void Shutdown(std::unique_ptr<CMainWindow> mainWindow) {
  mainWindow.reset();
  CDynamicVariables::DestroyInstance();
  DeleteInput();
  DeleteTimer();
  DeleteAllTweens();
  ShutdownImeSystem();
  ShutdownWindowSystem();
}

}  // namespace

int WinMain(const std::string& commandLine, int showCommand) {
  // Overlaps the font set-up with the window system's start; both stand before the first frame.
  const FontConfigurationPreload fontConfiguration;
  CDynamicVariables& settings = *CDynamicVariables::GetInstance();
  ArgumentMap arguments;
  ParseCommandLine(commandLine.c_str(), arguments);
  settings.SetStringMap("ApplicationArguments", arguments);

  SettleGameFolder(settings);
  LoadSystemSettings();
  // Only system.ini names the game's charset, and the folders are the game's text: settled again
  // in it (the root pack mounted under its old name is dropped when that name changes).
  const CharsetKind charset = CharsetKindOfSetting(settings.GetString("ini.Charset"));
  if (charset != CFileName::NameCharsetKind()) {
    const std::string oldRootPack = CPackFile::rootPackName;
    CFileName::SetNameCharsetKind(charset);
    SettleGameFolder(settings);
    if (CPackFile::rootPackName != oldRootPack) CPackFile::ClearCache();
  }
  const std::string executable = settings.GetString("ApplicationPath");
  const std::string gameFolder = settings.GetString("GameDataPath");
  // A pack beside the executable that opens but does not read is worth a word: every game file
  // is then missing.
  if (CPackFile::rootPackName != executable && CPackFile().MountPack(CPackFile::rootPackName))
    os::WriteDiagnostic(os::NativePathOf(CPackFile::rootPackName) + ": the root pack cannot be read");

  if (settings.GetBool("ini.ScreenSaver")) {
    bool preview = arguments.count("p") || arguments.count("P");
    bool run = arguments.count("s") || arguments.count("S");
    if (preview || !run) {
      if (!preview) WindowSystem().ShowMessageBox(nullptr, DesktopTextOf(settings.GetString("ini.ScreenSaverTitle")), "", MB_OK);
      CDynamicVariables::DestroyInstance();
      ShutdownWindowSystem();
      return 0;
    }
  }

  settings.SetString("SaveDataPath", SettleSaveFolder(gameFolder, settings.GetString("ini.SavePath"),
                                                      settings.GetInt("ini.SavePathCSIDL")));
  // A run killed while saving leaves its temporary file; the save it was to replace is whole.
  CSaveFile::RemoveStaleTemporaries(settings.GetString("SaveDataPath"));

  CStage::PrepareWindows();
  auto mainWindow = std::make_unique<CMainWindow>();
  int exitCode = 0;
  if (mainWindow->Create(CWindow::CENTRED, CWindow::CENTRED, settings.GetInt("ini.Width"), settings.GetInt("ini.Height"),
                         1, "Taliven", "", WindowStyleOf(settings), showCommand, nullptr)) {
    WindowSystem().ShowMessageBox(nullptr, kStartUpErrorText, kStartUpErrorCaption, MB_ICONERROR | MB_OK);
    // A game that could not start is a failure to whoever started it.
    exitCode = 1;
  } else {
    mainWindow->Run();
  }
  Shutdown(std::move(mainWindow));
  return exitCode;
}

}  // namespace taliven
