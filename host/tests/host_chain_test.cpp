// Signal chains through the host: order, cords summed, feeds, connection
// counts, both widths, in-place vectors, vector sizes, errors.
#include "mx/host.h"
#include "probe.h"
#include "test_path.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int signal_outlet = 1; // the probe's message outlet was made last: it is outlet 0

struct ChainCase {
    mx::ChainWidth width;
    bool in_place;
    long vector_size;
};

class ChainThroughProbes : public ::testing::TestWithParam<ChainCase> {};

// Made downstream-first, so the chain has to find the order itself:
// ramp -> a (gain 2, plus 3 on inlet 1) -> b (both inlets from a, summed per inlet).
TEST_P(ChainThroughProbes, SamplesFollowTheCords) {
    const ChainCase c = GetParam();
    mx::Patch patch{test_search_path()};
    mx::Object* b = patch.create("mxprobe~");
    mx::Object* a = patch.create("mxprobe~");
    patch.connect(a, signal_outlet, b, 0);
    patch.connect(a, signal_outlet, b, 1);
    patch.connect(a, signal_outlet, b, 1);
    std::vector<double> ramp(300);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<double>(i);
    patch.feed(a, 0, ramp);
    patch.feed(a, 1, std::vector<double>(1000, 3.0));
    ASSERT_TRUE(patch.send(a, 0, "gain 2."));
    patch.record(b, signal_outlet);
    patch.dsp({c.width, 48000.0, c.vector_size, c.in_place});
    patch.run((400 + c.vector_size - 1) / c.vector_size);

    const auto& out = patch.recorded(b, signal_outlet);
    ASSERT_GE(out.size(), 400u);
    for (std::size_t i = 0; i < 400; ++i) {
        double from_a = (i < ramp.size() ? 2.0 * ramp[i] : 0.0) + 3.0;
        ASSERT_EQ(out[i], 3.0 * from_a) << "sample " << i; // b: in0 + (in1 = 2 cords)
    }
    auto* rec_b = static_cast<t_probe*>(patch.record_of(b));
    EXPECT_EQ(rec_b->counts[0], 1);
    EXPECT_EQ(rec_b->counts[1], 2);
    EXPECT_EQ(rec_b->sr, 48000.0);
    EXPECT_EQ(rec_b->vector_size, c.vector_size);
    EXPECT_EQ(rec_b->chain_width, c.width == mx::ChainWidth::Bits32 ? 32 : 64);
    auto* rec_a = static_cast<t_probe*>(patch.record_of(a));
    EXPECT_EQ(rec_a->counts[0], 1); // a feed counts as a connection
    EXPECT_EQ(rec_a->counts[1], 1);
    // Every signal vector starts on a 64-byte cache line.
    for (const t_probe* rec : {rec_a, rec_b})
        for (const void* v : rec->vectors)
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v) % 64, 0u);
}

INSTANTIATE_TEST_SUITE_P(Widths, ChainThroughProbes,
                         ::testing::Values(ChainCase{mx::ChainWidth::Bits64, false, 64},
                                           ChainCase{mx::ChainWidth::Bits64, true, 64},
                                           ChainCase{mx::ChainWidth::Bits32, false, 64},
                                           ChainCase{mx::ChainWidth::Bits32, true, 64},
                                           ChainCase{mx::ChainWidth::Bits64, false, 1},
                                           ChainCase{mx::ChainWidth::Bits32, true, 100},
                                           ChainCase{mx::ChainWidth::Bits64, true, 4096}),
                         [](const ::testing::TestParamInfo<ChainCase>& param_info) {
                             const ChainCase& c = param_info.param;
                             return std::string(c.width == mx::ChainWidth::Bits32 ? "bits32"
                                                                                  : "bits64") +
                                    (c.in_place ? "_inplace_" : "_separate_") +
                                    std::to_string(c.vector_size);
                         });

TEST(Chain, CordErrorsAreRefused) {
    mx::Patch patch{test_search_path()};
    mx::Object* a = patch.create("mxprobe~");
    mx::Object* b = patch.create("mxprobe~");
    EXPECT_THROW(patch.connect(a, signal_outlet, b, 3), mx::HostError); // a number inlet
    EXPECT_THROW(patch.connect(a, 2, b, 0), mx::HostError);             // no such outlet
    EXPECT_THROW(patch.connect(a, 0, b, 9), mx::HostError);             // no such inlet
    patch.connect(a, signal_outlet, b, 0);
    patch.connect(b, signal_outlet, a, 1);
    try {
        patch.dsp({});
        FAIL() << "a cycle must be refused";
    } catch (const mx::HostError& e) {
        EXPECT_NE(std::string(e.what()).find("cycle"), std::string::npos);
    }
    EXPECT_THROW(patch.dsp({mx::ChainWidth::Bits64, 44100.0, 0, false}), mx::HostError);
}

TEST(Chain, DisabledObjectsLeaveTheirOutputAlone) {
    for (auto width : {mx::ChainWidth::Bits32, mx::ChainWidth::Bits64}) {
        mx::Patch patch{test_search_path()};
        mx::Object* a = patch.create("mxprobe~");
        patch.feed(a, 0, std::vector<double>(64, 1.0));
        patch.record(a, signal_outlet);
        patch.dsp({width, 44100.0, 32, false});
        patch.run(1);
        patch.set_disabled(a, true);
        patch.run(1); // the vector still holds what the first run wrote
        patch.set_disabled(a, false);
        patch.run(1); // the feed has run out: zeros
        const auto& out = patch.recorded(a, signal_outlet);
        ASSERT_EQ(out.size(), 96u);
        EXPECT_EQ(out[31], 1.0);
        EXPECT_EQ(out[63], 1.0);
        EXPECT_EQ(out[64], 0.0);
    }
}

// Both ways of adding a 64-bit perform routine, handed a chain object that has
// no "dsp_add64": each reports it on the console and adds nothing.
TEST(Chain, AddingToAChainWithoutDspAdd64IsReported) {
    t_class* cls =
        class_new("not a chain", nullptr, nullptr, sizeof(t_object), nullptr, A_NOTHING, 0);
    ASSERT_NE(cls, nullptr);
    t_object not_a_chain{cls, nullptr};
    t_object record{cls, nullptr};
    static bool performed = false;
    t_perfroutine64 perform = [](t_object*, t_object*, double**, long, double**, long, long, long,
                                 void*) { performed = true; };
    struct Way {
        const char* name;
        void (*add)(t_object*, void*, t_perfroutine64, long, void*);
    };
    for (const Way& way :
         {Way{"by message", &dsp_add64_by_message}, Way{"by lookup", &dsp_add64_by_lookup}}) {
        SCOPED_TRACE(way.name);
        mx::console_clear();
        way.add(&not_a_chain, &record, perform, 0, nullptr);
        auto lines = mx::console_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find("dsp_add64"), std::string::npos);
    }
    EXPECT_FALSE(performed);
}

TEST(Chain, SampleRateReachesSysGetsr) {
    mx::Patch patch{test_search_path()};
    patch.create("mxprobe~");
    patch.dsp({mx::ChainWidth::Bits64, 96000.0, 64, false});
    EXPECT_EQ(sys_getsr(), 96000.0f);
    mx::set_host_sample_rate(0.0);
    EXPECT_EQ(sys_getsr(), 0.0f);
}

} // namespace

namespace {

// Messages from this thread while the patch's audio thread runs vectors: the
// last message wins, and the object's output follows it (run under TSan too).
TEST(AudioThread, MessagesArriveWhileVectorsRun) {
    mx::Patch patch{test_search_path()};
    mx::Object* a = patch.create("mxprobe~");
    patch.feed(a, 0, std::vector<double>(1 << 20, 1.0));
    patch.dsp({mx::ChainWidth::Bits64, 44100.0, 16, false});
    patch.start_audio();
    EXPECT_THROW(patch.dsp({}), mx::HostError);
    for (int i = 1; i <= 2000; ++i)
        ASSERT_TRUE(patch.send(a, 4, std::to_string(i)));
    long vectors = patch.stop_audio();
    EXPECT_GE(vectors, 0);
    EXPECT_EQ(static_cast<t_probe*>(patch.record_of(a))->last_float, 2000.0);
    patch.start_audio(3);
    EXPECT_LE(patch.stop_audio(), 3);
}

} // namespace
