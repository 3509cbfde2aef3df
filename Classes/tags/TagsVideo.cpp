#include "script/CTaliven.h"
#include "tags/TagAttributes.h"

namespace taliven {

using tags::Has;
using tags::Number;

void CTaliven::TagVideo(CScriptBlock& block, bool)
{
    if (Has(block, "id")) {
        // The layer form plays a .mja frame animation under the id; until the .mja reader is
        // part of the build it changes nothing.
        return;
    }
    // A movie is never recorded: a loaded game does not play it again. One that cannot start
    // lets the script go on at once rather than entering the video status for a frame.
    videoSkipMode = Has(block, "skip") ? Number(block, "skip") : 1;
    if (stage->video->Play(tags::Attribute(block, "file"))) {
        return;
    }
    // A movie started from inside the video status (a Lua hook) takes the first one's place;
    // entering the status again would make it its own previous status, never left.
    if (GetStatus() != STATUS_VIDEO) {
        ChangeStatus(STATUS_VIDEO);
    }
}

} // namespace taliven
