#pragma once

namespace taliven {

// STAND-IN for the scenario HTTP requester until the network subsystem lands: no request ever
// runs, so a poll always reports the end.
class CTalivenHttpStandIn {
public:
    // True when the request has finished or was cancelled.
    bool Poll() { return true; }
};

} // namespace taliven
