// Signal chains through the host: order, cords summed, feeds, connection
// counts, both widths, in-place vectors, vector sizes, errors.
#include "mx/host.h"
#include "probe.h"
#include "test_path.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// ramp -> a (gain 2, plus 3 on inlet 1) -> b (both inlets from a; inlet 1 also
// fed what a gives, summed with the cord).
TEST_P(ChainThroughProbes, SamplesFollowTheCords) {
    const ChainCase c = GetParam();
    mx::Patch patch{test_search_path()};
    mx::Object* b = patch.create("mxprobe~");
    mx::Object* a = patch.create("mxprobe~");
    patch.connect(a, signal_outlet, b, 0);
    patch.connect(a, signal_outlet, b, 1);
    std::vector<double> ramp(300), from_a(400);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<double>(i);
    for (std::size_t i = 0; i < from_a.size(); ++i)
        from_a[i] = (i < ramp.size() ? 2.0 * ramp[i] : 0.0) + 3.0;
    patch.feed(a, 0, ramp);
    patch.feed(b, 1, from_a);
    patch.feed(a, 1, std::vector<double>(1000, 3.0));
    patch.send(a, 0, "gain 2.");
    patch.record(b, signal_outlet);
    patch.dsp({c.width, 48000.0, c.vector_size, c.in_place});
    patch.run((400 + c.vector_size - 1) / c.vector_size);

    const auto& out = patch.recorded(b, signal_outlet);
    ASSERT_GE(out.size(), 400u);
    for (std::size_t i = 0; i < 400; ++i)
        ASSERT_EQ(out[i], 3.0 * from_a[i]) << "sample " << i; // b: in0 + (in1 = 2 cords)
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
    mx::Object* a = patch.create("mxprobe~", "a");
    mx::Object* b = patch.create("mxprobe~", "b");
    mx::Object* c = patch.create("mxprobe~"); // unnamed: called by its class
    const struct {
        mx::Object *src, *dst;
        int outlet, inlet;
        const char* error; // nullptr: accepted
    } cases[] = {
        {a, b, signal_outlet, 3,
         "outlet 1 of a (mxprobe~) carries a signal, but inlet 3 of b (mxprobe~) takes no signal"},
        {a, b, 2, 0, "a (mxprobe~) has no outlet 2 (it has 2)"},
        {a, b, 0, 9, "b (mxprobe~) has no inlet 9 (it has 5)"},
        {a, b, 0, 2, "b (mxprobe~) has no inlet 2 (it has 5)"}, // never made
        {a, b, signal_outlet, 0, nullptr},
        {a, b, signal_outlet, 0, "outlet 1 of a (mxprobe~) is already connected to inlet 0 of b"},
        {a, a, signal_outlet, 1, "this cord would close a cycle of signal cords: a -> a"},
        {b, c, signal_outlet, 0, nullptr},
        {c, a, signal_outlet, 1,
         "this cord would close a cycle of signal cords: mxprobe~ -> a -> b -> mxprobe~"},
        {a, b, 0, 3, nullptr}, // message cords may loop
        {b, a, 0, 3, nullptr},
        {b, a, 0, 3, "outlet 0 of b (mxprobe~) is already connected to inlet 3 of a"},
    };
    for (const auto& k : cases) {
        std::string error;
        try {
            patch.connect(k.src, k.outlet, k.dst, k.inlet);
        } catch (const mx::HostError& e) {
            error = e.what();
        }
        if (k.error)
            EXPECT_NE(error.find(k.error), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
    }
    // The refused cords were not added: the chain builds and runs.
    patch.feed(a, 0, {1.0});
    patch.record(c, signal_outlet);
    patch.dsp({});
    patch.run(1);
    EXPECT_EQ(patch.recorded(c, signal_outlet)[0], 1.0);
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
        patch.send(a, 4, std::to_string(i));
    const std::int64_t vectors = patch.stop_audio();
    EXPECT_GE(vectors, 0);
    EXPECT_EQ(static_cast<t_probe*>(patch.record_of(a))->last_float, 2000.0);
    patch.start_audio(3);
    EXPECT_LE(patch.stop_audio(), 3);
}

} // namespace

namespace {

// A long series of objects, connected in each order a patch may be made in,
// then closed into a cycle: the check walks every object without the thread's
// stack, names the cycle by its ends, and the chain of the series still builds.
TEST(Chain, LongSeriesAndTheCycleThatClosesIt) {
    constexpr int length = 100000;
    enum class Order { Forward, Backward, Middle };
    for (Order order : {Order::Forward, Order::Backward, Order::Middle}) {
        SCOPED_TRACE(static_cast<int>(order));
        mx::Patch patch{test_search_path()};
        std::vector<mx::Object*> objects;
        for (int i = 0; i < length; ++i)
            objects.push_back(patch.create("mxprobe~"));
        auto link = [&](int i) {
            const auto at = static_cast<std::size_t>(i);
            patch.connect(objects[at], signal_outlet, objects[at + 1], 0);
        };
        if (order == Order::Forward)
            for (int i = 0; i + 1 < length; ++i)
                link(i);
        else if (order == Order::Backward)
            for (int i = length - 2; i >= 0; --i)
                link(i);
        else { // two halves, then the cord that joins them
            for (int i = length / 2; i + 1 < length; ++i)
                link(i);
            for (int i = 0; i + 1 < length / 2; ++i)
                link(i);
            link(length / 2 - 1);
        }
        std::string error;
        try {
            patch.connect(objects.back(), signal_outlet, objects.front(), 1);
        } catch (const mx::HostError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find("cycle of signal cords: mxprobe~ -> mxprobe~"), std::string::npos);
        EXPECT_NE(error.find("(99985 more)"), std::string::npos) << error.substr(0, 300);
        patch.feed(objects.front(), 0, {1.0});
        patch.record(objects.back(), signal_outlet);
        patch.dsp({mx::ChainWidth::Bits64, 44100.0, 1, false});
        patch.run(1);
        EXPECT_EQ(patch.recorded(objects.back(), signal_outlet), std::vector<double>{1.0});
    }
}

} // namespace

namespace {

// Signal classes made here, for what the probe cannot show: an object left
// out of the chain (no chain method at all, or no perform routine), a source
// without inlets that counts the vectors it has written (1, 2, 3, ...), and
// an object whose output is its input plus one.
struct t_small {
    t_pxobject ob;
    double count;
};

t_class* make_class(const char* name, method mnew) {
    t_class* c = class_new(name, mnew, reinterpret_cast<method>(&z_dsp_free), sizeof(t_small),
                           nullptr, A_NOTHING, 0);
    class_dspinit(c);
    class_register(gensym("box"), c);
    return c;
}

template <t_class** Class, long SignalInlets> void* small_new() {
    auto* x = static_cast<t_small*>(object_alloc(*Class));
    z_dsp_setup(&x->ob, SignalInlets);
    outlet_new(x, "signal");
    x->count = 1.0;
    return x;
}

// The two kinds of silent object.
t_class* g_no_chain = nullptr;
t_class* g_no_perform = nullptr;
void silent_dsp(t_small*, t_signal**, short*) {}
void silent_dsp64(t_small*, t_object*, short*, double, long, long) {}

// A counter and "plus one", in both widths; each writes nothing while disabled.
t_class* g_count = nullptr;
t_class* g_plus_one = nullptr;

template <class Sample> void count_block(t_small* x, Sample* out, long n) {
    if (x->ob.z_disabled) return;
    std::fill(out, out + n, static_cast<Sample>(x->count));
    x->count += 1.0;
}

template <class Sample> void plus_one_block(t_small* x, const Sample* in, Sample* out, long n) {
    if (x->ob.z_disabled) return;
    for (long i = 0; i < n; ++i)
        out[i] = in[i] + 1;
}

t_int* count_perform(t_int* w) {
    count_block(reinterpret_cast<t_small*>(w[1]), reinterpret_cast<float*>(w[2]),
                static_cast<long>(w[3]));
    return w + 4;
}

void count_perform64(t_small* x, t_object*, double**, long, double** outs, long, long n, long,
                     void*) {
    count_block(x, outs[0], n);
}

void count_dsp(t_small* x, t_signal** sp, short*) {
    dsp_add(count_perform, 3, x, sp[0]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

void count_dsp64(t_small* x, t_object* chain, short*, double, long, long) {
    dsp_add64_by_message(chain, x, MX_PERFORM64(count_perform64));
}

t_int* plus_one_perform(t_int* w) {
    plus_one_block(reinterpret_cast<t_small*>(w[1]), reinterpret_cast<const float*>(w[2]),
                   reinterpret_cast<float*>(w[3]), static_cast<long>(w[4]));
    return w + 5;
}

void plus_one_perform64(t_small* x, t_object*, double** ins, long, double** outs, long, long n,
                        long, void*) {
    plus_one_block(x, ins[0], outs[0], n);
}

void plus_one_dsp(t_small* x, t_signal** sp, short*) {
    dsp_add(plus_one_perform, 4, x, sp[0]->s_vec, sp[1]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

void plus_one_dsp64(t_small* x, t_object* chain, short*, double, long, long) {
    dsp_add64_by_message(chain, x, MX_PERFORM64(plus_one_perform64));
}

void make_small_classes() {
    if (g_no_chain) return;
    g_no_chain = make_class("mxnochain~", MX_NEW((small_new<&g_no_chain, 1>)));
    g_no_perform = make_class("mxnoperform~", MX_NEW((small_new<&g_no_perform, 1>)));
    class_addmethod(g_no_perform, MX_METHOD(silent_dsp), "dsp", A_CANT, 0);
    class_addmethod(g_no_perform, MX_METHOD(silent_dsp64), "dsp64", A_CANT, 0);
    g_count = make_class("mxcount~", MX_NEW((small_new<&g_count, 0>)));
    class_addmethod(g_count, MX_METHOD(count_dsp), "dsp", A_CANT, 0);
    class_addmethod(g_count, MX_METHOD(count_dsp64), "dsp64", A_CANT, 0);
    g_plus_one = make_class("mxplusone~", MX_NEW((small_new<&g_plus_one, 1>)));
    class_addmethod(g_plus_one, MX_METHOD(plus_one_dsp), "dsp", A_CANT, 0);
    class_addmethod(g_plus_one, MX_METHOD(plus_one_dsp64), "dsp64", A_CANT, 0);
}

TEST(Chain, ObjectsLeftSilentAreReported) {
    make_small_classes();
    for (auto width : {mx::ChainWidth::Bits32, mx::ChainWidth::Bits64}) {
        for (bool in_place : {false, true}) {
            mx::Patch patch;
            mx::Object* none = patch.create("mxnochain~");
            mx::Object* empty = patch.create("mxnoperform~");
            patch.feed(none, 0, std::vector<double>(64, 1.0));
            patch.feed(empty, 0, std::vector<double>(64, 1.0));
            patch.record(none, 0);
            patch.record(empty, 0);
            mx::console_clear();
            const mx::ChainReport& report = patch.dsp({width, 44100.0, 64, in_place});
            ASSERT_EQ(report.silent.size(), 2u);
            EXPECT_EQ(report.silent[0].object, none);
            EXPECT_EQ(report.silent[0].why, mx::ChainReport::Why::NoDspMethod);
            EXPECT_EQ(report.silent[1].object, empty);
            EXPECT_EQ(report.silent[1].why, mx::ChainReport::Why::NoPerformRoutine);
            const auto lines = mx::console_lines();
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_TRUE(lines[0].error);
            EXPECT_EQ(lines[0].text, "mxnochain~: " + report.silent[0].text);
            EXPECT_EQ(lines[1].text, "mxnoperform~: " + report.silent[1].text);
            // Silent means silent, in place too: the fed input does not pass through.
            patch.run(1);
            EXPECT_EQ(patch.recorded(none, 0), std::vector<double>(64, 0.0));
            EXPECT_EQ(patch.recorded(empty, 0), std::vector<double>(64, 0.0));
        }
    }
}

// Sources that do not write every vector, followed by "plus one": the output
// of the last object, vector by vector. A disabled object's outlet keeps its
// last vector and a silent one stays zero, in place as with separate vectors:
// no object may read its own earlier output as its input.
enum class Upstream { DisabledSource, SilentSource, MiddleDisabled, SummingObjectDisabled };

struct UpstreamCase {
    Upstream upstream;
    mx::ChainWidth width;
};

std::vector<double> run_upstream(Upstream upstream, mx::ChainWidth width, bool in_place) {
    constexpr long n = 4;
    make_small_classes();
    mx::Patch patch;
    mx::Object* source =
        patch.create(upstream == Upstream::SilentSource ? "mxnochain~" : "mxcount~");
    mx::Object* middle = nullptr;
    if (upstream == Upstream::MiddleDisabled || upstream == Upstream::SummingObjectDisabled) {
        middle = patch.create("mxplusone~");
        patch.connect(source, 0, middle, 0);
        if (upstream == Upstream::SummingObjectDisabled)
            patch.connect(patch.create("mxcount~"), 0, middle, 0);
    }
    mx::Object* last = patch.create("mxplusone~");
    patch.connect(middle ? middle : source, 0, last, 0);
    mx::Object* disabled = middle ? middle : source; // for vectors 3 to 5
    patch.record(last, 0);
    patch.dsp({width, 44100.0, n, in_place});
    patch.run(2);
    if (upstream != Upstream::SilentSource) patch.set_disabled(disabled, true);
    patch.run(3);
    patch.set_disabled(disabled, false);
    patch.run(1);
    // One value per vector: every vector is constant.
    const std::vector<double>& out = patch.recorded(last, 0);
    std::vector<double> per_vector;
    for (std::size_t v = 0; v < out.size(); v += n) {
        for (std::size_t i = v; i < v + n; ++i)
            EXPECT_EQ(out[i], out[v]) << "sample " << i;
        per_vector.push_back(out[v]);
    }
    return per_vector;
}

class UpstreamThatDoesNotWrite : public ::testing::TestWithParam<UpstreamCase> {};

TEST_P(UpstreamThatDoesNotWrite, InPlaceGivesWhatSeparateVectorsGive) {
    const UpstreamCase c = GetParam();
    // Vectors 3 to 5 run with the object disabled; the counters start at 1.
    std::vector<double> expected;
    switch (c.upstream) {
    case Upstream::DisabledSource: // count + 1; the count stops while disabled
        expected = {2, 3, 3, 3, 3, 4};
        break;
    case Upstream::SilentSource:
        expected = {1, 1, 1, 1, 1, 1};
        break;
    case Upstream::MiddleDisabled: // count + 2; the middle keeps 3, the count goes on
        expected = {3, 4, 4, 4, 4, 8};
        break;
    case Upstream::SummingObjectDisabled: // 2 count + 2; the middle keeps 5
        expected = {4, 6, 6, 6, 6, 14};
        break;
    }
    const std::vector<double> separate = run_upstream(c.upstream, c.width, false);
    EXPECT_EQ(separate, expected);
    EXPECT_EQ(run_upstream(c.upstream, c.width, true), separate);
}

std::string upstream_case_name(const ::testing::TestParamInfo<UpstreamCase>& info) {
    static const char* const names[] = {"disabled_source", "silent_source", "middle_disabled",
                                        "summing_object_disabled"};
    return std::string(names[static_cast<int>(info.param.upstream)]) +
           (info.param.width == mx::ChainWidth::Bits32 ? "_bits32" : "_bits64");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpstreamThatDoesNotWrite,
    ::testing::Values(UpstreamCase{Upstream::DisabledSource, mx::ChainWidth::Bits32},
                      UpstreamCase{Upstream::DisabledSource, mx::ChainWidth::Bits64},
                      UpstreamCase{Upstream::SilentSource, mx::ChainWidth::Bits32},
                      UpstreamCase{Upstream::SilentSource, mx::ChainWidth::Bits64},
                      UpstreamCase{Upstream::MiddleDisabled, mx::ChainWidth::Bits32},
                      UpstreamCase{Upstream::MiddleDisabled, mx::ChainWidth::Bits64},
                      UpstreamCase{Upstream::SummingObjectDisabled, mx::ChainWidth::Bits32},
                      UpstreamCase{Upstream::SummingObjectDisabled, mx::ChainWidth::Bits64}),
    upstream_case_name);

} // namespace
