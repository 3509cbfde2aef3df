#pragma once

#include "base/ISerializable.h"
#include "script/CScriptBlock.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace taliven {

// The interpreter's script position: file and index of the next block, the wait it is in, blocks
// to run before the next one, and the status with the status before it. Also the unit of the call
// stack. Known to the interpreter as CTaliven::CCaret.
class CTalivenCaret : public ISerializable {
public:
    enum STATUS : int32_t {
        STATUS_RUN = 0,
        STATUS_CLICK_WAIT,
        STATUS_SKIPPABLE_WAIT,
        STATUS_STOP,
        STATUS_WAIT,
        STATUS_HIDE,
        STATUS_BACKLOG,
        STATUS_VIDEO,
        STATUS_HTTP,
        STATUS_DIALOG,
        STATUS_RESERVED,
        STATUS_RESTORE,
        STATUS_EXIT,
    };

    CTalivenCaret() = default;
    CTalivenCaret(const std::string& file, int32_t index) : file(file), index(index) {}
    CTalivenCaret(const CTalivenCaret&) = default;
    CTalivenCaret& operator=(const CTalivenCaret&) = default;
    ~CTalivenCaret() override = default;

    STATUS GetStatus() const { return status; }
    // The status pair moves on; no side effect. Setting the status it has already leaves the pair
    // as it is: a status that was its own previous one could never be left by going back.
    void SetStatus(STATUS value)
    {
        if (value == status) {
            return;
        }
        previousStatus = status;
        status = value;
    }
    // Back to the status before. What came before that is not known: running, so that going back
    // once more leaves the status too.
    void RestoreStatus()
    {
        status = previousStatus;
        previousStatus = STATUS_RUN;
    }
    // A timed wait or a text wait is pending.
    bool IsWaitPending() const { return waitUntil != 0 || waitReveal || waitClear; }
    // Whether a save may hold the status: none is written while a game is rebuilt or once it ended.
    static bool IsSavedStatus(int32_t value) { return value >= STATUS_RUN && value <= STATUS_RESERVED; }
    // A caret just read from a save: a status that needs what no save holds (the sound, movie or
    // tween of a wait, a transition, the hidden windows, the backlog's reader, a movie, a request,
    // a dialog, Lua's own state) would never be left, so it goes on running. Click waits and
    // stops stand.
    void SettleLoaded();

    // A caret saved in a wait reads back running with the waited status as its previous one; one
    // saved in a modal status reads back in the status it came from. The wait time is never written.
    void Write(CSerializer& archive) override;
    void Read(CSerializer& archive) override;

    std::string file;
    int32_t index = 0;
    uint32_t waitUntil = 0;
    bool waitReveal = false;
    bool waitClear = false;
    bool waitSound = false;
    int32_t waitSoundId = 0;
    bool waitVideo = false;
    std::string waitVideoName;
    // A sync lytween's wait: it ends when nothing holds waitTweenLife any more, which the tween
    // holds until it is deleted. Not saved.
    bool waitTween = false;
    std::weak_ptr<const void> waitTweenLife;
    // The transition tween whose end resumes this caret, 0 for none; the caret may meanwhile lie on
    // the call stack. Not saved.
    unsigned waitTransition = 0;
    std::deque<CScriptBlock> queue;
    bool noGlyph = false;
    STATUS status = STATUS_RUN;
    STATUS previousStatus = STATUS_RUN;
};

} // namespace taliven
