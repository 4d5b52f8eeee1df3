// duvane~ through the host gives, bit for bit, what the kernel gives when it
// is driven directly the way the binding should drive it: on both chains,
// with separate and shared (in-place) vectors, at vector sizes 1, 7 and 64.
#include "chain_matrix.h"
#include "duvane.h"
#include "mx/host.h"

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
constexpr std::size_t length = 3 * stretch;
constexpr double sample_rate = 44100.0;

// A message into an inlet, given once after `stretch * at` samples.
struct Send {
    std::size_t at;
    int inlet;
    const char* text;
};

struct Case {
    const char* name;
    const char* box;
    double freq, q; // what the box's arguments set
    bool cutoff_signal, q_signal;
    std::vector<Send> sends;
};

// Audio with edges, a tone and silence; cutoff and q signals that sweep.
std::vector<double> audio() {
    std::vector<double> v(length);
    for (std::size_t t = 0; t < length; ++t)
        v[t] = std::sin(0.07 * double(t)) * 0.8 + ((t % 101) == 0 ? 1.0 : 0.0) -
               ((t / 300) % 2 == 1 ? 0.5 : 0.0);
    return v;
}
std::vector<double> cutoff_sweep() {
    std::vector<double> v(length);
    for (std::size_t t = 0; t < length; ++t)
        v[t] = 150.0 + double(t % 700) * 13.25;
    return v;
}
std::vector<double> q_sweep() {
    std::vector<double> v(length);
    for (std::size_t t = 0; t < length; ++t)
        v[t] = 0.05 + double(t % 260) * 0.0041;
    return v;
}

const Case cases[] = {
    {"lowpass", "duvane~ 1000 0.5", 1000.0, 0.5, false, false, {}},
    {"modes_and_numbers",
     "duvane~ 800 0.3",
     800.0,
     0.3,
     false,
     false,
     {{0, 0, "1"}, {1, 1, "3500."}, {1, 0, "2"}, {2, 2, "0.95"}, {2, 0, "3"}}},
    {"clear_while_running", "duvane~ 2000 0.9", 2000.0, 0.9, false, false, {{1, 0, "clear"}}},
    {"unknown_mode_then_back",
     "duvane~ 1200 0.6",
     1200.0,
     0.6,
     false,
     false,
     {{0, 0, "9"}, {1, 0, "0"}}},
    {"cutoff_signal", "duvane~ 5 0.5", 5.0, 0.5, true, false, {{0, 0, "2"}}},
    {"both_signals", "duvane~", 0.0, 0.0, true, true, {{0, 0, "3"}, {1, 0, "1"}}},
};

// The kernel as the binding drives it: parameters from the box, the chain
// build's rate, flags and reset, then one block per vector.
template <class S> class Direct {
  public:
    Direct(const Case& c, long vector_size, bool in_place)
        : vector_size_(std::size_t(vector_size)), in_place_(in_place) {
        st_.freq = c.freq;
        st_.q = c.q;
        duvane_filter_set_rate(&st_, sample_rate);
        st_.freq_is_signal = c.cutoff_signal ? 1 : 0;
        st_.q_is_signal = c.q_signal ? 1 : 0;
        duvane_filter_reset(&st_);
    }

    void send(int inlet, const std::string& text) {
        if (text == "clear")
            duvane_filter_request_clear(&st_);
        else if (text.find('.') == std::string::npos)
            st_.mode = static_cast<std::int32_t>(std::stol(text));
        else if (inlet == 1)
            st_.freq = std::stod(text);
        else if (inlet == 2)
            st_.q = std::stod(text);
    }

    // Samples [from, to) of the three inputs, one vector at a time.
    void run(const std::vector<S>& in, const std::vector<S>& f, const std::vector<S>& q,
             std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; at += vector_size_) {
            const auto n = block_length_of(std::int64_t(vector_size_));
            if (in_place_) {
                // The outlet's vector is the inlet's: it holds the input.
                std::copy(in.begin() + long(at), in.begin() + long(at + vector_size_),
                          out_.begin() + long(at));
                duvane_filter_process(&st_, out_.data() + at, f.data() + at, q.data() + at,
                                      out_.data() + at, n);
            } else {
                duvane_filter_process(&st_, in.data() + at, f.data() + at, q.data() + at,
                                      out_.data() + at, n);
            }
        }
    }

    std::vector<double> output() const { return {out_.begin(), out_.end()}; }

  private:
    duvane_filter st_;
    std::size_t vector_size_;
    bool in_place_;
    std::vector<S> out_ = std::vector<S>(length);
};

template <class S>
std::vector<double> drive_kernel(const Case& c, long vector_size, bool in_place) {
    const auto narrow = [](const std::vector<double>& v) {
        return std::vector<S>(v.begin(), v.end());
    };
    const std::vector<S> in = narrow(audio());
    // Unconnected parameter inlets carry zeros, which the kernel never reads.
    const std::vector<S> f = c.cutoff_signal ? narrow(cutoff_sweep()) : std::vector<S>(length);
    const std::vector<S> q = c.q_signal ? narrow(q_sweep()) : std::vector<S>(length);
    Direct<S> direct(c, vector_size, in_place);
    for (std::size_t part = 0; part < length / stretch; ++part) {
        for (const Send& s : c.sends)
            if (s.at == part) direct.send(s.inlet, s.text);
        direct.run(in, f, q, part * stretch, (part + 1) * stretch);
    }
    return direct.output();
}

std::vector<double> through_host(const Case& c, const mx::ChainConfig& config) {
    mx::Patch patch;
    mx::Object* obj = patch.create(c.box);
    patch.feed(obj, 0, audio());
    if (c.cutoff_signal) patch.feed(obj, 1, cutoff_sweep());
    if (c.q_signal) patch.feed(obj, 2, q_sweep());
    patch.record(obj, 0);
    patch.dsp(config);
    for (std::size_t part = 0; part < length / stretch; ++part) {
        for (const Send& s : c.sends)
            if (s.at == part) {
                EXPECT_NO_THROW(patch.send(obj, s.inlet, s.text)) << s.text;
            }
        patch.run(long(stretch) / config.vector_size);
    }
    return patch.take_recorded(obj, 0);
}

using chain_matrix::Chain;

class DuvaneMatchesKernel : public ::testing::TestWithParam<Chain> {};

TEST_P(DuvaneMatchesKernel, EveryCaseBitForBit) {
    const Chain chain = GetParam();
    const mx::ChainConfig config = chain.config(sample_rate);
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

INSTANTIATE_TEST_SUITE_P(Chains, DuvaneMatchesKernel, ::testing::ValuesIn(chain_matrix::chains()),
                         chain_matrix::name);

} // namespace
