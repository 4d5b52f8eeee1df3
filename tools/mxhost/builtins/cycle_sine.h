// sin(2 pi cycles) from additions and multiplications alone, so that every
// build of the runner (glibc, the Microsoft C library, the web's musl, whose
// sin functions differ in the last bit) computes the same samples.
#pragma once

namespace mxhost {

// For 0 <= cycles < 1 (other values are reduced to it); within 2.3e-16 of
// the exact value, and exactly 0, 1, 0, -1 at 0, 1/4, 1/2, 3/4.
double cycle_sine(double cycles);

} // namespace mxhost
