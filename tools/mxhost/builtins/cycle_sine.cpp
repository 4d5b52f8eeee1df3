// The phase is folded into the first eighth of a cycle (the symmetries of
// sine and cosine), where the Taylor series of either, up to the power 17
// or 18, is exact to well below one unit in the last place.
#include "cycle_sine.h"

#include <cmath>

namespace mxhost {
namespace {

constexpr double two_pi = 6.283185307179586;

// sin t for |t| <= pi/4, by Horner's rule on t^2.
double sine_near_zero(double t) {
    const double t2 = t * t;
    double sum = 1.0;
    for (int n = 17; n >= 3; n -= 2)
        sum = 1.0 - t2 / (n * (n - 1)) * sum;
    return t * sum;
}

// cos t for |t| <= pi/4.
double cosine_near_zero(double t) {
    const double t2 = t * t;
    double sum = 1.0;
    for (int n = 18; n >= 2; n -= 2)
        sum = 1.0 - t2 / (n * (n - 1)) * sum;
    return sum;
}

} // namespace

double cycle_sine(double cycles) {
    if (!std::isfinite(cycles)) return std::nan("");
    double x = cycles - std::floor(cycles); // 0 <= x < 1 (1 only by rounding)
    double sign = 1.0;
    if (x >= 0.5) {
        x -= 0.5;
        sign = -1.0;
    }
    if (x > 0.25) x = 0.5 - x; // sin(pi - a) = sin a; now 0 <= x <= 1/4
    if (x <= 0.125) return sign * sine_near_zero(two_pi * x);
    return sign * cosine_near_zero(two_pi * (0.25 - x));
}

} // namespace mxhost
