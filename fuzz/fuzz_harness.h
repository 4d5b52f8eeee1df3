// Turns bytes into a patch session with one external: creation arguments,
// messages with extreme arguments (the integer limits, NaN, infinities, huge
// and tiny floats, unknown selectors, symbols where numbers belong), chain
// rebuilds at odd rates and sizes, and vectors of extreme input. After every
// vector and message it checks the bounds each object promises, and aborts
// with a description when one is broken.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mx::fuzz {

// Runs one session; returns normally when every bound held.
void run_session(const std::uint8_t* data, std::size_t size);

} // namespace mx::fuzz
