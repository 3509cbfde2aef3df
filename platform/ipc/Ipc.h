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
// - Handles are used from one thread each. Functions returning bool answer true on failure.

#include <cstdint>
#include <string>

namespace taliven::ipc {

struct Section;
struct Event;

// Creates (or takes over a stale one of the same name) a section of `size` bytes, zero-filled.
Section* CreateSection(const std::string& name, uint32_t size);
// Opens an existing section; its size is the size the creator gave it.
Section* OpenSection(const std::string& name);
uint32_t GetSectionSize(const Section* section);
// Maps the whole section for reading and writing; null when it cannot be mapped.
unsigned char* MapSection(Section* section);
void UnmapSection(Section* section, unsigned char* view);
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

} // namespace taliven::ipc
