#pragma once

#include "GRAPHICS/IDisplayObject.h"
#include "GRAPHICS/TTween.h"

#include <memory>
#include <string>

namespace taliven {

// A lytween made while a tweenset is open, with the layer it was made for: at /tweenset it joins
// the queue only when its id still names that very layer. Known to the interpreter as
// CTaliven::CQueuedTween.
struct CTalivenQueuedTween {
    std::unique_ptr<TTween<int>> tween;
    std::string id;
    std::weak_ptr<IDisplayObject> target;
    // Held by the tween of a sync lytween; the wait that starts at /tweenset ends when it goes.
    std::weak_ptr<const void> syncLife;
};

} // namespace taliven
