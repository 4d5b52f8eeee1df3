/*
 * Parses the duration text of a run into whole vectors. Text ending in ms or s is a decimal amount
 * scaled by the sample rate, v is a whole number of vectors, and a bare number counts samples;
 * each form becomes a sample count, which is capped and rounded up to vectors.
 */
#include "duration.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace mxhost {
namespace {

// A run longer than this many samples is surely a typing mistake (about 26
// days at 44.1 kHz). Counts are 64-bit on every system (a long has 32 bits
// on Windows).
constexpr double max_samples = 1e11;

// Digits with at most one point, so "2", "1.5", ".5" and "5." pass and "." does not; a string too
// long to be finite fails.
bool unsigned_decimal(const std::string& text, double& out) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    if (text.find('.') != text.rfind('.') || text == ".") return false;
    out = std::strtod(text.c_str(), nullptr);
    return std::isfinite(out);
}

// A value past the int64 range makes from_chars fail, so the text is refused.
bool unsigned_integer(const std::string& text, std::int64_t& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// Strictly longer, so a bare "s" or "ms" has no amount left and is refused.
bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() > suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::optional<std::int64_t> duration_to_vectors(const std::string& text, double sample_rate,
                                                long vector_size) {
    double samples = 0.0;
    if (ends_with(text, "ms") || ends_with(text, "s")) {
        // Every text ending in "ms" also ends in "s", so the unit is told apart here.
        bool ms = ends_with(text, "ms");
        double amount = 0.0;
        if (!unsigned_decimal(text.substr(0, text.size() - (ms ? 2 : 1)), amount)) return {};
        samples = std::round(amount * (ms ? 0.001 : 1.0) * sample_rate);
    } else if (ends_with(text, "v")) {
        std::int64_t vectors = 0;
        if (!unsigned_integer(text.substr(0, text.size() - 1), vectors)) return {};
        samples = static_cast<double>(vectors) * static_cast<double>(vector_size);
    } else {
        std::int64_t count = 0;
        if (!unsigned_integer(text, count)) return {};
        samples = static_cast<double>(count);
    }
    // Written negated so that a NaN count is refused too.
    if (!(samples <= max_samples)) return {};
    auto whole = static_cast<std::int64_t>(samples);
    // Rounds up: 500ms at 44100 Hz is 22050 samples, which is 345 vectors of 64; vector_size must
    // be above 0.
    return (whole + vector_size - 1) / vector_size;
}

} // namespace mxhost
