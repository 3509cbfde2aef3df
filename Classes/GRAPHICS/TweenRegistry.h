#pragma once

#include "GRAPHICS/ITween.h"
#include "GRAPHICS/TTween.h"

namespace taliven {

// The process-wide tween registry. Ids start at 1 and are never reused within a run; 0 is never
// an id. A registered tween is owned by the registry. Start-up thread only.

// Stores the tween and returns its id. A tween registered during UpdateAllTweens is live at once
// (IsTweenRegistered) but first updated in the next pass.
unsigned RegisterTween(ITween* tween);
// True while the tween under the id has not been deleted by a pass.
bool IsTweenRegistered(unsigned id);
// Stop or Finish the tween under the id; an unknown or already deleted id is ignored.
void StopTween(unsigned id);
void FinishTween(unsigned id);
// The int tween under the id, or null for an unknown id or another kind of tween.
TTween<int>* FindIntTween(unsigned id);
// Updates every registered tween with the frame time, in the order of their ids, and deletes those
// that have ended.
void UpdateAllTweens(unsigned now);
// Deletes every tween still registered; ids keep counting on.
void DeleteAllTweens();

} // namespace taliven
