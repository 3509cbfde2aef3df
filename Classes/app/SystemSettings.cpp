/*
 * Fills the shared CDynamicVariables with the start-up settings, driven by one table that pairs an
 * INI key with a variable name, a type and a default. LoadSystemSettings parses the file into a
 * CIni, stores the defaults, then lets ReadWindowsSettings lay the section's values over them. The
 * defaults must go in first, because the overlay uses each variable's current value as its
 * fallback.
 */
#include "app/SystemSettings.h"

#include <memory>
#include <vector>

#include "base/CDynamicVariables.h"
#include "base/CTalivenPackFile.h"
#include "base/CIni.h"

namespace taliven {

namespace {

enum class Kind { Int, Bool, String };

// Both loops walk kSettings, so a new row is enough for a setting to be defaulted and read. The
// kind decides whether number or text counts; the other is ignored.
struct Setting {
  const char* key;
  const char* name;
  Kind kind;
  int number;        // default of an int or bool
  const char* text;  // default of a string
};

// In the order they are read.
const Setting kSettings[] = {
    {"WIDTH", "ini.Width", Kind::Int, 800, ""},
    {"HEIGHT", "ini.Height", Kind::Int, 600, ""},
    {"SIDECUT", "ini.SideCut", Kind::Bool, 0, ""},
    {"SIDE_PICTURE", "ini.SidePicture", Kind::String, 0, ""},
    {"SURFACE_CACHE_SIZE", "ini.SurfaceCacheSize", Kind::Int, 0, ""},
    {"BOOT", "ini.Boot", Kind::String, 0, "main.iet"},
    {"CHARSET", "ini.Charset", Kind::String, 0, "Shift_JIS"},
    {"DEBUG_MODE", "ini.DebugMode", Kind::Int, 0, ""},
    {"DEBUG_LEVEL", "ini.DebugLevel", Kind::Int, 0, ""},
    {"DEBUG_SERVER", "ini.DebugServer", Kind::Int, 0, ""},
    {"SCREEN_SAVER", "ini.ScreenSaver", Kind::Bool, 0, ""},
    {"SCREEN_SAVER_TITLE", "ini.ScreenSaverTitle", Kind::String, 0, ""},
    {"SAVEPATH", "ini.SavePath", Kind::String, 0, ""},
    {"SAVEPATH_CSIDL", "ini.SavePathCSIDL", Kind::Int, -1, ""},
    {"FRAMELESS", "ini.Frameless", Kind::Bool, 0, ""},
    {"RESIZABLE", "ini.Resizable", Kind::Bool, 0, ""},
    {"FIXED_ASPECT_RATIO", "ini.FixedAspectRatio", Kind::Bool, 0, ""},
    {"FORCE_SOFTWARE_RENDER", "ini.ForceSoftwareRender", Kind::Bool, 0, ""},
};

void StoreDefaults(CDynamicVariables& settings) {
  for (const Setting& s : kSettings) {
    switch (s.kind) {
      case Kind::Int: settings.SetInt(s.name, s.number); break;
      case Kind::Bool: settings.SetBool(s.name, s.number != 0); break;
      case Kind::String: settings.SetString(s.name, s.text); break;
    }
  }
}

}  // namespace

void ReadWindowsSettings(CDynamicVariables& settings, const CIni& ini, const std::string& section) {
  for (const Setting& s : kSettings) {
    switch (s.kind) {
      // With no WIDTH in the section, the fallback passed here is the 800 left by StoreDefaults.
      case Kind::Int: settings.SetInt(s.name, ini.GetInt(section, s.key, settings.GetInt(s.name))); break;
      case Kind::Bool: settings.SetBool(s.name, ini.GetBool(section, s.key, settings.GetBool(s.name))); break;
      case Kind::String:
        settings.SetString(s.name, ini.GetString(section, s.key, settings.GetString(s.name)));
        break;
    }
  }
}

void LoadSystemSettings(const std::string& fileName) {
  CIni ini;
  CTalivenPackFile file;
  // A false result from Open is the success case.
  if (!file.Open(fileName)) {
    int size = file.GetSize();
    // Keeps a negative size from becoming a huge unsigned allocation.
    if (size > 0) {
      std::vector<char> bytes(static_cast<size_t>(size));
      int got = file.Read(bytes.data(), uint32_t(size));
      // Parses just the bytes delivered, which may be fewer than asked for.
      if (got > 0) ini.Parse(bytes.data(), size_t(got));
    }
    file.Close();
  }
  CDynamicVariables& settings = *CDynamicVariables::GetInstance();
  // Runs even when no file opened, so a repeated load drops earlier values.
  StoreDefaults(settings);
  ReadWindowsSettings(settings, ini, "WINDOWS");
}

void LoadSystemSettings() { LoadSystemSettings("system.ini"); }

}  // namespace taliven
