#pragma once

// Named shared memory and auto-reset events between two processes of the same user.
//
// - Names are the engine's object names (for example "Taliven_Debug_map"); the layer makes them
//   private to the user (prefixed with the user id) and creates every object with mode 0600. An
//   object of that name owned by another user is never opened.
// - The creating side owns the names: closing its handles removes them. The opening side only
//   attaches to objects that exist.
// - An event is auto-reset: signalling a signalled event changes nothing, and each signal is taken
//   by exactly one successful TryWaitEvent. Nothing here blocks.
// - A section is read and written by copies, never through a mapping: a peer that shrinks the
//   section (ftruncate) makes a copy fail with Access::Shrunk instead of faulting the process.
// - Handles are used from one thread each. Functions returning bool answer true on failure.
// - Tests keep their objects apart from other runs' with SetNameScope.

#include <cstdint>
#include <string>

namespace taliven::ipc {

struct Section;
struct Event;

enum class Access { Ok, Failed, Shrunk };

// Creates (or takes over a stale one of the same name) a section of `size` bytes, zero-filled.
Section* CreateSection(const std::string& name, uint32_t size);
// Opens an existing section; its size is the size it has at that moment.
Section* OpenSection(const std::string& name);
// The size the section was created or opened with; reads and writes stay inside it.
uint32_t GetSectionSize(const Section* section);
// Copies `bytes` bytes at `offset` out of or into the section. Failed for a null section or a
// range outside its size; Shrunk (nothing copied) when the section now holds fewer bytes than
// that size.
[[nodiscard]] Access ReadSection(Section* section, uint32_t offset, void* out, uint32_t bytes);
[[nodiscard]] Access WriteSection(Section* section, uint32_t offset, const void* data, uint32_t bytes);
// Null is ignored.
void CloseSection(Section* section);

// Creates an auto-reset event, not signalled.
Event* CreateEvent(const std::string& name);
Event* OpenEvent(const std::string& name);
bool SignalEvent(Event* event);
// Takes the signal when the event is signalled (true), else answers false at once.
bool TryWaitEvent(Event* event);
// Null is ignored.
void CloseEvent(Event* event);

// Puts every name made from now on into a scope of its own (empty: the names as given), so that
// runs of the same user at the same time never meet. The engine itself never sets one.
void SetNameScope(const std::string& scope);

} // namespace taliven::ipc
