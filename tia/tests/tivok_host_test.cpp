// tivok~ through the host: inlets and messages, the 64-bit chain, disabling,
// chain rebuilds, assist texts, and writes from a message thread while a real
// audio thread runs. Output against the core over every chain configuration
// is in tivok_matches_kernel_test.cpp.
#include "mx/host.h"
#include "tia_reference.h"
#include "tia_sound.h"
#include "tivok.h"
#include "tivok_divisor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long vector_size = 64;

const std::uint16_t register_of_inlet[6] = {TIA_AUDC0, TIA_AUDF0, TIA_AUDV0,
                                            TIA_AUDC1, TIA_AUDF1, TIA_AUDV1};

// The object's host-free state, inside its record.
tivok_chip* record(mx::Patch& patch, mx::Object* obj) {
    return &static_cast<t_tivok*>(patch.record_of(obj))->x_state;
}

// The kernel driven directly, as the object should drive it: writes between
// vectors, the divisor set before each vector. Starts from the object's own
// 9-bit table so every tone control can be compared.
struct Reference {
    Tia_sound_state st;
    explicit Reference(const tivok_chip* x) {
        Tia_sound_reset(&st, 256);
        std::memcpy(st.poly9_table, x->tia.poly9_table, sizeof st.poly9_table);
    }
    void send(int inlet, long value) {
        Update_tia_sound(&st, register_of_inlet[inlet],
                         static_cast<std::uint8_t>(static_cast<unsigned long>(value) & 0xFFu));
    }
    std::vector<double> run(long vectors, std::uint16_t divisor) {
        std::vector<double> out(static_cast<std::size_t>(vectors * vector_size));
        st.divisor = divisor;
        for (long v = 0; v < vectors; ++v) {
            Tia_process_by_step(&st, out.data() + v * vector_size,
                                static_cast<std::uint16_t>(vector_size));
        }
        return out;
    }
};

struct Tivok : ::testing::Test {
    mx::Patch patch;
    mx::Object* obj = nullptr;
    void SetUp() override {
        obj = patch.create("tivok~");
        patch.record(obj, 0);
    }
    void send(int inlet, long value) { patch.send(obj, inlet, std::to_string(value)); }
    void start(double sample_rate = 44100.0) {
        patch.dsp({mx::ChainWidth::Bits64, sample_rate, vector_size, false});
    }
    std::vector<double> run(long vectors) {
        patch.run(vectors);
        return patch.take_recorded(obj, 0);
    }
};

TEST_F(Tivok, InletsOutletAndMethods) {
    EXPECT_EQ(patch.inlet_count(obj), 7);
    EXPECT_EQ(patch.outlet_count(obj), 1);
    EXPECT_TRUE(patch.outlet_is_signal(obj, 0));
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(patch.inlet_takes_signal(obj, i)) << i;
    EXPECT_TRUE(patch.has_method(obj, "dsp64"));
    EXPECT_FALSE(patch.has_method(obj, "dsp"));
}

TEST_F(Tivok, NewObjectIsSilent) {
    start();
    for (double v : run(10))
        ASSERT_EQ(v, 0.0);
}

TEST_F(Tivok, WritesBeforeAudioShapeTheFirstVector) {
    send(2, 15);
    send(0, 4);
    start();
    const std::vector<double> out = run(2);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i % 2 ? 0.0 : 0.46875) << i;
}

// Each inlet reaches its own register, its integer masked to the width.
TEST_F(Tivok, MessagesReachTheirRegistersMasked) {
    start();
    send(0, 17);  // tone 1
    send(3, -1);  // tone 15
    send(1, 33);  // frequency 1
    send(4, 287); // 287 = 256 + 31: frequency 31
    send(2, 16);  // volume 0
    send(5, 17);  // volume 1
    run(1);
    const tivok_chip* x = record(patch, obj);
    EXPECT_EQ(x->tia.tone_ctl[0], 1);
    EXPECT_EQ(x->tia.tone_ctl[1], 15);
    EXPECT_EQ(x->tia.freq_ctl[0], 1);
    EXPECT_EQ(x->tia.freq_ctl[1], 31);
    EXPECT_EQ(x->tia.vol_ctl[0], 0);
    EXPECT_EQ(x->tia.vol_ctl[1], 8);
    EXPECT_EQ(x->tia.div_reload[0], 2);
    EXPECT_EQ(x->tia.div_reload[1], 96);
}

// Integers are 64-bit on every system (a long has 32 bits on Windows): the
// register gets the low 8 bits of the whole value, whatever its size.
TEST_F(Tivok, IntegersBeyond32BitsKeepTheirLowBits) {
    struct Case {
        int inlet;
        const char* value;
        std::uint8_t expected; // the register's field (volumes are kept times 8)
    } cases[] = {
        {1, "4294967301", 5},           // 2^32 + 5
        {2, "4294967301", 5 * 8},       // 2^32 + 5
        {4, "2147483651", 3},           // 2^31 + 3: not clamped to 2^31 - 1 (which reads 31)
        {5, "-4294967287", 9 * 8},      // -2^32 + 9
        {1, "1099511627786", 10},       // 2^40 + 10
        {4, "4294967302.75", 6},        // a float: toward zero, then the low bits
        {0, "9223372036854775807", 15}, // 2^63 - 1: low 8 bits 0xFF, tone mask 15
    };
    start();
    for (const Case& c : cases) {
        patch.send(obj, c.inlet, c.value);
        run(1);
        const tivok_chip* x = record(patch, obj);
        const int channel = c.inlet / 3;
        const int field = c.inlet % 3;
        const std::uint8_t got = field == 0   ? x->tia.tone_ctl[channel]
                                 : field == 1 ? x->tia.freq_ctl[channel]
                                              : x->tia.vol_ctl[channel];
        EXPECT_EQ(got, c.expected) << "inlet " << c.inlet << " value " << c.value;
    }
}

TEST_F(Tivok, HostSampleRateOfZeroMeans44100) {
    mx::set_host_sample_rate(0.0);
    mx::Patch p;
    mx::Object* o = p.create("tivok~");
    EXPECT_EQ(record(p, o)->sample_rate.load(), 44100.0);
    mx::set_host_sample_rate(96000.0);
    mx::Object* o2 = p.create("tivok~");
    EXPECT_EQ(record(p, o2)->sample_rate.load(), 96000.0);
    p.dsp({mx::ChainWidth::Bits64, 0.0, vector_size, false});
    EXPECT_EQ(record(p, o2)->sample_rate.load(), 44100.0);
    p.run(1);
    EXPECT_EQ(record(p, o)->tia.divisor, 256);
}

TEST_F(Tivok, CreationArgumentChangesNothing) {
    mx::Object* with_arg = patch.create("tivok~ 7.5");
    patch.record(with_arg, 0);
    for (mx::Object* o : {obj, with_arg}) {
        patch.send(o, 2, "11");
        patch.send(o, 1, "4");
        patch.send(o, 0, "7");
    }
    start();
    patch.run(20);
    EXPECT_EQ(patch.take_recorded(obj, 0), patch.take_recorded(with_arg, 0));
    EXPECT_EQ(record(patch, with_arg)->playback_rate.load(), 1.0);
}

// A rebuilt chain goes on where the old one stopped: no new lead-in, no reset.
TEST_F(Tivok, ChainRebuildKeepsState) {
    Reference ref(record(patch, obj));
    for (auto [inlet, value] : {std::pair{2, 15}, {0, 6}, {5, 4}, {3, 1}, {4, 2}}) {
        send(inlet, value);
        ref.send(inlet, value);
    }
    start();
    std::vector<double> out = run(5);
    start(); // rebuild
    std::vector<double> more = run(5);
    out.insert(out.end(), more.begin(), more.end());
    EXPECT_EQ(out, ref.run(10, 256));
}

// Disabled vectors write nothing (the outlet keeps its last vector), do not
// advance the generator and do not take pending writes.
TEST_F(Tivok, DisabledObjectNeitherWritesNorAdvances) {
    Reference ref(record(patch, obj));
    for (auto [inlet, value] : {std::pair{2, 15}, {1, 2}, {0, 1}}) {
        send(inlet, value);
        ref.send(inlet, value);
    }
    start();
    const std::vector<double> before = run(3);
    const Tia_sound_state kept = record(patch, obj)->tia;

    patch.set_disabled(obj, true);
    send(2, 3); // waits until the object runs again
    const std::vector<double> disabled = run(4);
    for (std::size_t i = 0; i < disabled.size(); ++i) {
        ASSERT_EQ(disabled[i], before[before.size() - vector_size + i % vector_size]) << i;
    }
    EXPECT_EQ(std::memcmp(&record(patch, obj)->tia, &kept, sizeof kept), 0);

    patch.set_disabled(obj, false);
    std::vector<double> out = before;
    const std::vector<double> after = run(3);
    out.insert(out.end(), after.begin(), after.end());
    std::vector<double> expect = ref.run(3, 256);
    ref.send(2, 3);
    const std::vector<double> expect_after = ref.run(3, 256);
    expect.insert(expect.end(), expect_after.begin(), expect_after.end());
    EXPECT_EQ(out, expect);
}

TEST_F(Tivok, AssistTexts) {
    const char* inlets[7] = {"(int) tone control (0..15) channel 1",
                             "(int) freq control (0..31) channel 1",
                             "(int) volume control (0..15) channel 1",
                             "(int) tone control (0..15) channel 2",
                             "(int) freq control (0..31) channel 2",
                             "(int) volume control (0..15) channel 2",
                             "(float) playback rate"};
    for (long i = 0; i < 7; ++i) {
        const auto a = patch.assist(obj, ASSIST_INLET, i);
        EXPECT_TRUE(a.written) << i;
        EXPECT_EQ(a.text, inlets[i]) << i;
    }
    const auto out = patch.assist(obj, ASSIST_OUTLET, 0);
    EXPECT_TRUE(out.written);
    EXPECT_EQ(out.text, "(signal) mixed audio out of channel 1 and 2");
    EXPECT_EQ(patch.assist(obj, 3, 0).text, out.text); // any kind but 1 is an outlet
    for (auto [kind, index] : {std::pair{1L, 7L}, {1L, -1L}, {2L, 1L}, {2L, -1L}, {1L, 1000L}}) {
        EXPECT_FALSE(patch.assist(obj, kind, index).written) << kind << " " << index;
    }
}

// No 32-bit method: the host says so on the console and the outlet is
// silent; nothing crashes, and the object still works on a 64-bit chain.
TEST_F(Tivok, ThirtyTwoBitChainGetsAConsoleError) {
    send(2, 15);
    mx::console_clear();
    patch.dsp({mx::ChainWidth::Bits32, 44100.0, vector_size, false});
    for (double v : run(3))
        ASSERT_EQ(v, 0.0);
    const auto lines = mx::console_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].error);
    EXPECT_NE(lines[0].text.find("32-bit"), std::string::npos) << lines[0].text;
    start();
    for (double v : run(5))
        ASSERT_EQ(v, 0.46875); // tone 0 at volume 15
}

// Thousands of messages while audio is off all land before the first vector.
TEST_F(Tivok, ThousandsOfMessagesBeforeAudio) {
    Reference ref(record(patch, obj));
    std::mt19937 rng(5);
    for (int i = 0; i < 5000; ++i) {
        const int inlet = static_cast<int>(rng() % 6);
        const long value = static_cast<long>(rng() % 600) - 300;
        send(inlet, value);
        ref.send(inlet, value);
    }
    start();
    EXPECT_EQ(run(20), ref.run(20, 256));
}

// A real audio thread runs vectors while this thread sends messages. The
// registers end as the messages in order leave them, and the generator-owned
// values agree with them.
TEST_F(Tivok, MessagesWhileAudioRuns) {
    start();
    Tia_sound_state direct;
    Tia_sound_reset(&direct, 256);
    std::mt19937 rng(12);
    patch.start_audio();
    for (int i = 0; i < 20000; ++i) {
        const int inlet = static_cast<int>(rng() % 7);
        if (inlet == 6) {
            patch.send(obj, 6, rng() % 2 ? "1." : "3.5");
            continue;
        }
        const long value = static_cast<long>(rng() % 40);
        patch.send(obj, inlet, std::to_string(value));
        Update_tia_sound(&direct, register_of_inlet[inlet], static_cast<std::uint8_t>(value));
    }
    patch.stop_audio();
    patch.run(1); // takes any writes sent after the last vector
    const tivok_chip* x = record(patch, obj);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(x->tia.tone_ctl[c], direct.tone_ctl[c]);
        EXPECT_EQ(x->tia.freq_ctl[c], direct.freq_ctl[c]);
        EXPECT_EQ(x->tia.vol_ctl[c], direct.vol_ctl[c]);
        EXPECT_EQ(x->tia.div_reload[c], direct.div_reload[c]);
        EXPECT_EQ(x->tia.div_count[c] == 0, x->tia.div_reload[c] == 0);
        EXPECT_LE(x->tia.div_count[c], x->tia.div_reload[c]);
        if (x->tia.tone_ctl[c] == 0) {
            EXPECT_EQ(x->tia.out_level[c], x->tia.vol_ctl[c]);
        }
    }
    for (double v : patch.take_recorded(obj, 0)) {
        ASSERT_TRUE(v >= 0.0 && v <= 0.9375 &&
                    v * 32 == static_cast<double>(static_cast<int>(v * 32)));
    }
}

} // namespace
