// The repeat engine on plain buffers, in both sample widths.
#include "selkin_engine.h"
#include "selkin_reference.h"
#include "selkin_runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

// Marks output positions that the engine never wrote.
constexpr double untouched = 777.0;

template <class T> constexpr T marker = T{};
template <> constexpr float marker<float> = -0.1f;
template <> constexpr double marker<double> = -0.1;

struct Fields {
    std::int64_t repeat_count, frames_left, pass_through, waiting;
    double prev_in, counter;
    bool operator==(const Fields&) const = default;
};

Fields fields_of(const selkin_engine& e) {
    return {e.repeat_count.load(), e.frames_left.load(), e.pass_through.load(),
            e.waiting.load(),      e.prev_in.load(),     e.counter.load()};
}

// Same values, NaNs equal to NaNs (pass-through copies them).
bool same_value(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

::testing::AssertionResult same_samples(const std::vector<double>& got,
                                        const std::vector<double>& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure()
               << "size " << got.size() << ", expected " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!same_value(got[i], want[i]))
            return ::testing::AssertionFailure()
                   << "sample " << i << ": " << got[i] << ", expected " << want[i];
    return ::testing::AssertionSuccess();
}

// Runs `input` through the engine in blocks of `block` samples (the last one
// shorter) and returns the output widened to double.
template <class T>
std::vector<double> run(selkin_engine& e, const std::vector<double>& input, std::size_t block,
                        bool in_place = false) {
    std::vector<double> result;
    for (std::size_t start = 0; start < input.size(); start += block) {
        const std::size_t n = std::min(block, input.size() - start);
        std::vector<T> in(n), out(n, static_cast<T>(untouched));
        for (std::size_t i = 0; i < n; ++i)
            in[i] = static_cast<T>(input[start + i]);
        T* dst = in_place ? in.data() : out.data();
        selkin_engine_process(&e, in.data(), dst, static_cast<block_length>(n));
        for (std::size_t i = 0; i < n; ++i)
            result.push_back(static_cast<double>(dst[i]));
    }
    return result;
}

// A bin-index signal: rises 0, 1, ..., frame - 1 in every frame; `phase` is
// the value of the first sample.
std::vector<double> ramp(std::size_t frame, std::size_t length, std::size_t phase = 0) {
    std::vector<double> v(length);
    for (std::size_t i = 0; i < length; ++i)
        v[i] = static_cast<double>((i + phase) % frame);
    return v;
}

// What a repeat of `frames` frames outputs for `ramp(frame, length, phase)`
// armed before the first sample: -1 until the frame start, then 0, 1, ... for
// frames * frame samples, the marker, then -1.
template <class T>
std::vector<double> expected_repeat(std::size_t frame, std::size_t length, std::size_t phase,
                                    std::size_t frames) {
    const std::size_t start = (frame - phase % frame) % frame;
    std::vector<double> v(length, -1.0);
    for (std::size_t i = start; i < length && i < start + frames * frame; ++i)
        v[i] = static_cast<double>(static_cast<T>(i - start));
    if (start + frames * frame < length) v[start + frames * frame] = marker<T>;
    return v;
}

template <class T> class SelkinEngine : public ::testing::Test {
  protected:
    void SetUp() override { selkin_engine_init(&e, 0); }
    selkin_engine e;
};
using Widths = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SelkinEngine, Widths);

// ---- the counter, the marker and the frame starts ----

TYPED_TEST(SelkinEngine, RepeatsThreeFramesInAnyBlockSize) {
    using T = TypeParam;
    const std::size_t frame = 8, length = 48, phase = 5; // the input falls at sample 3
    const std::vector<double> want = expected_repeat<T>(frame, length, phase, 3);
    ASSERT_EQ(want[2], -1.0);
    ASSERT_EQ(want[3], 0.0);
    ASSERT_EQ(want[26], 23.0);
    ASSERT_EQ(want[27], static_cast<double>(marker<T>));
    ASSERT_EQ(want[28], -1.0);
    for (std::size_t block : {1u, 2u, 3u, 4u, 7u, 8u, 9u, 16u, 17u, 27u, 28u, 48u}) {
        for (bool in_place : {false, true}) {
            SCOPED_TRACE("block " + std::to_string(block) + (in_place ? " in place" : ""));
            selkin_engine_init(&this->e, 0);
            selkin_engine_int(&this->e, 3);
            EXPECT_TRUE(
                same_samples(run<T>(this->e, ramp(frame, length, phase), block, in_place), want));
            EXPECT_EQ(this->e.frames_left.load(), 0);
            EXPECT_EQ(this->e.waiting.load(), 0);
            EXPECT_EQ(this->e.repeat_count.load(), 3);
            // After the marker the counter holds the last counted value plus 1.
            EXPECT_EQ(this->e.counter.load(), 24.0);
            // ... and -1 goes on until the next message.
            EXPECT_TRUE(same_samples(run<T>(this->e, ramp(frame, 20), block, in_place),
                                     std::vector<double>(20, -1.0)));
        }
    }
}

TYPED_TEST(SelkinEngine, FrameStartOnFirstOrLastSampleOfABlock) {
    using T = TypeParam;
    struct Case {
        const char* name;
        std::vector<double> first, second; // two blocks
        std::vector<double> want_first, want_second;
    };
    const std::vector<Case> cases = {
        {"first sample of a block, against the previous block's last",
         {2, 3, 4, 5},
         {0, 1, 2, 3},
         {-1, -1, -1, -1},
         {0, 1, 2, 3}},
        {"last sample of a block", {2, 3, 4, 0}, {1, 2, 3, 4}, {-1, -1, -1, 0}, {1, 2, 3, 4}},
        {"single-sample frames end on the first sample of the next block",
         {5, 4, 3, 2},
         {1, 0, 0, 0},
         {-1, 0, 1, 2},
         {static_cast<double>(marker<T>), -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selkin_engine_init(&this->e, 0);
        selkin_engine_int(&this->e, 3);
        EXPECT_TRUE(same_samples(run<T>(this->e, c.first, 4), c.want_first));
        EXPECT_TRUE(same_samples(run<T>(this->e, c.second, 4), c.want_second));
    }
}

TYPED_TEST(SelkinEngine, EqualAndNaNSamplesAreNeverBoundaries) {
    using T = TypeParam;
    const double n = nan_value;
    struct Case {
        const char* name;
        std::int64_t frames;
        std::vector<double> in, want;
        std::int64_t frames_left; // after the block
    };
    const std::vector<Case> cases = {
        {"equal samples while waiting", 1, {3, 3, 3, 2, 2, 2}, {-1, -1, -1, 0, 1, 2}, 1},
        // 3 > NaN and NaN > 1 are both false; 1 > 0 is the frame start.
        {"NaN and the sample after it while waiting", 1, {3, n, 1, 0, 1}, {-1, -1, -1, 0, 1}, 1},
        // A NaN while counting outputs the counter and the drop over it is no
        // boundary; the later 1 > 0 is one.
        {"NaN while counting", 2, {5, 0, 1, 2, n, 0, 1, 0, 7}, {-1, 0, 1, 2, 3, 4, 5, 6, 7}, 1},
        {"equal samples while counting", 1, {1, 0, 0, 0, 0}, {-1, 0, 1, 2, 3}, 1},
        {"a NaN first sample against prev_in", 1, {n, -1, -2}, {-1, -1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selkin_engine_init(&this->e, 0);
        selkin_engine_int(&this->e, c.frames);
        EXPECT_TRUE(same_samples(run<T>(this->e, c.in, c.in.size()), c.want));
        EXPECT_EQ(this->e.frames_left.load(), c.frames_left);
    }
}

TYPED_TEST(SelkinEngine, FramesShorterThanABlockAreAllCounted) {
    using T = TypeParam;
    // Frames of 3 samples in 32-sample blocks: 2 frames end inside the first block.
    selkin_engine_int(&this->e, 2);
    const std::vector<double> want = expected_repeat<T>(3, 64, 1, 2);
    EXPECT_EQ(want[2 + 6], static_cast<double>(marker<T>));
    EXPECT_TRUE(same_samples(run<T>(this->e, ramp(3, 64, 1), 32), want));
    EXPECT_EQ(this->e.frames_left.load(), 0);
    EXPECT_EQ(this->e.counter.load(), 6.0);
    // prev_in is the end-marker sample (the marker ended the block's examination).
    EXPECT_EQ(this->e.prev_in.load(), 0.0);
}

TYPED_TEST(SelkinEngine, CountsPastTheBlockWithoutReset) {
    using T = TypeParam;
    // 5 frames of 100 samples in 64-sample blocks: counts straight to 499.
    selkin_engine_int(&this->e, 5);
    const std::vector<double> want = expected_repeat<T>(100, 700, 90, 5);
    EXPECT_EQ(want[10 + 499], 499.0);
    EXPECT_TRUE(same_samples(run<T>(this->e, ramp(100, 700, 90), 64), want));
}

// ---- message operations ----

TEST(SelkinTruncateCount, TowardZeroAndZeroOutsideTheRange) {
    struct Case {
        double f;
        std::int64_t n;
    };
    const Case cases[] = {
        {2.9, 2},
        {0.9, 0},
        {-3.5, -3},
        {-0.0, 0},
        {1e18, 1000000000000000000},
        {0x1p63 - 1024.0, std::int64_t{0x7FFFFFFFFFFFFC00}},
        {-0x1p63, std::numeric_limits<std::int64_t>::min()},
        {0x1p63, 0},
        {-0x1p63 - 2048.0, 0},
        {1e300, 0},
        {-1e300, 0},
        {inf_value, 0},
        {-inf_value, 0},
        {nan_value, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selkin_truncate_count(c.f), c.n) << c.f;
}

TEST(SelkinMessages, FieldWritesOfEachMessage) {
    struct Case {
        const char* name;
        void (*send)(selkin_engine*);
        std::int64_t repeat_count, frames_left, pass_through, waiting;
    };
    // Starting from Counting with repeat_count 7, frames_left 5.
    const Case cases[] = {
        {"bang", [](selkin_engine* e) { selkin_engine_bang(e); }, 7, 7, 0, 1},
        {"int 4", [](selkin_engine* e) { selkin_engine_int(e, 4); }, 4, 4, 0, 1},
        {"int 0", [](selkin_engine* e) { selkin_engine_int(e, 0); }, 7, 0, 0, 0},
        {"int -5", [](selkin_engine* e) { selkin_engine_int(e, -5); }, 7, 0, 0, 0},
        {"float 2.9", [](selkin_engine* e) { selkin_engine_float(e, 2.9); }, 2, 2, 0, 1},
        {"float 0.9", [](selkin_engine* e) { selkin_engine_float(e, 0.9); }, 7, 0, 0, 0},
        {"float -3.5", [](selkin_engine* e) { selkin_engine_float(e, -3.5); }, 7, 0, 0, 0},
        {"float NaN", [](selkin_engine* e) { selkin_engine_float(e, nan_value); }, 7, 0, 0, 0},
        {"float inf", [](selkin_engine* e) { selkin_engine_float(e, inf_value); }, 7, 0, 0, 0},
        {"float -inf", [](selkin_engine* e) { selkin_engine_float(e, -inf_value); }, 7, 0, 0, 0},
        {"float 1e300", [](selkin_engine* e) { selkin_engine_float(e, 1e300); }, 7, 0, 0, 0},
        {"stop", [](selkin_engine* e) { selkin_engine_stop(e); }, 7, 0, 0, 0},
        {"powerlock", [](selkin_engine* e) { selkin_engine_powerlock(e); }, 7, 5, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selkin_engine e;
        selkin_engine_init(&e, 7);
        e.frames_left = 5;
        e.prev_in = 12.5;
        e.counter = 99.0;
        c.send(&e);
        EXPECT_EQ(fields_of(e),
                  (Fields{c.repeat_count, c.frames_left, c.pass_through, c.waiting, 12.5, 99.0}));
    }
}

TEST(SelkinMessages, NewEngineIsIdleWithItsCount) {
    selkin_engine e;
    selkin_engine_init(&e, 4);
    EXPECT_EQ(fields_of(e), (Fields{4, 0, 0, 0, 0.0, 0.0}));
}

// A "bang" with no positive count acts as "stop", from any state, and keeps
// the count.
TYPED_TEST(SelkinEngine, BangWithoutAPositiveCountStops) {
    using T = TypeParam;
    for (std::int64_t count : {0, -1, -100}) {
        for (int state = 0; state < 3; ++state) {
            SCOPED_TRACE("count " + std::to_string(count) + " state " + std::to_string(state));
            selkin_engine_init(&this->e, count);
            if (state == 0) this->e.waiting = 1, this->e.frames_left = 2; // Waiting
            if (state == 1) this->e.frames_left = 2;                      // Counting
            if (state == 2) this->e.pass_through = 1;                     // Pass-through
            selkin_engine_bang(&this->e);
            EXPECT_EQ(fields_of(this->e), (Fields{count, 0, 0, 0, 0.0, 0.0}));
            EXPECT_TRUE(
                same_samples(run<T>(this->e, {5, 0, 1, 2, 0, 1}, 6), std::vector<double>(6, -1.0)));
        }
    }
}

// Waiting with no frames left (a "stop" that landed between the arm and the
// frame start): the frame start ends the wait and the block goes on with -1.
TYPED_TEST(SelkinEngine, FrameStartWithNothingLeftIsSilent) {
    using T = TypeParam;
    this->e.waiting = 1;
    this->e.frames_left = 0;
    EXPECT_TRUE(same_samples(run<T>(this->e, {3, 4, 1, 2, 0}, 5), std::vector<double>(5, -1.0)));
    EXPECT_EQ(this->e.waiting.load(), 0);
    EXPECT_EQ(this->e.prev_in.load(), 1.0); // the frame-start sample
}

TYPED_TEST(SelkinEngine, NonPositiveIntStopsAndBangRepeatsTheEarlierCount) {
    using T = TypeParam;
    selkin_engine_int(&this->e, 2);
    run<T>(this->e, ramp(4, 6, 2), 6); // counting
    selkin_engine_int(&this->e, 0);
    EXPECT_TRUE(same_samples(run<T>(this->e, ramp(4, 8), 8), std::vector<double>(8, -1.0)));
    selkin_engine_float(&this->e, -3.5);
    EXPECT_EQ(this->e.repeat_count.load(), 2);
    selkin_engine_bang(&this->e);
    // prev_in is 3 from the last ramp: the next 0 starts the frame.
    EXPECT_TRUE(same_samples(run<T>(this->e, ramp(4, 12), 12), expected_repeat<T>(4, 12, 0, 2)));
}

TYPED_TEST(SelkinEngine, FloatArmsTheTruncatedCount) {
    using T = TypeParam;
    selkin_engine_float(&this->e, 2.9);
    EXPECT_EQ(this->e.repeat_count.load(), 2);
    EXPECT_TRUE(same_samples(run<T>(this->e, ramp(4, 16, 1), 5), expected_repeat<T>(4, 16, 1, 2)));
}

TYPED_TEST(SelkinEngine, PowerlockPassesThroughUntilStopOrBang) {
    using T = TypeParam;
    selkin_engine_int(&this->e, 3);
    run<T>(this->e, ramp(8, 10, 6), 10); // counting: 0 at sample 2, ends on 7
    const Fields before = fields_of(this->e);

    selkin_engine_powerlock(&this->e);
    const std::vector<double> odd = {2.5, -7, nan_value, 1e30, 0, 0};
    std::vector<double> want(odd.size());
    for (std::size_t i = 0; i < odd.size(); ++i)
        want[i] = static_cast<double>(static_cast<T>(odd[i]));
    EXPECT_TRUE(same_samples(run<T>(this->e, odd, 4), want));
    EXPECT_TRUE(same_samples(run<T>(this->e, odd, 3, true), want));
    selkin_engine_powerlock(&this->e); // a second one changes nothing
    Fields locked = before;
    locked.pass_through = 1;
    EXPECT_EQ(fields_of(this->e), locked);

    selkin_engine_stop(&this->e);
    EXPECT_TRUE(same_samples(run<T>(this->e, ramp(8, 8, 1), 8), std::vector<double>(8, -1.0)));
    selkin_engine_bang(&this->e);
    // prev_in is still 7 from before the pass-through: the first 0 starts the frame.
    EXPECT_TRUE(same_samples(run<T>(this->e, ramp(8, 40), 8), expected_repeat<T>(8, 40, 0, 3)));
}

TYPED_TEST(SelkinEngine, BangWhileCountingWaitsForTheNextFrameStart) {
    using T = TypeParam;
    selkin_engine_int(&this->e, 2);
    run<T>(this->e, ramp(8, 10, 4), 10); // 0 at sample 4, ends mid-frame on 5
    EXPECT_EQ(this->e.counter.load(), 6.0);
    selkin_engine_bang(&this->e);
    // The frame goes on 6, 7, then falls to 0: the count starts again there.
    EXPECT_TRUE(same_samples(run<T>(this->e, ramp(8, 20, 6), 20), expected_repeat<T>(8, 20, 6, 2)));
}

TYPED_TEST(SelkinEngine, StopWhileCountingGivesNoMarker) {
    using T = TypeParam;
    selkin_engine_int(&this->e, 5);
    run<T>(this->e, ramp(4, 6, 3), 6);
    selkin_engine_stop(&this->e);
    EXPECT_TRUE(same_samples(run<T>(this->e, ramp(4, 16, 1), 16), std::vector<double>(16, -1.0)));
}

// After a "stop" mid-frame prev_in keeps that mid-frame value, so an armed
// repeat takes the first sample below it as the frame start.
TYPED_TEST(SelkinEngine, StopKeepsPrevInForTheNextArm) {
    using T = TypeParam;
    selkin_engine_int(&this->e, 5);
    run<T>(this->e, {9, 0, 1, 2, 3, 4, 5, 6}, 8);
    selkin_engine_stop(&this->e);
    run<T>(this->e, {0, 0, 0}, 3); // Idle blocks do not look at the input
    EXPECT_EQ(this->e.prev_in.load(), 6.0);
    selkin_engine_int(&this->e, 1);
    EXPECT_TRUE(same_samples(run<T>(this->e, {5.5, 6, 7}, 3), std::vector<double>{0, 1, 2}));
}

TYPED_TEST(SelkinEngine, ChainResetRestartsTheCountWithoutWaiting) {
    using T = TypeParam;
    selkin_engine_int(&this->e, 3);
    run<T>(this->e, ramp(8, 16, 4), 16); // counting since sample 4
    EXPECT_EQ(this->e.counter.load(), 12.0);
    selkin_engine_chain_reset(&this->e);
    EXPECT_EQ(this->e.prev_in.load(), 0.0);
    EXPECT_EQ(this->e.counter.load(), 0.0);
    // Mid-frame input 4, 5, ... is above the reset prev_in: no frame start needed.
    EXPECT_TRUE(same_samples(run<T>(this->e, ramp(8, 4, 4), 4), std::vector<double>{0, 1, 2, 3}));
}

// Counter values above 2^24 are rounded to float on output; the counter itself
// stays exact.
TEST(SelkinEngine32, CounterAbove2To24RoundsOnOutputOnly) {
    selkin_engine e;
    selkin_engine_init(&e, 0);
    selkin_engine_int(&e, 1);
    e.waiting = 0;          // counting
    e.counter = 16777214.0; // 2^24 - 2
    const std::vector<double> in(8, 1.0);
    const std::vector<double> want = {16777214, 16777215, 16777216, 16777216,
                                      16777218, 16777220, 16777220, 16777220};
    EXPECT_TRUE(same_samples(run<float>(e, in, 8), want));
    EXPECT_EQ(e.counter.load(), 16777222.0);

    e.counter = 16777214.0;
    std::vector<double> exact(8);
    for (int i = 0; i < 8; ++i)
        exact[static_cast<std::size_t>(i)] = 16777214.0 + i;
    EXPECT_TRUE(same_samples(run<double>(e, in, 8), exact));
}

// Long runs, below and across 2^24 and far above it: each output is the
// nearest float to its whole-number counter value.
TEST(SelkinEngine32, LongRunsRoundEachCounterValue) {
    for (std::int64_t start : {std::int64_t{0}, std::int64_t{16777216 - 37}, std::int64_t{16777216},
                               std::int64_t{1} << 40, (std::int64_t{1} << 53) - 200}) {
        SCOPED_TRACE(start);
        selkin_engine e;
        selkin_engine_init(&e, 0);
        selkin_engine_int(&e, 1);
        e.waiting = 0;
        e.counter = static_cast<double>(start);
        const std::vector<double> in(100, 1.0);
        std::vector<double> want(in.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            want[i] = static_cast<double>(
                static_cast<float>(static_cast<double>(start + static_cast<std::int64_t>(i))));
        EXPECT_TRUE(same_samples(run<float>(e, in, 100), want));
        EXPECT_EQ(e.counter.load(), static_cast<double>(start + 100));
    }
}

// The 32-bit routine keeps prev_in in single precision after every block
// that examines samples (Waiting, Counting); Idle blocks leave it as it was.
// The 64-bit routine keeps it in double precision.
TEST(SelkinEngine32, PrevInIsNarrowedToSinglePrecision) {
    for (int waiting : {0, 1}) {
        selkin_engine e;
        selkin_engine_init(&e, 0);
        e.waiting = waiting;
        e.frames_left = waiting; // Waiting, or Idle
        e.prev_in = 0.1;
        run<float>(e, {0.5}, 1);
        EXPECT_EQ(e.prev_in.load(), waiting ? static_cast<double>(0.5f) : 0.1);
        e.prev_in = 1e300; // beyond float: compared as +inf, no undefined cast
        run<float>(e, {0.5}, 1);
        EXPECT_EQ(e.prev_in.load(), waiting ? 0.5 : 1e300);
    }
    selkin_engine e;
    selkin_engine_init(&e, 0);
    e.prev_in = 0.1;
    run<double>(e, {0.5}, 1);
    EXPECT_EQ(e.prev_in.load(), 0.1);
}

TYPED_TEST(SelkinEngine, EmptyBlockChangesNothingInAnyState) {
    using T = TypeParam;
    struct Case {
        const char* name;
        std::int64_t frames_left, pass_through, waiting;
    };
    const Case cases[] = {
        {"Idle", 0, 0, 0}, {"Waiting", 2, 0, 1}, {"Counting", 2, 0, 0}, {"Pass-through", 2, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selkin_engine_init(&this->e, 2);
        this->e.frames_left = c.frames_left;
        this->e.pass_through = c.pass_through;
        this->e.waiting = c.waiting;
        this->e.prev_in = 0.1; // not a float: a narrowing would show
        this->e.counter = 5.0;
        const Fields before = fields_of(this->e);
        T in[1] = {static_cast<T>(-3)};
        T out[1] = {static_cast<T>(untouched)};
        selkin_engine_process(&this->e, in, out, block_length{0});
        selkin_engine_process(&this->e, in, out, block_length{-4});
        EXPECT_EQ(out[0], static_cast<T>(untouched));
        EXPECT_EQ(fields_of(this->e), before);
    }
}

// ---- against the algorithm written out sample by sample ----

// Inputs are ramps of up to `max_frame` samples, in blocks of up to
// `max_block`: short frames put several boundaries in a block, long ones
// leave whole stretches of vectors without any.
template <class T>
void compare_with_reference(const selkin_run_set& runs, std::uint32_t seed, bool in_place,
                            int max_frame, int max_block) {
    std::mt19937 rng(seed);
    selkin_engine e;
    selkin_engine_init(&e, 0);
    selkin_reference<T> ref;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Input: ramps of random length with the odd repeat, NaN or jump.
    std::size_t frame = 1 + static_cast<std::size_t>(pick(max_frame)), pos = 0;
    auto next_sample = [&]() -> T {
        const int r = pick(40);
        if (r == 0) return static_cast<T>(nan_value);
        if (r == 1) return static_cast<T>(pick(5));
        if (r == 2) frame = 1 + static_cast<std::size_t>(pick(max_frame));
        pos = (pos + 1) % frame;
        return static_cast<T>(pos);
    };
    for (int round = 0; round < 400; ++round) {
        switch (pick(12)) {
        case 0:
            selkin_engine_bang(&e), ref.bang();
            break;
        case 1: {
            const std::int64_t n = pick(6) - 1;
            selkin_engine_int(&e, n), ref.arm(n);
            break;
        }
        case 2: {
            const double f = pick(60) / 10.0 - 1.0;
            selkin_engine_float(&e, f), ref.arm(static_cast<std::int64_t>(f));
            break;
        }
        case 3:
            selkin_engine_stop(&e), ref.stop();
            break;
        case 4:
            selkin_engine_powerlock(&e), ref.powerlock();
            break;
        case 5:
            selkin_engine_chain_reset(&e), ref.chain_reset();
            break;
        default:
            break;
        }
        std::vector<T> in(static_cast<std::size_t>(pick(3) == 0 ? pick(4) : pick(max_block)));
        for (T& v : in)
            v = next_sample();
        const std::vector<T> want = ref.block(in);
        std::vector<T> buf = in, out(in.size(), static_cast<T>(untouched));
        T* dst = in_place ? buf.data() : out.data();
        selkin_engine_process_with(runs, &e, buf.data(), dst, static_cast<block_length>(in.size()));
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_TRUE(same_value(static_cast<double>(dst[i]), static_cast<double>(want[i])))
                << "round " << round << " sample " << i << ": " << dst[i] << " vs " << want[i];
        const Fields ref_fields{ref.repeat_count, ref.frames_left, ref.pass_through,
                                ref.waiting,      ref.prev_in,     ref.counter};
        const Fields got = fields_of(e);
        ASSERT_TRUE(
            got.repeat_count == ref_fields.repeat_count &&
            got.frames_left == ref_fields.frames_left &&
            got.pass_through == ref_fields.pass_through && got.waiting == ref_fields.waiting &&
            same_value(got.prev_in, ref_fields.prev_in) && got.counter == ref_fields.counter)
            << "round " << round;
    }
}

// Every set of inner loops this processor runs: the baseline one, and the
// AVX2 one where there is one.
std::vector<const selkin_run_set*> run_sets() {
    std::vector<const selkin_run_set*> sets = {&selkin_runs_baseline()};
    if (const selkin_run_set* avx2 = selkin_runs_avx2_if_supported()) sets.push_back(avx2);
    return sets;
}

TYPED_TEST(SelkinEngine, MatchesTheSampleBySampleAlgorithm) {
    for (const selkin_run_set* runs : run_sets()) {
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(std::string(runs->name) + ", seed " + std::to_string(seed));
            for (bool in_place : {false, true}) {
                compare_with_reference<TypeParam>(*runs, seed, in_place, 12, 70);
                compare_with_reference<TypeParam>(*runs, seed, in_place, 150, 300);
            }
        }
    }
}

// ---- the inner loops on their own ----

template <class T> const selkin_run_ops<T>& ops_of(const selkin_run_set& runs);
template <> const selkin_run_ops<float>& ops_of<float>(const selkin_run_set& runs) {
    return runs.f32;
}
template <> const selkin_run_ops<double>& ops_of<double>(const selkin_run_set& runs) {
    return runs.f64;
}

// A run from k stops exactly at a boundary placed at every position b of
// blocks up to 100 samples (b = n: none), whatever the vector and chunk
// layout: it writes exactly out[k .. b), with -1 or the counter values (also
// where float output rounds them), and hands back the sample before b. In
// place, nothing from b on is overwritten.
TYPED_TEST(SelkinEngine, RunsStopAtABoundaryInAnyPosition) {
    using T = TypeParam;
    for (const selkin_run_set* runs : run_sets()) {
        const selkin_run_ops<T>& ops = ops_of<T>(*runs);
        for (std::size_t n = 0; n <= 100; ++n) {
            for (std::size_t b = 0; b <= n; ++b) {
                // Rising from 100, falling back to 0 at b.
                std::vector<T> input(n);
                for (std::size_t i = 0; i < n; ++i)
                    input[i] = static_cast<T>(i == b ? 0 : 100 + i);
                for (std::size_t k : {std::size_t{0}, std::size_t{3}}) {
                    if (k > b) continue;
                    for (bool in_place : {false, true}) {
                        for (double first : {10.0, 16777211.0, 0x1p40, -1.0}) {
                            SCOPED_TRACE(std::string(runs->name) + " n " + std::to_string(n) +
                                         " b " + std::to_string(b) + " k " + std::to_string(k) +
                                         (in_place ? " in place" : "") + " first " +
                                         std::to_string(first));
                            const bool fill = first < 0;
                            std::vector<T> buf = input, out(n, static_cast<T>(untouched));
                            T* dst = in_place ? buf.data() : out.data();
                            T p = static_cast<T>(99);
                            const std::size_t got =
                                fill ? ops.fill_to_boundary(buf.data(), dst, k, n, &p)
                                     : ops.count_to_boundary(buf.data(), dst, k, n, &p, first);
                            ASSERT_EQ(got, b);
                            for (std::size_t i = 0; i < n; ++i) {
                                const T untouched_value =
                                    in_place ? input[i] : static_cast<T>(untouched);
                                const T want =
                                    i < k || i >= b
                                        ? untouched_value
                                        : static_cast<T>(fill ? -1.0
                                                              : first + static_cast<double>(i - k));
                                ASSERT_EQ(dst[i], want) << "sample " << i;
                            }
                            EXPECT_EQ(p, b > k ? input[b - 1] : static_cast<T>(99));
                        }
                    }
                }
            }
        }
    }
}

TYPED_TEST(SelkinEngine, FillWritesExactlyTheBlock) {
    using T = TypeParam;
    for (const selkin_run_set* runs : run_sets()) {
        for (std::size_t n = 0; n <= 100; ++n) {
            std::vector<T> out(n + 1, static_cast<T>(untouched));
            ops_of<T>(*runs).fill(out.data(), n);
            for (std::size_t i = 0; i <= n; ++i)
                ASSERT_EQ(out[i], static_cast<T>(i < n ? -1 : untouched))
                    << runs->name << " n " << n << " sample " << i;
        }
    }
}

// With inputs that both widths hold exactly, the two routines agree sample for
// sample, apart from the marker's width.
TEST(SelkinEngineWidths, FloatAndDoubleAgree) {
    std::mt19937 rng(7);
    std::vector<double> input;
    for (int f = 0; f < 60; ++f) {
        const int frame = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < frame; ++i)
            input.push_back(i);
    }
    for (std::int64_t frames : {1, 2, 5, 20}) {
        for (std::size_t block : {1u, 16u, 64u, 100u}) {
            selkin_engine a, b;
            selkin_engine_init(&a, 0);
            selkin_engine_init(&b, 0);
            selkin_engine_int(&a, frames);
            selkin_engine_int(&b, frames);
            std::vector<double> narrow = run<float>(a, input, block);
            const std::vector<double> wide = run<double>(b, input, block);
            for (double& v : narrow)
                if (v == static_cast<double>(-0.1f)) v = -0.1;
            EXPECT_TRUE(same_samples(narrow, wide)) << frames << " frames, block " << block;
            EXPECT_EQ(fields_of(a), fields_of(b));
        }
    }
}

// Messages from one thread while another runs blocks: every output is a
// value the engine can produce, and a "stop" sent last is never lost to a
// block that was running when it arrived.
TEST(SelkinEngineThreads, MessagesDuringBlocks) {
    selkin_engine e;
    selkin_engine_init(&e, 3);
    std::atomic<bool> running{true};
    std::atomic<bool> bad_output{false};
    std::thread audio([&] {
        std::vector<double> in = ramp(3, 64), out(64);
        while (running.load()) {
            selkin_engine_process(&e, in.data(), out.data(), 64);
            for (double v : out)
                if (!(v == -1.0 || v == -0.1 || (v >= 0 && v == std::floor(v)))) bad_output = true;
        }
    });
    for (int round = 0; round < 2000; ++round) {
        switch (round % 5) {
        case 0:
            selkin_engine_int(&e, 1000);
            break;
        case 1:
            selkin_engine_bang(&e);
            break;
        case 2:
            selkin_engine_float(&e, 2.5);
            break;
        case 3:
            selkin_engine_powerlock(&e);
            break;
        default:
            selkin_engine_stop(&e);
            break;
        }
        std::this_thread::yield();
    }
    selkin_engine_int(&e, 1000);
    std::this_thread::yield();
    selkin_engine_stop(&e);
    running = false;
    audio.join();
    EXPECT_FALSE(bad_output.load());
    EXPECT_EQ(e.frames_left.load(), 0);
    EXPECT_EQ(e.waiting.load(), 0);
    EXPECT_EQ(e.pass_through.load(), 0);
}

} // namespace
