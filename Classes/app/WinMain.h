#pragma once
#include <string>

namespace taliven {

// The process: start-up (arguments, program and game folders, root pack, "system.ini",
// screen-saver switches, save folder), the game window and its main loop, then shutdown in a
// fixed order. `commandLine` is the argument text without the program name. Always returns 0.
int WinMain(const std::string& commandLine, int showCommand);

}  // namespace taliven
