// Run durations to whole vectors, including counts beyond 32 bits (a long
// has 32 bits on Windows; these must not wrap or be refused there).
#include "duration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

struct Case {
    const char* text;
    double sample_rate;
    long vector_size;
    std::optional<std::int64_t> vectors;
};

const Case cases[] = {
    {"1024", 44100.0, 64, 16},
    {"1025", 44100.0, 64, 17}, // a partial vector counts whole
    {"10v", 44100.0, 64, 10},
    {"1.5s", 44100.0, 64, 1034}, // 66150 samples
    {"500ms", 48000.0, 1, 24000},
    {"3000000000", 44100.0, 1, 3000000000LL},     // beyond 2^31 samples
    {"4294967301v", 44100.0, 1, 4294967301LL},    // 2^32 + 5 vectors
    {"100000000000", 44100.0, 1, 100000000000LL}, // the longest run taken
    {"100000000001", 44100.0, 1, std::nullopt},
    {"2000000000v", 44100.0, 64, std::nullopt}, // 1.28e11 samples: too long
    {"99999999999999999999v", 44100.0, 1, std::nullopt},
    {"-5", 44100.0, 64, std::nullopt},
    {"2x", 44100.0, 64, std::nullopt},
};

TEST(Duration, ToWholeVectors) {
    for (const Case& c : cases)
        EXPECT_EQ(mxhost::duration_to_vectors(c.text, c.sample_rate, c.vector_size), c.vectors)
            << c.text;
}

} // namespace
