// selkin~ loaded by the host: creation, messages, assist, chain rebuilds and
// the disabled flag. Output against the engine over every chain
// configuration is in selkin_matches_kernel_test.cpp.
#include "mx/host.h"
#include "selkin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr long vector_size = 64;

// A bin-index signal: rises 0, 1, ..., frame - 1 in every frame, first value `phase`.
std::vector<double> ramp(std::size_t frame, std::size_t length, std::size_t phase = 0) {
    std::vector<double> v(length);
    for (std::size_t i = 0; i < length; ++i)
        v[i] = static_cast<double>((i + phase) % frame);
    return v;
}

double marker_of(mx::ChainWidth width) {
    return width == mx::ChainWidth::Bits32 ? static_cast<double>(-0.1f) : -0.1;
}

std::string name_of(mx::ChainWidth width) {
    return width == mx::ChainWidth::Bits32 ? "bits32" : "bits64";
}

// One selkin~ whose inlet is fed and whose outlet is recorded.
struct Rig {
    mx::Patch patch;
    mx::Object* obj;
    explicit Rig(const std::string& box, std::vector<double> input, mx::ChainConfig config = {}) {
        obj = patch.create(box);
        patch.feed(obj, 0, std::move(input));
        patch.record(obj, 0);
        patch.dsp(config);
    }
    selkin_engine& engine() { return static_cast<t_selkin*>(patch.record_of(obj))->x_state; }
    std::vector<double> run(long vectors) {
        patch.run(vectors);
        return patch.take_recorded(obj, 0);
    }
};

class SelkinHost : public ::testing::TestWithParam<mx::ChainWidth> {
  protected:
    mx::ChainConfig config(bool in_place = false) const {
        mx::ChainConfig c;
        c.width = GetParam();
        c.vector_size = vector_size;
        c.in_place = in_place;
        return c;
    }
};

INSTANTIATE_TEST_SUITE_P(Widths, SelkinHost,
                         ::testing::Values(mx::ChainWidth::Bits32, mx::ChainWidth::Bits64),
                         [](const auto& param_info) { return name_of(param_info.param); });

TEST_P(SelkinHost, WithoutArgumentOutputsMinusOne) {
    Rig rig("selkin~", ramp(16, 256), config());
    EXPECT_EQ(rig.engine().repeat_count.load(), 0);
    EXPECT_EQ(rig.run(4), std::vector<double>(256, -1.0));
    // A "bang" with nothing to repeat keeps it silent.
    rig.patch.send(rig.obj, 0, "bang");
    EXPECT_EQ(rig.run(1), std::vector<double>(64, -1.0));
}

TEST_P(SelkinHost, MessagesThroughTheInlet) {
    struct Case {
        mx::Message message;
        std::int64_t repeat_count, frames_left, pass_through, waiting;
    };
    auto text = [](const char* m) { return mx::parse_message(m); };
    auto number = [](double f) { return mx::Message{"float", {mx::Atom::of(f)}}; };
    // From "selkin~ 5" after "7" and one vector of counting.
    const Case cases[] = {
        {text("bang"), 7, 7, 0, 1},         {text("3"), 3, 3, 0, 1},
        {text("2.9"), 2, 2, 0, 1},          {text("0.9"), 7, 0, 0, 0},
        {text("-3.5"), 7, 0, 0, 0},         {text("0"), 7, 0, 0, 0},
        {text("-2"), 7, 0, 0, 0},           {text("1e300"), 7, 0, 0, 0},
        {number(std::nan("")), 7, 0, 0, 0}, {number(INFINITY), 7, 0, 0, 0},
        {number(-INFINITY), 7, 0, 0, 0},    {text("stop"), 7, 0, 0, 0},
        {text("powerlock"), 7, 7, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.text());
        Rig rig("selkin~ 5", ramp(100, 640, 90), config());
        rig.patch.send(rig.obj, 0, "7");
        rig.run(1); // the frame starts at sample 10
        ASSERT_EQ(rig.engine().waiting.load(), 0);
        rig.patch.send(rig.obj, 0, c.message);
        const selkin_engine& e = rig.engine();
        EXPECT_EQ(e.repeat_count.load(), c.repeat_count);
        EXPECT_EQ(e.frames_left.load(), c.frames_left);
        EXPECT_EQ(e.pass_through.load(), c.pass_through);
        EXPECT_EQ(e.waiting.load(), c.waiting);
    }
}

TEST_P(SelkinHost, AssistTexts) {
    mx::Patch patch;
    mx::Object* obj = patch.create("selkin~");
    struct Case {
        long direction, index;
        bool written;
        const char* text;
    };
    const Case cases[] = {
        {ASSIST_INLET, 0, true, "(signal) Input from fft~, int Starts Repeating"},
        {ASSIST_OUTLET, 0, true, "(signal) Repeated Input or -1"},
        {ASSIST_INLET, 1, false, ""},
        {ASSIST_OUTLET, 1, false, ""},
        {ASSIST_INLET, -1, false, ""},
        {3, 0, false, ""},
    };
    for (const Case& c : cases) {
        const auto got = patch.assist(obj, c.direction, c.index);
        EXPECT_EQ(got.written, c.written) << c.direction << " " << c.index;
        if (c.written) {
            EXPECT_EQ(got.text, c.text);
        }
    }
}

TEST_P(SelkinHost, DisabledWritesNothingAndChangesNothing) {
    Rig rig("selkin~ 10", ramp(16, 640, 8), config());
    rig.patch.send(rig.obj, 0, "bang");
    const std::vector<double> before = rig.run(1); // counting since sample 8
    const selkin_engine& e = rig.engine();
    const double prev_in = e.prev_in.load(), counter = e.counter.load();
    const std::int64_t frames_left = e.frames_left.load();
    ASSERT_EQ(counter, 56.0);
    rig.patch.set_disabled(rig.obj, true);
    // The outlet's vector keeps what the last enabled vector wrote.
    std::vector<double> twice = before;
    twice.insert(twice.end(), before.begin(), before.end());
    EXPECT_EQ(rig.run(2), twice);
    EXPECT_EQ(e.prev_in.load(), prev_in);
    EXPECT_EQ(e.counter.load(), counter);
    EXPECT_EQ(e.frames_left.load(), frames_left);
    rig.patch.set_disabled(rig.obj, false);
    // Enabled again, the counter goes on where it stopped (the input, 8 here,
    // is above the last examined 7: no frame boundary).
    EXPECT_EQ(rig.run(1)[0], counter);
}

// Building a 32-bit chain sets prev_in and counter to 0; a 64-bit chain keeps them.
TEST_P(SelkinHost, ChainRebuildResets) {
    // Frames of 200 samples: no frame start within the vectors after the first.
    Rig rig("selkin~ 3", ramp(200, 64 * 8, 190), config());
    rig.patch.send(rig.obj, 0, "bang");
    rig.run(2); // starts at sample 10, the counter reaches 118
    selkin_engine& e = rig.engine();
    ASSERT_EQ(e.counter.load(), 118.0);
    ASSERT_EQ(e.prev_in.load(), 117.0);
    rig.patch.dsp(config());
    if (GetParam() == mx::ChainWidth::Bits32) {
        EXPECT_EQ(e.prev_in.load(), 0.0);
        EXPECT_EQ(e.counter.load(), 0.0);
        // The count restarts at 0 at once: the input (118, ...) is above prev_in.
        const std::vector<double> out = rig.run(1);
        EXPECT_EQ(out[0], 0.0);
        EXPECT_EQ(out[63], 63.0);
    } else {
        EXPECT_EQ(e.prev_in.load(), 117.0);
        EXPECT_EQ(e.counter.load(), 118.0);
        const std::vector<double> out = rig.run(1);
        EXPECT_EQ(out[0], 118.0);
        EXPECT_EQ(out[63], 181.0);
    }
}

// Messages from this thread while the patch's audio thread runs vectors; for
// the thread sanitizer, and to see every output stays one the object can give.
TEST_P(SelkinHost, MessagesWhileAudioRuns) {
    Rig rig("selkin~ 2", ramp(5, 64 * 4000), config());
    rig.patch.start_audio(4000);
    const char* messages[] = {"bang", "3", "2.5", "stop", "powerlock", "0", "bang", "-1.5"};
    for (int i = 0; i < 400; ++i)
        rig.patch.send(rig.obj, 0, messages[i % 8]);
    rig.patch.stop_audio();
    const std::vector<double> out = rig.patch.take_recorded(rig.obj, 0);
    const double marker = marker_of(GetParam());
    for (double v : out)
        ASSERT_TRUE(v == -1.0 || v == marker || (v >= 0.0 && v == std::floor(v))) << v;
    // The fields are those of the messages applied in order: the last one
    // (-1.5) stopped, and the last positive count was 2.5, truncated.
    const selkin_engine& e = rig.engine();
    EXPECT_EQ(e.repeat_count.load(), 2);
    EXPECT_EQ(e.frames_left.load(), 0);
    EXPECT_EQ(e.pass_through.load(), 0);
    EXPECT_EQ(e.waiting.load(), 0);
}

} // namespace
