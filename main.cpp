// The process entry: the engine runs from the folder of this executable.
#include "app/StartUp.h"
#include "app/WinMain.h"
#include "platform/window/Window.h"

int main(int argc, char** argv) {
  return taliven::WinMain(taliven::JoinCommandLine(argc - 1, argv + 1), taliven::SW_SHOWNORMAL);
}
