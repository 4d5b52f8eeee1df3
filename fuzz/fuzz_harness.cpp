/*
 * Drives one object through a session decided by the fuzzer's bytes, and aborts when the object
 * breaks a bound. run_session reads up to three creation arguments and creates the object in a
 * Patch. A signal object then has its signal inlets fed, outlet 0 recorded and a chain built. Any
 * other object has outlet 0's messages handed to check_messages. Up to 64 operations follow, each
 * chosen by one byte: messages, chain rebuilds, disable toggles, and vectors or bangs. Session
 * holds the state the checks share: the chain config, the disabled flag and whether duvane~'s
 * state came only from input within -1..1.
 */
#include "fuzz_harness.h"

#include "mx/host.h"
#include "mx_objects.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace mx::fuzz {
namespace {

// Aborting instead of throwing keeps the session's HostError catches from swallowing a broken
// bound.
[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "bound broken: %s\n", what.c_str());
    std::abort();
}

// Reads the fuzzer's bytes; past the end every read is 0.
class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
    bool empty() const { return n_ == 0; }
    std::uint8_t u8() {
        if (n_ == 0) return 0;
        --n_;
        return *p_++;
    }
    // Bytes are read big-endian, and a short input pads the low end: the bytes 01 02 followed by
    // the end of input give 0x0102000000000000.
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | u8();
        return v;
    }
    // The index is one byte modulo N, so an exhausted input always picks table[0].
    template <class T, std::size_t N> const T& pick(const T (&table)[N]) { return table[u8() % N]; }

  private:
    const std::uint8_t* p_;
    std::size_t n_;
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr auto int_min = std::numeric_limits<std::int64_t>::min();
constexpr auto int_max = std::numeric_limits<std::int64_t>::max();

const double extreme_floats[] = {0.0,    -0.0,    1.0,     -1.0,    0.5,    2.9,   -3.5,
                                 1e-308, 5e-324,  1e308,   -1e308,  inf,    -inf,  nan,
                                 9.3e18, -9.3e18, 1000.0,  44100.0, 255.99, 256.0, 65536.0,
                                 0.99,   1.01,    28800.0, 22050.0, 1e9};
const std::int64_t extreme_ints[] = {
    int_min, int_max, 0,   -1,  1,   2,       3,          7,     15,     16, 17,  24,    25,   31,
    32,      100,     128, 255, 256, 1 << 30, -(1 << 30), 20000, 999999, -5, 500, 65535, 65536};
const char* const symbols[] = {"foo", "bang", "int", "", "clear", "stop"};
const double sample_rates[] = {44100.0, 48000.0, 28800.0, 96000.0, 192000.0, 22050.0,
                               8000.0,  1.0,     0.0,     -1.0,    1e9,      44100.5};
const long vector_sizes[] = {1, 2, 7, 8, 16, 17, 20, 64, 100, 256};

struct Vocabulary {
    const char* box;
    std::vector<const char*> selectors;
};

// The selectors each known object takes, and a few it refuses. A session picks
// its object from every class in objects.txt; one not listed here gets the
// common selectors.
const Vocabulary common_vocabulary = {"", {"bang", "int", "float", "list", "foo"}};
const Vocabulary vocabularies[] = {
    {"duvane~", {"float", "int", "clear", "bang", "list", "foo", "assist", "dsp64"}},
    {"moirels",
     {"bang", "int", "set", "damp", "diffuse", "freq", "rand", "nrand", "frate", "limit", "nnew",
      "float", "list", "foo"}},
    {"tivok~", {"int", "float", "bang", "list", "foo"}},
    {"selkin~", {"bang", "int", "float", "stop", "powerlock", "list", "foo"}},
};

// Exact match on the bare class name; any class not listed falls back to common_vocabulary.
const Vocabulary& vocabulary_of(const std::string& box) {
    for (const Vocabulary& v : vocabularies)
        if (box == v.box) return v;
    return common_vocabulary;
}

// One byte picks one of five kinds. Kinds 1 and 3 consume eight more bytes, and kind 3
// reinterprets them as a double, so subnormals and any NaN bit pattern can arise.
Atom next_atom(Bytes& in) {
    switch (in.u8() % 5) {
    case 0:
        return Atom::of(in.pick(extreme_ints));
    case 1:
        return Atom::of(static_cast<std::int64_t>(in.u64()));
    case 2:
        return Atom::of(in.pick(extreme_floats));
    case 3: {
        std::uint64_t bits = in.u64();
        double f;
        std::memcpy(&f, &bits, sizeof f);
        return Atom::of(f);
    }
    default:
        return Atom::of(std::string(in.pick(symbols)));
    }
}

// Within the unit, byte 0 gives -1, 255 gives 1 and 127 gives about -0.0039. Otherwise a sample is
// either an extreme float or (byte - 128) * 3, which lies in -384..381.
double next_sample(Bytes& in, bool within_unit) {
    if (within_unit) return (static_cast<double>(in.u8()) - 127.5) / 127.5;
    return in.u8() % 2 ? in.pick(extreme_floats) : (static_cast<double>(in.u8()) - 128.0) * 3.0;
}

// Accepts only multiples of 1/32 from 0 to 30/32: 0.5 gives k = 16 and passes, 1.0 gives k = 32
// and fails, and NaN fails every comparison.
bool is_tivok_level(double v) {
    double k = v * 32.0;
    return k >= 0.0 && k <= 30.0 && k == std::floor(k);
}

struct Session {
    Patch patch;
    Object* obj = nullptr;
    std::string box; // the class
    const Vocabulary* vocabulary = &common_vocabulary;
    ChainConfig config;
    bool disabled = false;
    int signal_inlets = 0;
    // duvane~ promises finite output for input within -1..1 from a state that
    // such input made: a loud vector may leave a huge finite state, from which
    // the exact arithmetic may overflow. A chain build or "clear" restores it.
    bool filter_tame = true;

    // The duvane~ check treats the non-positive rates of sample_rates (0 and -1) as 44100.
    double effective_rate() const {
        return config.sample_rate <= 0.0 ? 44100.0 : config.sample_rate;
    }

    // The order of these reads fixes what each kept corpus input means, so changing it changes
    // what stored inputs exercise.
    void rebuild(Bytes& in) {
        config.width = in.u8() % 2 ? ChainWidth::Bits32 : ChainWidth::Bits64;
        config.sample_rate = in.pick(sample_rates);
        config.vector_size = in.pick(vector_sizes);
        config.in_place = in.u8() % 2;
        filter_tame = true;
        // tivok~ has no 32-bit method: the host reports it and its outlet is silent.
        patch.dsp(config);
    }

    // Every signal inlet gets exactly vector_size samples before one vector runs.
    void run_vector(Bytes& in) {
        const long n = config.vector_size;
        const bool within_unit = in.u8() % 2;
        std::vector<std::vector<double>> inputs(static_cast<std::size_t>(signal_inlets));
        for (int i = 0; i < signal_inlets; ++i) {
            auto& v = inputs[static_cast<std::size_t>(i)];
            // Inlet 0 carries the audio; further signal inlets carry parameters,
            // which may be anything.
            const bool unit = i == 0 ? within_unit : in.u8() % 2 == 0;
            for (long k = 0; k < n; ++k)
                v.push_back(next_sample(in, unit));
            patch.feed(obj, i, v);
        }
        // One vector runs; take_recorded empties the recording, so out holds this vector's output
        // alone.
        patch.run(1);
        std::vector<double> out = patch.take_recorded(obj, 0);
        // Returning here also leaves filter_tame unchanged, so loud input fed while the object is
        // disabled does not count against duvane~.
        if (disabled) return; // a disabled object leaves its vector as it was
        // This runs before the check, so a loud vector's own output is exempt, along with every
        // vector after it until a rebuild or "clear".
        filter_tame = filter_tame && within_unit;
        check_vector(out, inputs);
    }

    // duvane~ must stay finite only at rates of 28800 and above. selkin~ may output -1, the -0.1
    // marker at the chain's precision, a non-negative whole count, or its input sample unchanged.
    void check_vector(const std::vector<double>& out, const std::vector<std::vector<double>>& in) {
        const bool bits32 = config.width == ChainWidth::Bits32;
        for (std::size_t i = 0; i < out.size(); ++i) {
            double v = out[i];
            if (box == "duvane~" && filter_tame && effective_rate() >= 28800.0 && !std::isfinite(v))
                broken("duvane~ output " + std::to_string(v) + " for input within -1..1");
            if (box == "tivok~" && !is_tivok_level(v)) broken("tivok~ output " + std::to_string(v));
            if (box == "selkin~") {
                double x = in[0][i];
                // A 32-bit chain carries floats, so pass-through is compared against the input
                // rounded to float.
                if (bits32) x = static_cast<float>(x);
                double marker = bits32 ? static_cast<double>(-0.1f) : -0.1;
                bool counter = v >= 0.0 && v == std::floor(v) && std::isfinite(v);
                bool same = v == x || (std::isnan(v) && std::isnan(x));
                if (!(v == -1.0 || v == marker || counter || same))
                    broken("selkin~ output " + std::to_string(v));
            }
        }
    }

    // For moirels, "int" must carry exactly one atom, 0. Any other message must be four atoms:
    // kind, row 0..4, column 0..4, and a value of 10..20000 for kind 1 or 0..127 for kind 2.
    void check_messages(const Message& m) {
        if (box != "moirels") return;
        if (m.selector == "int") {
            if (m.atoms.size() != 1 || m.atoms[0].l != 0) broken("moirels closing " + m.text());
            return;
        }
        if (m.atoms.size() != 4) broken("moirels list " + m.text());
        auto list_kind = m.atoms[0].l, row = m.atoms[1].l, col = m.atoms[2].l, value = m.atoms[3].l;
        bool ok = row >= 0 && row < 5 && col >= 0 && col < 5 &&
                  ((list_kind == 1 && value >= 10 && value <= 20000) ||
                   (list_kind == 2 && value >= 0 && value <= 127));
        if (!ok) broken("moirels list " + m.text());
    }

    void send(Bytes& in) {
        const Vocabulary& vocab = *vocabulary;
        // The range includes one index past the last inlet, so sends to a port that does not exist
        // are tried too.
        int inlet = in.u8() % (patch.inlet_count(obj) + 1);
        Message m;
        m.selector = vocab.selectors[in.u8() % vocab.selectors.size()];
        // Zero to four arguments, so argument-less forms of each selector are tried as well.
        int argc = in.u8() % 5;
        for (int i = 0; i < argc; ++i)
            m.atoms.push_back(next_atom(in));
        // Refusals are fine; crashes are not.
        try {
            patch.send(obj, inlet, m);
            // The flag is reset only when the host accepted the "clear".
            if (m.selector == "clear") filter_tame = true;
        } catch (const mx::HostError&) {
        }
    }
};

} // namespace

bool is_object_class(const std::string& box_class) {
    for (const char* known : mx_object_classes)
        if (box_class == known) return true;
    return false;
}

void run_session(const std::string& box_class, const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    Session s;
    s.box = box_class;
    s.vocabulary = &vocabulary_of(s.box);
    std::string box = s.box;
    // Creation arguments are joined as box text, so symbols and extreme numbers reach the
    // constructor as parsed atoms.
    for (int i = 0, argc = in.u8() % 4; i < argc; ++i)
        box += " " + next_atom(in).text();
    try {
        s.obj = s.patch.create(box);
    } catch (const HostError&) {
        return; // a box the host refuses is a fine outcome
    }
    const bool signal = s.patch.is_signal_object(s.obj);
    if (signal) {
        // signal_inlets ends as one past the highest inlet that takes a signal.
        for (int i = 0; i < s.patch.inlet_count(s.obj); ++i)
            if (s.patch.inlet_takes_signal(s.obj, i)) s.signal_inlets = i + 1;
        // Empty feeds make these inlets play zeros until run_vector replaces their samples.
        for (int i = 0; i < s.signal_inlets; ++i)
            s.patch.feed(s.obj, i, {});
        // Recording starts before the first chain build, so the first vector's output is captured.
        s.patch.record(s.obj, 0);
        s.rebuild(in);
    } else {
        s.patch.on_message(s.obj, 0, [&s](const Message& m) { s.check_messages(m); });
    }
    // Byte values modulo 8: 0-2 send a message, 3 rebuilds, 4 toggles disable, and 5-7 run a
    // vector or send a bang.
    for (int op = 0; op < 64 && !in.empty(); ++op) {
        switch (in.u8() % 8) {
        case 0:
        case 1:
        case 2:
            s.send(in);
            break;
        case 3:
            if (signal) s.rebuild(in);
            break;
        case 4:
            // The flag is flipped first, and the new value is passed to the host.
            if (signal) s.patch.set_disabled(s.obj, s.disabled = !s.disabled);
            break;
        default:
            // Non-signal objects get a bang in inlet 0, which lets moirels emit messages for
            // check_messages to test.
            if (signal)
                s.run_vector(in);
            else
                s.patch.send(s.obj, 0, "bang");
        }
    }
}

} // namespace mx::fuzz
