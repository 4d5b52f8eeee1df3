// selkin~: repeats whole FFT frames as a running sample counter.
// One signal inlet (fft~'s sync signal, and every message), one signal outlet.
// The repeat logic lives in selkin_engine; this file binds it to the host.
#include "selkin.h"

#include <cstdint>
#include <cstdio>
#include <new>

// ---- record (t_selkin, in selkin.h) ----

static t_class* selkin_class = nullptr;

// ---- constructor ----

static t_selkin* selkin_new(t_atom_long repeat_count) {
    auto* x = static_cast<t_selkin*>(object_alloc(selkin_class));
    if (!x) return nullptr;
    z_dsp_setup(&x->x_obj, 1);
    outlet_new(x, "signal");
    // The host hands over zeroed memory: start the engine there with its
    // defaults (Idle), then give it the count a later "bang" repeats.
    selkin_engine* e = ::new (&x->x_state) selkin_engine{};
    selkin_engine_init(e, repeat_count);
    return x;
}

// ---- messages ----

static void selkin_bang(t_selkin* x) {
    selkin_engine_bang(&x->x_state);
}
static void selkin_powerlock(t_selkin* x) {
    selkin_engine_powerlock(&x->x_state);
}
static void selkin_stop(t_selkin* x) {
    selkin_engine_stop(&x->x_state);
}
static void selkin_int(t_selkin* x, t_atom_long n) {
    selkin_engine_int(&x->x_state, n);
}
static void selkin_float(t_selkin* x, double f) {
    selkin_engine_float(&x->x_state, f);
}

static void selkin_assist(t_selkin*, void*, long direction, long index, char* text) {
    if (index != 0) return;
    if (direction == ASSIST_INLET)
        std::snprintf(text, ASSIST_STRING_MAXSIZE,
                      "(signal) Input from fft~, int Starts Repeating");
    else if (direction == ASSIST_OUTLET)
        std::snprintf(text, ASSIST_STRING_MAXSIZE, "(signal) Repeated Input or -1");
}

// ---- dsp methods ----

static t_int* selkin_perform(t_int* w);
static void selkin_perform64(t_selkin* x, t_object*, double** ins, long, double** outs, long,
                             long frames, long, void*);

static void selkin_dsp(t_selkin* x, t_signal** sp, short*) {
    // A 32-bit chain starts the counter and the previous sample from zero.
    selkin_engine_chain_reset(&x->x_state);
    dsp_add(selkin_perform, 4, x, sp[0]->s_vec, sp[1]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

static void selkin_dsp64(t_selkin* x, t_object* dsp64, short*, double, long, long) {
    dsp_add64_by_lookup(dsp64, x, MX_PERFORM64(selkin_perform64));
}

// ---- perform routines ----

static t_int* selkin_perform(t_int* w) {
    auto* x = reinterpret_cast<t_selkin*>(w[1]);
    if (x->x_obj.z_disabled) return w + 5;
    const auto* in = reinterpret_cast<const t_sample*>(w[2]);
    auto* out = reinterpret_cast<t_sample*>(w[3]);
    selkin_engine_process(&x->x_state, in, out, block_length_of(w[4]));
    return w + 5;
}

static void selkin_perform64(t_selkin* x, t_object*, double** ins, long, double** outs, long,
                             long frames, long, void*) {
    if (x->x_obj.z_disabled) return;
    selkin_engine_process(&x->x_state, ins[0], outs[0], block_length_of(frames));
}

// ---- setup ----

MX_EXPORT void ext_main(void) {
    t_class* c = class_new("selkin~", MX_NEW(selkin_new), reinterpret_cast<method>(&z_dsp_free),
                           static_cast<long>(sizeof(t_selkin)), nullptr, A_DEFLONG, A_NOTHING);
    class_addmethod(c, MX_METHOD(selkin_dsp), "dsp", A_CANT, A_NOTHING);
    class_addmethod(c, MX_METHOD(selkin_dsp64), "dsp64", A_CANT, A_NOTHING);
    class_addmethod(c, MX_METHOD(selkin_assist), "assist", A_CANT, A_NOTHING);
    class_addmethod(c, MX_METHOD(selkin_bang), "bang", A_NOTHING);
    class_addmethod(c, MX_METHOD(selkin_powerlock), "powerlock", A_NOTHING);
    class_addmethod(c, MX_METHOD(selkin_stop), "stop", A_NOTHING);
    class_addmethod(c, MX_METHOD(selkin_int), "int", A_LONG, A_NOTHING);
    class_addmethod(c, MX_METHOD(selkin_float), "float", A_FLOAT, A_NOTHING);
    class_dspinit(c);
    class_register(gensym("box"), c);
    selkin_class = c;
    object_post(nullptr, "selkin~ oct. 2021");
}
