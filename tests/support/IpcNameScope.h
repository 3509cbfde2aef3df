#pragma once
#include <string>

namespace taliven::testing {

// The scope every test binary puts its shared-memory and event names in, private to the process
// (its id), so that suites run at the same time by the same user never meet on a name.
const std::string& IpcNameScope();

// The system's name of a section or event that the process made under `name`.
std::string SystemIpcName(const std::string& name);

}  // namespace taliven::testing
