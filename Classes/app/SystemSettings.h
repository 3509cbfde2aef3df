#pragma once
#include <string>

namespace taliven {

class CDynamicVariables;
class CIni;

// The 18 start-up settings: defaults first, then the section "WINDOWS" of "system.ini" (found as
// a loose file in the current folder or in the packs). A missing file leaves the defaults.
void LoadSystemSettings();
// The same from the named file.
void LoadSystemSettings(const std::string& fileName);
// Each setting takes the section's value, with the setting's current value as the default, and is
// stored back under its own type (int, bool or string).
void ReadWindowsSettings(CDynamicVariables& settings, const CIni& ini, const std::string& section);

}  // namespace taliven
