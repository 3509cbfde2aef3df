#pragma once

namespace taliven {

// STAND-IN for the message text renderer until the text subsystem lands: it shows nothing and
// keeps only the reveal and clear state that the interpreter's waits read. Tests set the flags.
class CTextRendererStandIn {
public:
    bool IsRevealDone() const { return revealDone; }
    bool IsClearDone() const { return clearDone; }
    // Ends the reveal at once, so the text counts as complete.
    void StopTweens() { revealDone = true; }
    void FinishTweens() { revealDone = true; }
    void StartTweens() { ++startTweensCalls; }
    void ResetLinks() { linksEnabled = true; }
    void RestoreLinks() { linksEnabled = false; }

    bool revealDone = true;
    bool clearDone = true;
    bool linksEnabled = true;
    int startTweensCalls = 0;
};

} // namespace taliven
