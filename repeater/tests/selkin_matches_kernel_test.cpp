// selkin~ through the host gives, bit for bit, what the repeat engine gives
// when it is driven directly the way the binding should drive it: on both
// chains, with separate and shared (in-place) vectors, at vector sizes 1, 7
// and 64.
#include "chain_matrix.h"
#include "mx/host.h"
#include "selkin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Messages go in at sample positions that every vector size divides.
constexpr std::size_t stretch = 448; // 1 * 7 * 64
constexpr std::size_t length = 4 * stretch;

// A message, given once after `stretch * at` samples.
struct Send {
    std::size_t at;
    const char* text;
};

struct Case {
    const char* name;
    const char* box;
    std::int64_t repeat_count; // what the box's argument sets
    std::vector<Send> sends;
};

// A bin-index signal whose frames change length (1 sample up to several
// vectors), so that boundaries fall at every position of a vector.
std::vector<double> sync() {
    std::vector<double> v;
    const std::size_t frames[] = {3, 64, 1, 17, 100, 5, 63, 65, 2, 40, 30, 7, 128, 9, 33};
    for (std::size_t k = 0; v.size() < length; ++k)
        for (std::size_t i = 0; i < frames[k % std::size(frames)]; ++i)
            v.push_back(static_cast<double>(i));
    v.resize(length);
    return v;
}

const Case cases[] = {
    {"idle", "selkin~", 0, {{1, "bang"}}},
    {"bang_repeats_the_creation_count", "selkin~ 3", 3, {{0, "bang"}, {2, "bang"}}},
    {"numbers_arm_and_stop", "selkin~", 0, {{0, "4"}, {1, "2.7"}, {2, "-1"}, {3, "1e300"}}},
    {"powerlock_then_stop",
     "selkin~ 5",
     5,
     {{0, "bang"}, {1, "powerlock"}, {2, "stop"}, {3, "bang"}}},
    {"long_count_across_stretches", "selkin~ 1000", 1000, {{0, "bang"}}},
};

void send_to_engine(selkin_engine* e, const std::string& text) {
    if (text == "bang")
        selkin_engine_bang(e);
    else if (text == "stop")
        selkin_engine_stop(e);
    else if (text == "powerlock")
        selkin_engine_powerlock(e);
    else if (text.find_first_of(".e") != std::string::npos)
        selkin_engine_float(e, std::stod(text));
    else
        selkin_engine_int(e, std::stoll(text));
}

// The engine as the binding drives it: the creation count, the chain build
// (a 32-bit one resets the counter and the previous sample), then one block
// per vector, messages between vectors.
template <class S>
std::vector<double> drive_kernel(const Case& c, long vector_size, bool in_place) {
    const std::vector<double> input = sync();
    const std::vector<S> in(input.begin(), input.end());
    std::vector<S> out(length);
    selkin_engine e{};
    selkin_engine_init(&e, c.repeat_count);
    if constexpr (std::is_same_v<S, float>) selkin_engine_chain_reset(&e);
    const auto n = std::size_t(vector_size);
    for (std::size_t part = 0; part < length / stretch; ++part) {
        for (const Send& s : c.sends)
            if (s.at == part) send_to_engine(&e, s.text);
        for (std::size_t at = part * stretch; at < (part + 1) * stretch; at += n) {
            const S* from = in.data() + at;
            if (in_place) {
                // The outlet's vector is the inlet's: it holds the input.
                std::copy(in.begin() + long(at), in.begin() + long(at + n), out.begin() + long(at));
                from = out.data() + at;
            }
            selkin_engine_process(&e, from, out.data() + at, block_length_of(vector_size));
        }
    }
    return {out.begin(), out.end()};
}

std::vector<double> through_host(const Case& c, const mx::ChainConfig& config) {
    mx::Patch patch{chain_matrix::search_path()};
    mx::Object* obj = patch.create(c.box);
    patch.feed(obj, 0, sync());
    patch.record(obj, 0);
    patch.dsp(config);
    for (std::size_t part = 0; part < length / stretch; ++part) {
        for (const Send& s : c.sends)
            if (s.at == part) {
                EXPECT_NO_THROW(patch.send(obj, 0, s.text)) << s.text;
            }
        patch.run(long(stretch) / config.vector_size);
    }
    return patch.take_recorded(obj, 0);
}

using chain_matrix::Chain;

class SelkinMatchesKernel : public ::testing::TestWithParam<Chain> {};

TEST_P(SelkinMatchesKernel, EveryCaseBitForBit) {
    const Chain chain = GetParam();
    const mx::ChainConfig config = chain.config();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> want =
            chain.width == mx::ChainWidth::Bits64
                ? drive_kernel<double>(c, chain.vector_size, chain.in_place)
                : drive_kernel<float>(c, chain.vector_size, chain.in_place);
        const std::vector<double> got = through_host(c, config);
        chain_matrix::expect_same_bits(got, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, SelkinMatchesKernel, ::testing::ValuesIn(chain_matrix::chains()),
                         chain_matrix::name);

} // namespace
