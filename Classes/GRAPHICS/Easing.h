#pragma once

namespace taliven {

// The 31 easing types: 0 linear; then in, out and in-out of quad (1-3), cubic (4-6), quart (7-9),
// quint (10-12), expo (13-15), circ (16-18), sine (19-21), back (22-24), elastic (25-27) and
// bounce (28-30). Any other type eases linearly.
constexpr int EASE_TYPE_COUNT = 31;

// The eased value at time t of d (ms, 0 <= t <= d) from b by the change c. param1 is the back
// overshoot or the elastic amplitude, param2 the elastic period; 0 selects their defaults.
// A duration d <= 0 gives the end value b + c.
double Ease(int type, double t, double b, double c, double d, double param1 = 0.0, double param2 = 0.0);

} // namespace taliven
