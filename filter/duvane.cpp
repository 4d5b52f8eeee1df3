// duvane~: resonant state-variable filter with low-pass, high-pass, band-pass
// and notch responses. Inlets: audio, cutoff (signal/float), q (signal/float);
// an int at any inlet selects the response, "clear" resets the filter.
#include "duvane.h"

#include <cstdint>
#include <cstdio>
#include <new>

// ---- record (t_duvane, in duvane.h) ----

static t_class* duvane_class;

// ---- constructor ----

// Arguments: cutoff (int or float), resonance (float only). A wrong type is
// reported and the field keeps its default; the object is made regardless.
static t_duvane* duvane_new(t_symbol*, long argc, t_atom* argv) {
    auto* x = static_cast<t_duvane*>(object_alloc(duvane_class));
    if (!x) return nullptr;
    z_dsp_setup(&x->x_obj, 3);
    outlet_new(x, "signal");
    double freq = 0.0;
    double q = 0.0;
    if (argc >= 1) {
        switch (atom_gettype(&argv[0])) {
        case A_LONG:
            freq = static_cast<double>(atom_getlong(&argv[0]));
            break;
        case A_FLOAT:
            freq = atom_getfloat(&argv[0]);
            break;
        default:
            object_post(&x->x_obj.z_ob, "expected number for param 1 (frequency)");
            break;
        }
    }
    if (argc >= 2) {
        if (atom_gettype(&argv[1]) == A_FLOAT)
            q = atom_getfloat(&argv[1]);
        else
            object_post(&x->x_obj.z_ob, "expected float for param 2 (resonance)");
    }
    // The host hands over zeroed memory: start the filter there (low-pass, at
    // rest, 44100 Hz until the chain gives the rate), then give it the cutoff
    // and resonance.
    duvane_filter_init(::new (&x->x_state) duvane_filter{}, freq, q);
    return x;
}

// ---- messages ----

// A float sets the cutoff at inlet 1 and the resonance at inlet 2; the audio
// inlet ignores it.
static void duvane_float(t_duvane* x, double v) {
    switch (proxy_getinlet(&x->x_obj.z_ob)) {
    case 1:
        x->x_state.freq.store(v, std::memory_order_relaxed);
        break;
    case 2:
        x->x_state.q.store(v, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

// An int at any inlet selects the response: its low 32 bits, unchecked.
static void duvane_int(t_duvane* x, t_atom_long n) {
    const auto low_bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(n));
    x->x_state.mode.store(static_cast<std::int32_t>(low_bits), std::memory_order_relaxed);
}

// Handed to the audio thread: the next block starts from rest.
static void duvane_clear(t_duvane* x) {
    duvane_filter_request_clear(&x->x_state);
}

static void duvane_assist(t_duvane*, void*, long direction, long index, char* text) {
    const char* s = nullptr;
    if (direction == ASSIST_INLET) {
        if (index == 0) s = "(signal) audio in";
        if (index == 1) s = "(signal/float) cutoff frequency";
        if (index == 2) s = "(signal/float) q";
    } else if (index == 0) {
        s = "(signal) signal out";
    }
    if (s) std::snprintf(text, ASSIST_STRING_MAXSIZE, "%s", s);
}

// ---- dsp methods ----

// Both run while the host builds a chain, before its first block: the rate,
// the connection flags and the state can be set directly.
static void duvane_prepare(t_duvane* x, double sr, const short* count) {
    duvane_filter* f = &x->x_state;
    duvane_filter_set_rate(f, sr);
    f->freq_is_signal = static_cast<std::int32_t>(count[1]);
    f->q_is_signal = static_cast<std::int32_t>(count[2]);
    duvane_filter_reset(f);
}

static t_int* duvane_perform(t_int* w);
static void duvane_perform64(t_duvane* x, t_object* dsp64, double** ins, long numins, double** outs,
                             long numouts, long frames, long flags, void* userparam);

static void duvane_dsp(t_duvane* x, t_signal** sp, short* count) {
    duvane_prepare(x, static_cast<double>(sp[0]->s_sr), count);
    dsp_add(duvane_perform, 6, x, sp[0]->s_vec, sp[1]->s_vec, sp[2]->s_vec, sp[3]->s_vec,
            static_cast<t_int>(sp[0]->s_n));
}

static void duvane_dsp64(t_duvane* x, t_object* dsp64, short* count, double samplerate, long,
                         long) {
    duvane_prepare(x, samplerate, count);
    dsp_add64_by_message(dsp64, x, MX_PERFORM64(duvane_perform64));
}

// ---- perform routines ----

// Words: record, audio in, cutoff signal, q signal, out, sample count.
static t_int* duvane_perform(t_int* w) {
    auto* x = reinterpret_cast<t_duvane*>(w[1]);
    if (x->x_obj.z_disabled) return w + 7;
    duvane_filter_process(&x->x_state, reinterpret_cast<const t_sample*>(w[2]),
                          reinterpret_cast<const t_sample*>(w[3]),
                          reinterpret_cast<const t_sample*>(w[4]),
                          reinterpret_cast<t_sample*>(w[5]), block_length_of(w[6]));
    return w + 7;
}

static void duvane_perform64(t_duvane* x, t_object*, double** ins, long, double** outs, long,
                             long frames, long, void*) {
    if (x->x_obj.z_disabled) return;
    duvane_filter_process(&x->x_state, ins[0], ins[1], ins[2], outs[0], block_length_of(frames));
}

// ---- setup ----

MX_EXPORT int main(void) {
    t_class* c = class_new("duvane~", MX_NEW(duvane_new), reinterpret_cast<method>(&z_dsp_free),
                           sizeof(t_duvane), nullptr, A_GIMME, 0);
    class_addmethod(c, MX_METHOD(duvane_dsp), "dsp", A_CANT, 0);
    class_addmethod(c, MX_METHOD(duvane_dsp64), "dsp64", A_CANT, 0);
    class_addmethod(c, MX_METHOD(duvane_float), "float", A_FLOAT, 0);
    class_addmethod(c, MX_METHOD(duvane_int), "int", A_LONG, 0);
    class_addmethod(c, MX_METHOD(duvane_assist), "assist", A_CANT, 0);
    class_addmethod(c, MX_METHOD(duvane_clear), "clear", A_NOTHING);
    class_dspinit(c);
    class_register(gensym("box"), c);
    duvane_class = c;
    return 0;
}
