// duvane~ loaded as a module and driven through the host. Output against the
// kernel over every chain configuration is in duvane_matches_kernel_test.cpp.
#include "duvane.h"
#include "duvane_worked_example.h"
#include "mx/host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

duvane_filter& filter_of(mx::Patch& p, mx::Object* obj) {
    return static_cast<t_duvane*>(p.record_of(obj))->x_state;
}

// The console lines posted so far, each as "post|<text>" or "error|<text>".
std::vector<std::string> console_texts() {
    std::vector<std::string> texts;
    for (const auto& line : mx::console_lines())
        texts.push_back((line.error ? "error|" : "post|") + line.text);
    return texts;
}

mx::ChainConfig chain(mx::ChainWidth width, double sr = 44100.0, long vector = 64,
                      bool in_place = false) {
    mx::ChainConfig c;
    c.width = width;
    c.sample_rate = sr;
    c.vector_size = vector;
    c.in_place = in_place;
    return c;
}

// ---- constructor ----

struct CreationCase {
    const char* box;
    double freq, q;
    std::vector<std::string> posted;
};

TEST(DuvaneHost, CreationArgumentsAndTheirConsoleTexts) {
    const std::string bad_freq = "post|duvane~: expected number for param 1 (frequency)";
    const std::string bad_q = "post|duvane~: expected float for param 2 (resonance)";
    const CreationCase cases[] = {
        {"duvane~", 0.0, 0.0, {}},
        {"duvane~ 1000 0.7", 1000.0, 0.7, {}},
        {"duvane~ 1000.5", 1000.5, 0.0, {}},
        {"duvane~ 1000 1", 1000.0, 0.0, {bad_q}},
        {"duvane~ foo", 0.0, 0.0, {bad_freq}},
        {"duvane~ foo bar", 0.0, 0.0, {bad_freq, bad_q}},
        {"duvane~ foo 0.5", 0.0, 0.5, {bad_freq}},
        {"duvane~ -20 0.9 2", -20.0, 0.9, {}},
    };
    for (const CreationCase& c : cases) {
        mx::console_clear();
        mx::Patch p;
        mx::Object* obj = p.create(c.box);
        const duvane_filter& f = filter_of(p, obj);
        EXPECT_EQ(f.freq.load(), c.freq) << c.box;
        EXPECT_EQ(f.q.load(), c.q) << c.box;
        EXPECT_EQ(f.mode.load(), DUVANE_LOWPASS) << c.box;
        EXPECT_EQ(f.band, 0.0);
        EXPECT_EQ(f.low, 0.0);
        EXPECT_EQ(f.smoothed, 0.0);
        EXPECT_EQ(console_texts(), c.posted) << c.box;
    }
}

TEST(DuvaneHost, PortsAndAssistTexts) {
    mx::Patch p;
    mx::Object* obj = p.create("duvane~");
    ASSERT_EQ(p.inlet_count(obj), 3);
    ASSERT_EQ(p.outlet_count(obj), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(p.inlet_takes_signal(obj, i));
    EXPECT_TRUE(p.outlet_is_signal(obj, 0));

    struct {
        long direction, index;
        const char* text; // nullptr: buffer left untouched
    } cases[] = {
        {ASSIST_INLET, 0, "(signal) audio in"},
        {ASSIST_INLET, 1, "(signal/float) cutoff frequency"},
        {ASSIST_INLET, 2, "(signal/float) q"},
        {ASSIST_OUTLET, 0, "(signal) signal out"},
        {ASSIST_INLET, 3, nullptr},
        {ASSIST_INLET, -1, nullptr},
        {ASSIST_OUTLET, 1, nullptr},
    };
    for (const auto& c : cases) {
        const auto a = p.assist(obj, c.direction, c.index);
        if (c.text) {
            EXPECT_TRUE(a.written) << c.direction << " " << c.index;
            EXPECT_EQ(a.text, c.text);
        } else {
            EXPECT_FALSE(a.written) << c.direction << " " << c.index << ": " << a.text;
        }
    }
}

// ---- messages ----

struct MessageCase {
    int inlet;
    const char* message;
    double freq, q;
    std::int32_t mode;
};

// Starting from "duvane~ 1000 0.5": an int anywhere selects the response, a
// float sets the parameter of its inlet, and the audio inlet ignores floats.
TEST(DuvaneHost, IntAndFloatAtEachInlet) {
    const MessageCase cases[] = {
        {0, "1", 1000.0, 0.5, 1},
        {0, "440.", 1000.0, 0.5, 0},
        {1, "2", 1000.0, 0.5, 2},
        {1, "2.0", 2.0, 0.5, 0},
        {1, "-5.5", -5.5, 0.5, 0},
        {2, "3", 1000.0, 0.5, 3},
        {2, "0.8", 1000.0, 0.8, 0},
        {2, "7", 1000.0, 0.5, 7},
        {1, "-1", 1000.0, 0.5, -1},
        {0, "4294967298", 1000.0, 0.5, 2}, // only the low 32 bits count
        {0, "-4294967295", 1000.0, 0.5, 1},
        {0, "2147483648", 1000.0, 0.5, -2147483647 - 1},
    };
    for (const MessageCase& c : cases) {
        mx::console_clear();
        mx::Patch p;
        mx::Object* obj = p.create("duvane~ 1000 0.5");
        EXPECT_NO_THROW(p.send(obj, c.inlet, c.message)) << c.inlet << " " << c.message;
        const duvane_filter& f = filter_of(p, obj);
        EXPECT_EQ(f.freq.load(), c.freq) << c.inlet << " " << c.message;
        EXPECT_EQ(f.q.load(), c.q) << c.inlet << " " << c.message;
        EXPECT_EQ(f.mode.load(), c.mode) << c.inlet << " " << c.message;
        EXPECT_TRUE(mx::console_lines().empty()) << c.inlet << " " << c.message;
    }
}

// ---- signal chains ----

TEST(DuvaneHost, ConnectionFlagsComeFromTheChain) {
    mx::Patch p;
    mx::Object* a = p.create("duvane~ 1000 0.5");
    mx::Object* b = p.create("duvane~ 1000 0.5");
    mx::Object* c = p.create("duvane~ 1000 0.5");
    p.dsp(chain(mx::ChainWidth::Bits64));
    EXPECT_EQ(filter_of(p, c).freq_is_signal, 0);
    EXPECT_EQ(filter_of(p, c).q_is_signal, 0);

    p.connect(a, 0, c, 2);
    p.dsp(chain(mx::ChainWidth::Bits64));
    EXPECT_EQ(filter_of(p, c).freq_is_signal, 0);
    EXPECT_NE(filter_of(p, c).q_is_signal, 0);

    p.connect(a, 0, c, 1);
    p.connect(b, 0, c, 1);
    p.dsp(chain(mx::ChainWidth::Bits32));
    EXPECT_NE(filter_of(p, c).freq_is_signal, 0);
    EXPECT_NE(filter_of(p, c).q_is_signal, 0);
    EXPECT_EQ(filter_of(p, a).freq_is_signal, 0);

    mx::Object* d = p.create("duvane~");
    p.feed(d, 1, {500.0});
    p.dsp(chain(mx::ChainWidth::Bits32));
    EXPECT_NE(filter_of(p, d).freq_is_signal, 0);
    EXPECT_EQ(filter_of(p, d).q_is_signal, 0);
}

TEST(DuvaneHost, EveryChainBuildClearsTheState) {
    for (auto width : {mx::ChainWidth::Bits64, mx::ChainWidth::Bits32}) {
        mx::Patch p;
        mx::Object* obj = p.create("duvane~ 1000 0.5");
        p.feed(obj, 0, std::vector<double>(64, 1.0));
        p.dsp(chain(width, 48000.0));
        p.run(1);
        duvane_filter& f = filter_of(p, obj);
        ASSERT_NE(f.band, 0.0);
        ASSERT_NE(f.low, 0.0);
        ASSERT_NE(f.smoothed, 0.0);
        p.dsp(chain(width, 22050.0));
        EXPECT_EQ(f.band, 0.0);
        EXPECT_EQ(f.low, 0.0);
        EXPECT_EQ(f.smoothed, 0.0);
        EXPECT_EQ(f.sr, 22050.0);
        EXPECT_EQ(f.sr_recip, 1.0 / 22050.0);
    }
}

// A disabled object writes nothing and changes nothing, and the chain goes on
// past it (on the 32-bit chain, through the address its routine returns).
TEST(DuvaneHost, DisabledObjectIsSkipped) {
    for (auto width : {mx::ChainWidth::Bits64, mx::ChainWidth::Bits32}) {
        mx::Patch p;
        mx::Object* off = p.create("duvane~ 1000 0.5");
        mx::Object* on = p.create("duvane~ 1000 0.5");
        // Every inlet is fed and recorded before the chain is built: a new
        // feed or recording is a new cord, which rebuilds the chain, and a
        // rebuild clears the state.
        p.feed(off, 0, std::vector<double>(64, 1.0));
        p.feed(on, 0, {});
        p.record(on, 0);
        p.dsp(chain(width));
        p.run(1);
        duvane_filter& f = filter_of(p, off);
        const double b = f.band, l = f.low, s = f.smoothed;
        p.set_disabled(off, true);
        p.send(off, 1, "3000.");
        p.send(off, 0, "clear");
        p.feed(off, 0, std::vector<double>(64, 1.0));
        p.send(on, 0, "clear");
        p.feed(on, 0, {1.0});
        p.take_recorded(on, 0);
        p.run(3);
        EXPECT_EQ(f.band, b);
        EXPECT_EQ(f.low, l);
        EXPECT_EQ(f.smoothed, s);
        EXPECT_EQ(p.recorded(on, 0).size(), 3u * 64u);
        EXPECT_EQ(p.recorded(on, 0)[1], width == mx::ChainWidth::Bits64
                                            ? duvane_worked_example[0].out[1]
                                            : double(float(duvane_worked_example[0].out[1])));
    }
}

// With in-place buffers the outlet holds the input until the object writes:
// an unknown response must still give silence, not the input.
TEST(DuvaneHost, UnknownModeOutputsSilenceEvenInPlace) {
    for (auto width : {mx::ChainWidth::Bits64, mx::ChainWidth::Bits32}) {
        mx::Patch p;
        mx::Object* obj = p.create("duvane~ 1000 0.5");
        p.send(obj, 0, "9");
        p.feed(obj, 0, std::vector<double>(128, 0.5));
        p.record(obj, 0);
        p.dsp(chain(width, 44100.0, 64, true));
        p.run(2);
        for (double y : p.recorded(obj, 0))
            ASSERT_EQ(y, 0.0);
    }
}

// Messages from this thread while another thread runs the chain: parameters
// and "clear" are handed over without a data race, and the output stays sane.
TEST(DuvaneHost, MessagesWhileTheChainRuns) {
    mx::Patch p;
    mx::Object* obj = p.create("duvane~ 1000 0.5");
    p.feed(obj, 0, std::vector<double>(64 * 400, 0.3));
    p.record(obj, 0);
    p.dsp(chain(mx::ChainWidth::Bits64));
    p.start_audio(400);
    for (int i = 0; i < 4000; ++i) {
        p.send(obj, 1, std::to_string(200 + (i % 50) * 100) + ".");
        p.send(obj, 2, i % 2 ? "0.9" : "0.4");
        p.send(obj, 0, std::to_string(i % 4));
        if (i % 7 == 0) p.send(obj, 0, "clear");
    }
    const std::int64_t vectors = p.stop_audio();
    const auto& out = p.recorded(obj, 0);
    ASSERT_EQ(out.size(), 64u * static_cast<std::size_t>(vectors));
    for (double y : out)
        ASSERT_TRUE(std::isfinite(y));
    // The parameters are those of the last messages, as if applied in order.
    const duvane_filter& f = filter_of(p, obj);
    EXPECT_EQ(f.freq.load(), 200.0 + (3999 % 50) * 100.0);
    EXPECT_EQ(f.q.load(), 0.9);
    EXPECT_EQ(f.mode.load(), 3999 % 4);
}

TEST(DuvaneHost, NonPositiveSampleRateFallsBackTo44100) {
    mx::Patch p;
    mx::Object* obj = p.create("duvane~ 1000 0.5");
    p.dsp(chain(mx::ChainWidth::Bits64, 0.0));
    EXPECT_EQ(filter_of(p, obj).sr, 44100.0);
    EXPECT_EQ(filter_of(p, obj).sr_recip, 1.0 / 44100.0);
}

} // namespace
