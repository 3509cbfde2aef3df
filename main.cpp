// The process entry: the engine runs from the folder of this executable.
#include "app/StartUp.h"
#include "app/WinMain.h"
#include "platform/window/Window.h"

int main(int argc, char** argv) {
  taliven::ArgumentMap arguments;
  taliven::ParseArgumentWords(argc - 1, argv + 1, arguments);
  return taliven::WinMain(arguments, taliven::SW_SHOWNORMAL);
}
