// The WAV size limit, checked on the arithmetic (a real 4 GiB file is too
// slow for a test): a recording takes samples up to the last that its 32-bit
// sizes can describe, then none.
#include "../recording.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

TEST(WavLimit, KeepsWhatFitsUnder4GiB) {
    constexpr std::uint64_t max = mxhost::wav_record_max_frames;
    // Every sample and the header fit in a file whose sizes are 32-bit.
    EXPECT_LE(max * 4 + 4096, std::uint64_t{0xFFFFFFFF});
    const struct {
        std::uint64_t written, wanted, fits;
    } cases[] = {
        {0, 16384, 16384}, {max - 16384, 16384, 16384}, {max - 100, 16384, 100}, {max, 1, 0},
        {max + 5, 1, 0},   {0, UINT64_MAX, max},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.written) + " + " + std::to_string(c.wanted));
        EXPECT_EQ(mxhost::wav_frames_that_fit(c.written, c.wanted), c.fits);
    }
}

} // namespace

namespace {

// Windows hands over a device for these names, whatever follows the first
// dot and whatever the case; names that only begin like them are files.
TEST(WindowsDeviceName, EveryFormIsRecognised) {
    const std::pair<const char*, bool> cases[] = {
        {"CON", true},          {"con.txt", true},    {"NUL.txt", true},  {"nul.wav.txt", true},
        {"aux", true},          {"Prn.wav", true},    {"COM1.txt", true}, {"com9", true},
        {"LPT1.wav", true},     {"lpt9.txt", true},   {"nul .txt", true}, {"AUX  ", true},
        {"COM0.txt", false},    {"COM10.txt", false}, {"LPT.txt", false}, {"console.txt", false},
        {"nul_.txt", false},    {"xnul.txt", false},  {".nul", false},    {"", false},
        {"caf\xc3\xa9", false},
    };
    for (const auto& [part, device] : cases)
        EXPECT_EQ(mxhost::windows_device_name(part), device) << part;
}

} // namespace
