#pragma once
#include <deque>

namespace taliven {

class CWindow;

// The parentless windows in creation order (not owned).
class WindowList {
 public:
  static void Append(CWindow* window);
  // Removes the first entry holding the window; nothing when absent.
  static void Remove(CWindow* window);
  static CWindow* First();

 private:
  static std::deque<CWindow*>& Entries();
};

// The first parentless window still alive (the game window), null when there is none.
CWindow* GetCurrentWindow();

}  // namespace taliven
