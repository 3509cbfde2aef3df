/*
 * Keeps the parentless windows in one process-wide deque, so the current window is the oldest one
 * still listed.
 */
#include "app/WindowList.h"

#include <algorithm>

namespace taliven {

// Built on first use, so the list exists however early a window is appended.
std::deque<CWindow*>& WindowList::Entries() {
  static std::deque<CWindow*> entries;
  return entries;
}

void WindowList::Append(CWindow* window) { Entries().push_back(window); }

void WindowList::Remove(CWindow* window) {
  auto& entries = Entries();
  auto found = std::find(entries.begin(), entries.end(), window);
  if (found != entries.end()) entries.erase(found);
}

CWindow* WindowList::First() { return Entries().empty() ? nullptr : Entries().front(); }

CWindow* GetCurrentWindow() { return WindowList::First(); }

}  // namespace taliven
