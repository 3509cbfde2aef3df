/*
 * Computes the value of an animation curve at one moment, without keeping state between calls.
 * Ease takes the elapsed time t, the start value b, the total change c and the duration d, and
 * type picks the curve. Types 1 to 30 come in threes: slow start, slow end, and both joined at
 * half time. The bounce and elastic types rely on the helpers above Ease, which return or shape
 * the change alone; Ease adds the start value.
 */
#include "GRAPHICS/Easing.h"

#include <cmath>

namespace taliven {

namespace {

// These constants are single precision on purpose: the curves must match tweens made elsewhere
// bit for bit.
constexpr double kPi = 3.1415927f;
constexpr double kHalfPi = 1.5707964f;
constexpr double kTwoPi = 6.2831855f;
constexpr double kBackOvershoot = 1.70158f;
constexpr double kBounce1 = static_cast<float>(1.0 / 2.75);
constexpr double kBounce2 = static_cast<float>(2.0 / 2.75);
constexpr double kBounce25 = static_cast<float>(2.5 / 2.75);
constexpr double kBounceOff1 = static_cast<float>(1.5 / 2.75);
constexpr double kBounceOff2 = static_cast<float>(2.25 / 2.75);
constexpr double kBounceOff3 = static_cast<float>(2.625 / 2.75);
// Equals 2.75 squared, so the first arc reaches the full change just where it ends: 7.5625 * (1 /
// 2.75)² = 1.
constexpr double kBounceScale = 7.5625f;

// Four parabolas in a row, each later one centred on its own offset and lifted so that it meets
// its neighbour at the full change c. At half time u is 0.5, the second arc applies, and 7.5625 *
// (-0.04545)² + 0.75 gives about 0.7656 of c.
double BounceOut(double x, double c, double d)
{
    double u = x / d;
    if (u < kBounce1) {
        return c * kBounceScale * u * u;
    }
    if (u < kBounce2) {
        u -= kBounceOff1;
        return c * (kBounceScale * u * u + 0.75);
    }
    if (u < kBounce25) {
        u -= kBounceOff2;
        return c * (kBounceScale * u * u + 0.9375);
    }
    u -= kBounceOff3;
    return c * (kBounceScale * u * u + 0.984375);
}

double BounceIn(double x, double c, double d)
{
    // The same curve run backwards in time and turned upside down.
    return c - BounceOut(d - x, c, d);
}

struct ElasticShape {
    double amplitude;
    double shift;
    double period;
};

// The shift is chosen so that the wave cancels the whole change at its starting point. With c =
// 100, a param1 of 50 is too small and the amplitude becomes 100 with a shift of a quarter period;
// a param1 of 200 is kept, and asin(0.5) gives a twelfth of the period. Zero for either parameter
// selects its default.
ElasticShape ElasticParameters(double c, double d, double param1, double param2, double defaultPeriod)
{
    ElasticShape shape{};
    shape.period = param2 != 0.0 ? param2 : defaultPeriod * d;
    if (param1 == 0.0 || param1 < std::fabs(std::trunc(c))) {
        shape.amplitude = c;
        shape.shift = shape.period / 4.0;
    } else {
        shape.amplitude = param1;
        shape.shift = shape.period / kTwoPi * std::asin(c / param1);
    }
    return shape;
}

} // namespace

double Ease(int type, double t, double b, double c, double d, double param1, double param2)
{
    // Without a duration the end value applies at once, which also keeps the divisions below from
    // dividing by zero.
    if (d <= 0.0) {
        return b + c;
    }
    const double p = t / d;
    const double r = p - 1.0;
    // Runs from 0 to 2 over the duration, so the joined curves switch halves at q = 1.
    const double q = t / (d / 2.0);
    const double s = param1 != 0.0 ? param1 : kBackOvershoot;

    switch (type) {
    case 1:
        return b + c * p * p;
    case 2:
        return b - c * p * (p - 2.0);
    case 3:
        if (q < 1.0) {
            return b + c / 2.0 * q * q;
        } else {
            const double q1 = q - 1.0;
            // With b = 0, c = 100, d = 10 and t = 7.5, q is 1.5 and q1 is 0.5, giving -50 * (0.5 *
            // -1.5 - 1) = 87.5. At q = 1 it gives 50, where the first half ends.
            return b - c / 2.0 * (q1 * (q1 - 2.0) - 1.0);
        }
    case 4:
        return b + c * p * p * p;
    case 5:
        return b + c * (r * r * r + 1.0);
    case 6:
        if (q < 1.0) {
            return b + c / 2.0 * q * q * q;
        } else {
            const double q2 = q - 2.0;
            return b + c / 2.0 * (q2 * q2 * q2 + 2.0);
        }
    case 7:
        return b + c * p * p * p * p;
    case 8:
        // r runs from -1 to 0 and an even power loses its sign, so this curve subtracts where the
        // odd powers of types 5 and 11 add.
        return b - c * (r * r * r * r - 1.0);
    case 9:
        if (q < 1.0) {
            return b + c / 2.0 * q * q * q * q;
        } else {
            const double q2 = q - 2.0;
            return b - c / 2.0 * (q2 * q2 * q2 * q2 - 2.0);
        }
    case 10:
        return b + c * p * p * p * p * p;
    case 11:
        return b + c * (r * r * r * r * r + 1.0);
    case 12:
        if (q < 1.0) {
            return b + c / 2.0 * q * q * q * q * q;
        } else {
            const double q2 = q - 2.0;
            return b + c / 2.0 * (q2 * q2 * q2 * q2 * q2 + 2.0);
        }
    case 13:
        // The power is still 2^-10, about 0.001, at t = 0, so the start value is returned directly
        // to avoid a small jump. Types 14 and 15 treat their ends likewise.
        return t == 0.0 ? b : b + c * std::pow(2.0, 10.0 * (p - 1.0));
    case 14:
        return t == d ? b + c : b + c * (1.0 - std::pow(2.0, -10.0 * p));
    case 15:
        if (t == 0.0) {
            return b;
        }
        if (t == d) {
            return b + c;
        }
        if (q < 1.0) {
            return b + c / 2.0 * std::pow(2.0, 10.0 * (q - 1.0));
        }
        return b + c / 2.0 * (2.0 - std::pow(2.0, -10.0 * (q - 1.0)));
    case 16:
        // The root needs t to stay within 0 and d: beyond d the term 1 - p * p is negative and the
        // result is not a number.
        return b - c * (std::sqrt(1.0 - p * p) - 1.0);
    case 17:
        return b + c * std::sqrt(1.0 - r * r);
    case 18:
        if (q < 1.0) {
            return b - c / 2.0 * (std::sqrt(1.0 - q * q) - 1.0);
        } else {
            const double q2 = q - 2.0;
            return b + c / 2.0 * (std::sqrt(1.0 - q2 * q2) + 1.0);
        }
    case 19:
        return b + c - c * std::cos(p * kHalfPi);
    case 20:
        return b + c * std::sin(p * kHalfPi);
    case 21:
        return b - c / 2.0 * (std::cos(kPi * p) - 1.0);
    case 22:
        // Below p = s / (s + 1), about 0.63 with the default, the bracket is negative and the
        // value first moves away from its target. A param1 of 0 selects the default, so it cannot
        // switch the overshoot off.
        return b + c * p * p * ((s + 1.0) * p - s);
    case 23:
        return b + c * (r * r * ((s + 1.0) * r + s) + 1.0);
    case 24: {
        const double s2 = s * 1.525;
        if (q < 1.0) {
            return b + c / 2.0 * q * q * ((s2 + 1.0) * q - s2);
        }
        const double q2 = q - 2.0;
        return b + c / 2.0 * (q2 * q2 * ((s2 + 1.0) * q2 + s2) + 2.0);
    }
    case 25: {
        // Both ends are returned exactly, since the damped wave has not faded to zero at its quiet
        // end.
        if (t == 0.0) {
            return b;
        }
        if (p == 1.0) {
            return b + c;
        }
        const ElasticShape e = ElasticParameters(c, d, param1, param2, 0.3);
        return b - e.amplitude * std::pow(2.0, 10.0 * r) *
                       std::sin((d * r - e.shift) * kTwoPi / e.period);
    }
    case 26: {
        if (t == 0.0) {
            return b;
        }
        if (p == 1.0) {
            return b + c;
        }
        const ElasticShape e = ElasticParameters(c, d, param1, param2, 0.3);
        return b + c + e.amplitude * std::pow(2.0, -10.0 * p) *
                           std::sin((d * p - e.shift) * kTwoPi / e.period);
    }
    case 27: {
        if (t == 0.0) {
            return b;
        }
        if (q == 2.0) {
            return b + c;
        }
        const ElasticShape e = ElasticParameters(c, d, param1, param2, 0.45);
        const double q1 = q - 1.0;
        const double wave = std::sin((d * q1 - e.shift) * kTwoPi / e.period);
        if (q < 1.0) {
            return b - 0.5 * e.amplitude * std::pow(2.0, 10.0 * q1) * wave;
        }
        return b + c + 0.5 * e.amplitude * std::pow(2.0, -10.0 * q1) * wave;
    }
    case 28:
        return b + c - BounceOut(d - t, c, d);
    case 29:
        return b + BounceOut(t, c, d);
    case 30:
        if (t < d / 2.0) {
            // Each half runs a complete bounce at double speed and half height. At t = d / 4 the
            // helper sees half time and returns about 0.234 of c, so the value is b plus 0.117 of
            // c.
            return b + BounceIn(2.0 * t, c, d) * 0.5;
        }
        return b + BounceOut(2.0 * t - d, c, d) * 0.5 + c / 2.0;
    default:
        // Type 0 and any number without a case move at constant speed.
        return b + t * c / d;
    }
}

} // namespace taliven
