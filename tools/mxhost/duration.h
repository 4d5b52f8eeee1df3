// Durations of "run": "2s", "1.5s", "500ms", "1024" (samples), "10v" (vectors).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mxhost {

// The number of whole vectors that cover the duration (a partial vector counts
// as a whole one), or nullopt when the text is no duration or is too long.
std::optional<std::int64_t> duration_to_vectors(const std::string& text, double sample_rate,
                                                long vector_size);

} // namespace mxhost
