// tivok~ through the host gives, bit for bit, what the TIA core gives when it
// is driven directly: register writes between vectors, the divisor from the
// sample rate and the playback rate before each vector, one generator call
// per vector. On its one chain (64-bit), with separate and in-place vectors,
// at vector sizes 1, 7 and 64.
#include "chain_matrix.h"
#include "mx/host.h"
#include "tia_sound.h"
#include "tivok.h"
#include "tivok_divisor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Messages go in at sample positions that every vector size divides.
constexpr std::size_t stretch = 448; // 1 * 7 * 64
constexpr std::size_t length = 4 * stretch;

// A message into an inlet, given once after `stretch * at` samples.
struct Send {
    std::size_t at;
    int inlet;
    const char* text;
};

struct Case {
    const char* name;
    double sample_rate;
    std::vector<Send> sends;
};

const std::uint16_t register_of_inlet[6] = {TIA_AUDC0, TIA_AUDF0, TIA_AUDV0,
                                            TIA_AUDC1, TIA_AUDF1, TIA_AUDV1};

const Case cases[] = {
    {"silent", 44100.0, {}},
    {"pure_tones", 44100.0, {{0, 0, "4"}, {0, 1, "7"}, {0, 2, "15"}, {1, 3, "12"}, {1, 5, "9"}}},
    {"every_sequence",
     48000.0,
     {{0, 0, "8"},
      {0, 2, "10"},
      {0, 3, "1"},
      {0, 5, "6"},
      {1, 0, "2"},
      {1, 1, "31"},
      {2, 0, "3"},
      {2, 3, "6"},
      {3, 0, "15"},
      {3, 4, "0"}}},
    {"playback_rates",
     44100.0,
     {{0, 0, "7"}, {0, 2, "12"}, {0, 6, "2.5"}, {1, 6, "0.25"}, {2, 6, "300."}, {3, 6, "-1."}}},
    {"masked_values_and_volume_changes",
     22050.0,
     {{0, 0, "17"}, {0, 2, "-1"}, {0, 1, "287"}, {1, 2, "3"}, {2, 0, "0"}, {2, 2, "200"}}},
};

// The core as the binding drives it, from the object's own 9-bit sequence
// (drawn from std::rand when the object was made).
std::vector<double> drive_kernel(const Case& c, const Tia_sound_state& made, long vector_size) {
    Tia_sound_state st;
    Tia_sound_reset(&st, 256);
    std::memcpy(st.poly9_table, made.poly9_table, sizeof st.poly9_table);
    double playback_rate = 1.0;
    std::vector<double> out(length);
    const auto n = std::size_t(vector_size);
    for (std::size_t part = 0; part < length / stretch; ++part) {
        for (const Send& s : c.sends) {
            if (s.at != part) continue;
            if (s.inlet == 6) {
                playback_rate = std::stod(s.text);
            } else {
                const auto low8 = static_cast<std::uint8_t>(std::stoll(s.text) & 0xFF);
                Update_tia_sound(&st, register_of_inlet[s.inlet], low8);
            }
        }
        for (std::size_t at = part * stretch; at < (part + 1) * stretch; at += n) {
            st.divisor = tivok_divisor(c.sample_rate, playback_rate);
            Tia_process(&st, out.data() + at, static_cast<std::uint16_t>(n));
        }
    }
    return out;
}

using chain_matrix::Chain;

class TivokMatchesKernel : public ::testing::TestWithParam<Chain> {};

TEST_P(TivokMatchesKernel, EveryCaseBitForBit) {
    const Chain chain = GetParam();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mx::Patch patch{chain_matrix::search_path()};
        mx::Object* obj = patch.create("tivok~");
        patch.record(obj, 0);
        patch.dsp({mx::ChainWidth::Bits64, c.sample_rate, chain.vector_size, chain.in_place});
        const Tia_sound_state made = static_cast<t_tivok*>(patch.record_of(obj))->x_state.tia;
        for (std::size_t part = 0; part < length / stretch; ++part) {
            for (const Send& s : c.sends)
                if (s.at == part) {
                    EXPECT_NO_THROW(patch.send(obj, s.inlet, s.text)) << s.text;
                }
            patch.run(long(stretch) / chain.vector_size);
        }
        const std::vector<double> got = patch.take_recorded(obj, 0);
        const std::vector<double> want = drive_kernel(c, made, chain.vector_size);
        chain_matrix::expect_same_bits(got, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, TivokMatchesKernel,
                         ::testing::ValuesIn(chain_matrix::chains({mx::ChainWidth::Bits64})),
                         chain_matrix::name);

} // namespace
