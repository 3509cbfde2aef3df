#pragma once
#include "app/StartUp.h"

namespace taliven {

// The process: start-up (arguments, program and game folders, root pack, "system.ini",
// screen-saver switches, save folder), the game window and its main loop, then shutdown in a
// fixed order. `arguments` are the process's, read by ParseCommandLine or ParseArgumentWords.
// Returns 0, or 1 when the game could not start.
int WinMain(const ArgumentMap& arguments, int showCommand);

}  // namespace taliven
