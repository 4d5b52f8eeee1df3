// What a plug-in validator does for every plug-in, done for our four objects
// through the host: every sample rate, vector size, chain and buffer layout,
// fed silence, noise, a full-scale square, DC at +1 and -1, and a run of NaN
// and infinities, while a fixed-seed stream changes the parameters every 32
// samples over their whole range and beyond. Checked: no non-finite sample
// leaves an object for finite input, none is left once the input is finite
// again, no subnormal ever; the same output in place as in separate buffers,
// on both chains (to float precision) and at every vector size, where the
// object's behaviour does not depend on them; and a stretch with the object
// disabled changes nothing of what follows it.
//
// The module folder is a parameter: the test runs on every kind of module
// the host loads. Every object of objects.txt is in it: an object without a
// row of its own below runs the whole matrix as made without arguments, with
// no parameter changes, its flags read from the class.
#include "mx/host.h"
#include "mx_objects.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---- what varies ----

struct ModuleKind {
    const char* name;
    const char* folder;
    // The classes this kind is delivered for, as ",class,class,"; null: all.
    const char* classes;
    bool has(std::string_view box) const {
        const std::string_view cls = box.substr(0, box.find(' '));
        return !classes || std::string_view(classes).find("," + std::string(cls) + ",") !=
                               std::string_view::npos;
    }
};

// Every kind of module the host loads, each from its own folder. The build
// makes this test once per kind: the Linux modules, and (where the host loads
// them) the macOS bundles, which exist for the classes delivered for macOS.
const ModuleKind module_kinds[] = {
#if defined(MX_MATRIX_BUNDLE_CLASSES)
    {"macos_bundle", MX_TEST_BUNDLE_DIR, MX_MATRIX_BUNDLE_CLASSES},
#else
    {"native", MX_MODULE_DIR, nullptr},
#endif
};

const double sample_rates[] = {8000.0, 22050.0, 44100.0, 96000.0, 192000.0};
const long vector_sizes[] = {1, 16, 64, 512, 4096};

// Samples a run lasts: two of the largest vectors.
constexpr std::size_t run_length = 8192;
// Parameters change this often; the runs that compare vector sizes change them
// only at the boundaries every vector size shares.
constexpr std::size_t change_every = 32;
constexpr std::size_t change_every_shared = 4096;
// Where the disabled stretch goes, and how long it lasts.
constexpr std::size_t disabled_at = 4096;
constexpr std::size_t disabled_for = 4096;

enum class Input { Silence, Noise, Square, DcUp, DcDown, NonFinite };
struct InputKind {
    Input input;
    const char* name;
};
const InputKind all_inputs[] = {
    {Input::Silence, "silence"}, {Input::Noise, "noise"},
    {Input::Square, "square"},   {Input::DcUp, "DC +1"},
    {Input::DcDown, "DC -1"},    {Input::NonFinite, "NaN and infinities, then noise"},
};
// The non-finite run: NaN, +inf, -inf in turn over these samples.
constexpr std::size_t non_finite_from = 1000, non_finite_to = 1100;

const char* input_name(Input input) {
    for (const InputKind& kind : all_inputs)
        if (kind.input == input) return kind.name;
    return "?";
}

// The parameter stream and the noise: the same numbers on every system.
class Stream {
  public:
    explicit Stream(std::uint64_t seed) : engine_(seed) {}
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(engine_() >> 11) * 0x1p-53;
    }
    // lo..hi, both included (the whole 64-bit range too).
    std::int64_t integer(std::int64_t lo, std::int64_t hi) {
        const std::uint64_t span =
            static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
        const std::uint64_t draw = span == 0 ? engine_() : engine_() % span;
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + draw);
    }
    std::size_t index(std::size_t count) { return static_cast<std::size_t>(engine_() % count); }
    bool one_in(int n) { return integer(1, n) == 1; }
    // Mostly within `lo`..`hi`, now and then far beyond it or not a number.
    double beyond(double lo, double hi) {
        constexpr double inf = std::numeric_limits<double>::infinity();
        const double extremes[] = {-1e300, 1e300, -inf, inf, std::nan(""), 0.0, -0.0};
        if (one_in(10)) return extremes[index(std::size(extremes))];
        const double span = hi - lo;
        return uniform(lo - span, hi + span);
    }

  private:
    std::mt19937_64 engine_;
};

// Samples exact in 32 bits, so that both chains see the same input.
std::vector<double> input_samples(Input input) {
    std::vector<double> x(run_length, 0.0);
    Stream noise(7);
    for (std::size_t i = 0; i < run_length; ++i) {
        switch (input) {
        case Input::Silence:
            break;
        case Input::Noise:
        case Input::NonFinite:
            x[i] = static_cast<float>(noise.uniform(-1.0, 1.0));
            break;
        case Input::Square:
            x[i] = (i / 50) % 2 == 0 ? 1.0 : -1.0;
            break;
        case Input::DcUp:
            x[i] = 1.0;
            break;
        case Input::DcDown:
            x[i] = -1.0;
            break;
        }
    }
    if (input == Input::NonFinite) {
        const double run[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
        for (std::size_t i = non_finite_from; i < non_finite_to; ++i)
            x[i] = run[i % 3];
    }
    return x;
}

// ---- the objects ----

mx::Message number(std::int64_t v) {
    return {"int", {mx::Atom::of(static_cast<t_atom_long>(v))}};
}
mx::Message number(double v) {
    return {"float", {mx::Atom::of(v)}};
}
mx::Message word(const char* selector) {
    return {selector, {}};
}

// One change of the parameters, drawn from the stream.
using Change = void (*)(mx::Patch&, mx::Object*, Stream&, double sample_rate);

void change_duvane(mx::Patch& p, mx::Object* f, Stream& s, double sr) {
    switch (s.integer(0, 5)) {
    case 0: // the cutoff
    case 1:
        p.send(f, 1, number(s.beyond(0.0, sr / 2)));
        break;
    case 2: // the resonance
    case 3:
        p.send(f, 2, number(s.beyond(0.0, 1.0)));
        break;
    case 4: // the response, at any inlet
        p.send(f, static_cast<int>(s.integer(0, 2)), number(s.integer(-2, 5)));
        break;
    default:
        p.send(f, 0, word("clear"));
        break;
    }
}

void change_tivok(mx::Patch& p, mx::Object* t, Stream& s, double) {
    const int inlet = static_cast<int>(s.integer(0, 6));
    if (inlet == 6)
        p.send(t, 6, number(s.beyond(0.0, 4.0))); // playback rate
    else
        p.send(t, inlet,
               number(s.one_in(20) ? s.integer(INT64_MIN, INT64_MAX) : s.integer(-40, 40)));
}

void no_change(mx::Patch&, mx::Object*, Stream&, double) {}

void change_selkin(mx::Patch& p, mx::Object* r, Stream& s, double) {
    switch (s.integer(0, 5)) {
    case 0:
        p.send(r, 0, number(s.integer(-3, 40)));
        break;
    case 1:
        p.send(r, 0, number(s.beyond(0.0, 40.0)));
        break;
    case 2:
        p.send(r, 0, word("bang"));
        break;
    case 3:
        p.send(r, 0, word("stop"));
        break;
    case 4:
        p.send(r, 0, word("powerlock"));
        break;
    default:
        break; // no message this time
    }
}

// The signal parameters of duvane~: cutoff and resonance, each held for 32
// samples, drawn as the messages are (exact in 32 bits).
std::vector<double> duvane_signal(Stream& s, double lo, double hi, std::size_t period) {
    std::vector<double> v(run_length);
    for (std::size_t i = 0; i < run_length; i += period) {
        const double value = static_cast<float>(s.beyond(lo, hi));
        for (std::size_t k = i; k < i + period && k < run_length; ++k)
            v[k] = value;
    }
    return v;
}

struct SignalObject {
    const char* name;
    const char* box;
    bool has_input;          // inlet 0 takes the input signal
    bool signal_parameters;  // duvane~'s cutoff and resonance as signals
    bool both_chains;        // has a "dsp" method for the 32-bit chain as well
    bool same_at_any_vector; // its output does not depend on the vector size
    Change change;
    // What of the matrix does not apply, and why (for the table's reader).
    const char* note;
};

const SignalObject signal_objects[] = {
    {"duvane", "duvane~ 1000 0.5", true, false, true, false, change_duvane,
     "vector size: the coefficients are computed once a vector and the offset cycle of the "
     "low-pass state restarts with every vector, so the output depends on it by definition; "
     "after non-finite input the output may be non-finite to the end of that vector, where the "
     "state is reset"},
    {"duvane_signal_parameters", "duvane~ 1000 0.5", true, true, true, false, change_duvane,
     "vector size: parameter signals are sampled every 16 samples counted from the start of "
     "each vector, so the output depends on it by definition"},
    {"tivok", "tivok~", false, false, false, true, change_tivok,
     "no signal input (inputs do not apply); 64-bit chain only (the class has no \"dsp\")"},
    {"selkin", "selkin~ 3", true, false, true, true, change_selkin, ""},
};

// ---- a run ----

struct Setting {
    mx::ChainWidth width = mx::ChainWidth::Bits64;
    bool in_place = false;
    long vector_size = 64;
    double sample_rate = 44100.0;
    Input input = Input::Noise;
    std::size_t change_period = change_every;
    bool with_disabled_stretch = false;

    friend std::ostream& operator<<(std::ostream& os, const Setting& r) {
        return os << (r.width == mx::ChainWidth::Bits32 ? "32-bit" : "64-bit") << ", "
                  << (r.in_place ? "in place" : "separate") << ", vector " << r.vector_size << ", "
                  << r.sample_rate << " Hz, " << input_name(r.input) << ", parameters every "
                  << r.change_period
                  << (r.with_disabled_stretch ? ", with a disabled stretch" : "");
    }
};

// The object's output over the run (without the disabled stretch's samples).
std::vector<double> render(const char* folder, const SignalObject& o, const Setting& r) {
    mx::set_host_sample_rate(r.sample_rate);
    mx::Patch p({folder});
    // tivok~ fills its noise table from rand() when it is made: every run
    // starts from the same table.
    std::srand(1);
    mx::Object* obj = p.create(o.box);
    const std::vector<double> input = input_samples(r.input);
    Stream params(20261217);
    std::vector<double> cutoff, resonance;
    if (o.signal_parameters) {
        Stream signals(99);
        cutoff = duvane_signal(signals, 0.0, r.sample_rate / 2, r.change_period);
        resonance = duvane_signal(signals, 0.0, 1.0, r.change_period);
    }
    // Feeds what is left of each signal from stream position `from` on.
    auto feed_from = [&](std::size_t from) {
        auto rest = [from](const std::vector<double>& v) {
            return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(from), v.end());
        };
        if (o.has_input) p.feed(obj, 0, rest(input));
        if (o.signal_parameters) {
            p.feed(obj, 1, rest(cutoff));
            p.feed(obj, 2, rest(resonance));
        }
    };
    feed_from(0);
    p.record(obj, 0);
    const mx::ChainReport& report = p.dsp({r.width, r.sample_rate, r.vector_size, r.in_place});
    EXPECT_TRUE(report.silent.empty()) << r;

    const auto vectors = [&](std::size_t samples) {
        return static_cast<std::int64_t>(samples) / r.vector_size;
    };
    std::vector<double> out;
    std::size_t next_change = 0;
    for (std::size_t t = 0; t < run_length; t += static_cast<std::size_t>(r.vector_size)) {
        if (r.with_disabled_stretch && t == disabled_at) {
            out = p.take_recorded(obj, 0);
            p.set_disabled(obj, true);
            p.run(vectors(disabled_for));
            p.set_disabled(obj, false);
            p.take_recorded(obj, 0);
            feed_from(t); // the stream resumes where it stopped
        }
        for (; next_change <= t; next_change += r.change_period)
            o.change(p, obj, params, r.sample_rate);
        p.run(1);
    }
    const std::vector<double> rest = p.take_recorded(obj, 0);
    out.insert(out.end(), rest.begin(), rest.end());
    EXPECT_EQ(out.size(), run_length) << r;
    return out;
}

// ---- the checks ----

bool subnormal(double v, mx::ChainWidth width) {
    return std::fpclassify(v) == FP_SUBNORMAL ||
           (width == mx::ChainWidth::Bits32 &&
            std::fpclassify(static_cast<float>(v)) == FP_SUBNORMAL);
}

// Non-finite output only where the input was not finite, up to the end of the
// vector that held the last such sample; never a subnormal.
void expect_clean(const std::vector<double>& out, const Setting& r) {
    std::size_t finite_from = 0;
    if (r.input == Input::NonFinite) {
        const auto v = static_cast<std::size_t>(r.vector_size);
        finite_from = (non_finite_to + v - 1) / v * v;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i >= finite_from) {
            ASSERT_TRUE(std::isfinite(out[i])) << r << ": sample " << i << " is " << out[i];
        }
        ASSERT_FALSE(subnormal(out[i], r.width)) << r << ": sample " << i << " is " << out[i];
    }
}

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

void expect_same(const std::vector<double>& got, const std::vector<double>& want, const Setting& r,
                 const char* what) {
    ASSERT_EQ(got.size(), want.size()) << r << ": " << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(same_bits(got[i], want[i]))
            << r << ": " << what << ": sample " << i << " is " << got[i] << ", not " << want[i];
}

// The 64-bit chain's output rounded to float is the 32-bit chain's.
void expect_same_to_float(const std::vector<double>& bits32, const std::vector<double>& bits64,
                          const Setting& r) {
    ASSERT_EQ(bits32.size(), bits64.size()) << r;
    for (std::size_t i = 0; i < bits32.size(); ++i)
        ASSERT_TRUE(same_bits(bits32[i], static_cast<float>(bits64[i])))
            << r << ": sample " << i << " is " << bits32[i] << " on the 32-bit chain, " << bits64[i]
            << " on the 64-bit chain";
}

struct MatrixCase {
    ModuleKind kind;
    SignalObject object;
};

// Test listings show the case by its names.
void PrintTo(const MatrixCase& c, std::ostream* os) {
    *os << c.kind.name << " " << c.object.name;
}
void PrintTo(const ModuleKind& kind, std::ostream* os) {
    *os << kind.name << " modules from " << kind.folder;
}

// The whole matrix for one signal object of one kind of module.
void check_signal_object(const ModuleKind& kind, const SignalObject& o) {
    SCOPED_TRACE(std::string("does not apply: ") + (*o.note ? o.note : "nothing"));
    std::vector<mx::ChainWidth> widths{mx::ChainWidth::Bits64};
    if (o.both_chains) widths.push_back(mx::ChainWidth::Bits32);
    std::vector<Input> inputs{Input::Silence};
    if (o.has_input)
        for (const InputKind& each : all_inputs)
            if (each.input != Input::Silence) inputs.push_back(each.input);

    for (double sr : sample_rates) {
        for (Input input : inputs) {
            // Outputs at vector size 1, per width, to compare the others with.
            std::vector<double> at_size_one[2];
            for (long vs : vector_sizes) {
                std::vector<double> by_width[2];
                for (mx::ChainWidth width : widths) {
                    const std::size_t w = width == mx::ChainWidth::Bits32 ? 1 : 0;
                    Setting r{width, false, vs, sr, input};
                    const std::vector<double> separate = render(kind.folder, o, r);
                    expect_clean(separate, r);
                    r.in_place = true;
                    expect_same(render(kind.folder, o, r), separate, r, "in place");
                    if (input == Input::Noise) {
                        r.with_disabled_stretch = true;
                        expect_same(render(kind.folder, o, r), separate, r,
                                    "disabled and enabled again");
                    }
                    by_width[w] = separate;
                    if (o.same_at_any_vector) {
                        Setting shared{width, false, vs, sr, input, change_every_shared};
                        std::vector<double> out = render(kind.folder, o, shared);
                        if (vs == 1)
                            at_size_one[w] = out;
                        else
                            expect_same(out, at_size_one[w], shared, "against vector size 1");
                    }
                    if (::testing::Test::HasFatalFailure()) return;
                }
                if (o.both_chains)
                    expect_same_to_float(by_width[1], by_width[0],
                                         Setting{mx::ChainWidth::Bits32, false, vs, sr, input});
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

class ValidationMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(ValidationMatrix, SignalObject) {
    check_signal_object(GetParam().kind, GetParam().object);
}

// The class a box of a row makes.
std::string_view class_of(std::string_view box) {
    return box.substr(0, box.find(' '));
}

bool has_row(std::string_view cls) {
    if (cls == "moirels") return true; // ValidationMatrixMessages
    for (const SignalObject& o : signal_objects)
        if (class_of(o.box) == cls) return true;
    return false;
}

// An object without a row of its own: made without arguments, its signal
// input and chains read from the class, no parameter changes. An object
// without signals is made and its outlets watched while it takes a bang.
class ValidationMatrixWithoutARow : public ::testing::TestWithParam<ModuleKind> {};

TEST_P(ValidationMatrixWithoutARow, EveryOtherObject) {
    const ModuleKind& kind = GetParam();
    for (const char* cls : mx_object_classes) {
        if (has_row(cls) || !kind.has(cls)) continue;
        SCOPED_TRACE(cls);
        mx::Patch p({kind.folder});
        mx::Object* obj = p.create(cls);
        if (!p.is_signal_object(obj)) {
            for (int outlet = 0; outlet < p.outlet_count(obj); ++outlet)
                p.on_message(obj, outlet, [](const mx::Message&) {});
            try {
                p.send(obj, 0, word("bang"));
            } catch (const mx::HostError&) {
                // a refused bang is on the console; the object stays usable
            }
            continue;
        }
        const SignalObject o{cls,
                             cls,
                             p.inlet_count(obj) > 0 && p.inlet_takes_signal(obj, 0),
                             false,
                             p.has_method(obj, "dsp"),
                             false,
                             no_change,
                             "a row made from the class alone: no parameter changes"};
        check_signal_object(kind, o);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, ValidationMatrixWithoutARow, ::testing::ValuesIn(module_kinds),
                         [](const ::testing::TestParamInfo<ModuleKind>& param) {
                             return std::string(param.param.name);
                         });

std::vector<MatrixCase> signal_cases() {
    std::vector<MatrixCase> cases;
    for (const ModuleKind& kind : module_kinds)
        for (const SignalObject& o : signal_objects)
            if (kind.has(o.box)) cases.push_back({kind, o});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Objects, ValidationMatrix, ::testing::ValuesIn(signal_cases()),
                         [](const ::testing::TestParamInfo<MatrixCase>& param) {
                             return std::string(param.param.kind.name) + "_" +
                                    param.param.object.name;
                         });

// moirels has no signals: rates, vector sizes, chains and inputs do not apply.
// Its messages, over their range and beyond, keep every printed list in bounds.
class ValidationMatrixMessages : public ::testing::TestWithParam<ModuleKind> {};

TEST_P(ValidationMatrixMessages, Moirels) {
    mx::Patch p({GetParam().folder});
    mx::Object* m = p.create("moirels");
    std::vector<mx::Message> printed;
    p.on_message(m, 0, [&](const mx::Message& msg) { printed.push_back(msg); });
    Stream s(20261217);
    const char* selectors[] = {"int",   "rand",  "nrand", "nnew",    "set",  "freq",
                               "frate", "limit", "damp",  "diffuse", "bang", "bang"};
    for (int change = 0; change < 2000; ++change) {
        const std::string selector = selectors[s.index(std::size(selectors))];
        mx::Message msg{selector, {}};
        const int args = selector == "bang"                          ? 0
                         : selector == "nrand" || selector == "nnew" ? 3
                         : selector == "rand" || selector == "set"   ? 2
                                                                     : 1;
        for (int a = 0; a < args; ++a) {
            if (selector == "damp" || selector == "diffuse")
                msg.atoms.push_back(mx::Atom::of(s.beyond(0.0, 10.0)));
            else
                msg.atoms.push_back(mx::Atom::of(static_cast<t_atom_long>(
                    s.one_in(20) ? s.integer(INT64_MIN, INT64_MAX) : s.integer(-200, 200))));
        }
        printed.clear();
        p.send(m, 0, msg);
        for (const mx::Message& out : printed) {
            if (out.selector == "int") {
                ASSERT_EQ(out.atoms.at(0).l, 0) << out.text();
                continue;
            }
            ASSERT_EQ(out.atoms.size(), 4u) << out.text();
            const t_atom_long kind = out.atoms[0].l, row = out.atoms[1].l, col = out.atoms[2].l,
                              value = out.atoms[3].l;
            ASSERT_TRUE(row >= 0 && row <= 4 && col >= 0 && col <= 4) << out.text();
            if (kind == 1) {
                ASSERT_TRUE(value >= 10 && value <= 20000) << out.text();
            } else {
                ASSERT_TRUE(kind == 2 && value >= 0 && value <= 127) << out.text();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, ValidationMatrixMessages, ::testing::ValuesIn(module_kinds),
                         [](const ::testing::TestParamInfo<ModuleKind>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
