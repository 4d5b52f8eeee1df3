// Turns bytes into a patch session with one external: creation arguments,
// messages with extreme arguments (the integer limits, NaN, infinities, huge
// and tiny floats, unknown selectors, symbols where numbers belong), chain
// rebuilds at odd rates and sizes, and vectors of extreme input. After every
// vector and message it checks the bounds each object promises, and aborts
// with a description when one is broken.
//
// The object is chosen by its class, not by the bytes: each object's kept
// inputs (fuzz/corpus/TARGET, fuzz/regressions/TARGET) keep their meaning
// when objects are added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mx::fuzz {

// Whether the class is one of the project's objects (objects.txt).
bool is_object_class(const std::string& box_class);

// Runs one session with an object of the class; returns normally when every
// bound held.
void run_session(const std::string& box_class, const std::uint8_t* data, std::size_t size);

} // namespace mx::fuzz
