// The shortest decimal text of a double that reads back as the same double,
// written as std::to_chars(first, last, value) writes it: plain or with an
// exponent ("1e+20", "1e-07"), whichever is shorter, plain on a tie. Ours,
// because the web build's C++ library has no to_chars for floating point,
// and both builds must print the same messages.
#pragma once

#include <string>

namespace mx::rt {

std::string shortest_decimal(double value);

} // namespace mx::rt
