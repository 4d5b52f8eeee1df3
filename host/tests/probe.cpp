// A test external that records what the host hands it: message arguments,
// inlets, connection counts, chain parameters. Its perform routines output
// in0 * gain + in1 so tests can follow samples through a chain.
#include "probe.h"

#include <cstdio>

// Set by ext_main only after registration; probe_new allocates from it, so the entry point must
// have run before any probe is made.
static t_class* probe_class;

// n comes from the A_DEFLONG argument, 0 when the box has none. Besides the two signal inlets,
// intin and floatin add inlets 3 and 4, whose values arrive as "in3" and "ft4" rather than "int"
// or "float".
static t_probe* probe_new(t_atom_long n) {
    auto* x = static_cast<t_probe*>(object_alloc(probe_class));
    if (!x) return nullptr;
    if (n < 0) return nullptr; // lets tests see a constructor that refuses
    z_dsp_setup(&x->x_obj, 2);
    intin(x, 3);
    floatin(x, 4);
    outlet_new(x, "signal");
    x->msg_out = intout(x); // made last: the leftmost outlet
    x->gain = 1.0;
    x->created_with = static_cast<long>(n);
    return x;
}

// Ints reaching an inlet that has no method of its own land here; proxy_getinlet reports which
// inlet that was.
static void probe_int(t_probe* x, t_atom_long n) {
    x->last_long = n;
    x->last_inlet = proxy_getinlet(&x->x_obj.z_ob);
    ++x->calls;
}

static void probe_in3(t_probe* x, t_atom_long n) {
    x->last_long = n;
    x->last_inlet = 3;
    ++x->calls;
}

static void probe_ft4(t_probe* x, double f) {
    x->last_float = f;
    x->last_inlet = 4;
    ++x->calls;
}

// Arguments arrive typed in the order declared in ext_main: long, float, symbol.
static void probe_set(t_probe* x, t_atom_long a, double b, t_symbol* s) {
    x->last_long = a;
    x->last_float = b;
    x->last_sym = s;
    ++x->calls;
}

// Registered with A_DEFFLOAT, so a bare "gain" message sets the gain to 0.
static void probe_gain(t_probe* x, double g) {
    x->gain = g;
    ++x->calls;
}

// argc keeps the full count, but only the first four atoms are stored, and the list sent on is
// that stored copy: 6 atoms give argc 6 and a 4-atom list out.
static void probe_gimme(t_probe* x, t_symbol*, long argc, t_atom* argv) {
    x->argc = argc;
    for (long i = 0; i < argc && i < 4; ++i)
        x->args[i] = argv[i];
    ++x->calls;
    outlet_list(x->msg_out, nullptr, static_cast<short>(argc < 4 ? argc : 4), x->args);
}

// Sends "echo" with its atoms on: a cord back into the probe makes a loop.
static void probe_echo(t_probe* x, t_symbol* s, long argc, t_atom* argv) {
    ++x->calls;
    outlet_list(x->msg_out, s, static_cast<short>(argc < 4 ? argc : 4), argv);
}

// Sends the count including this bang: after three earlier messages it sends 4.
static void probe_bang(t_probe* x) {
    ++x->calls;
    outlet_int(x->msg_out, x->calls);
}

static void probe_assist(t_probe*, void*, long m, long a, char* s) {
    if (m == ASSIST_INLET && a == 0) std::snprintf(s, ASSIST_STRING_MAXSIZE, "probe in");
}

// Arguments follow the dsp_add order: w[1] the probe, w[2] to w[4] the vectors, w[5] the sample
// count. Returning w + 6 steps past the routine and its five arguments. A disabled object leaves
// out untouched. With gain 2, in0 1 and in1 0.5, out is 2.5.
static t_int* probe_perform(t_int* w) {
    auto* x = reinterpret_cast<t_probe*>(w[1]);
    auto* in0 = reinterpret_cast<t_sample*>(w[2]);
    auto* in1 = reinterpret_cast<t_sample*>(w[3]);
    auto* out = reinterpret_cast<t_sample*>(w[4]);
    auto n = static_cast<long>(w[5]);
    if (x->x_obj.z_disabled) return w + 6;
    x->vectors[0] = in0, x->vectors[1] = in1, x->vectors[2] = out;
    for (long i = 0; i < n; ++i)
        out[i] = static_cast<t_sample>(in0[i] * x->gain + in1[i]);
    return w + 6;
}

static void probe_perform64(t_probe* x, t_object*, double** ins, long, double** outs, long,
                            long frames, long, void*) {
    if (x->x_obj.z_disabled) return;
    x->vectors[0] = ins[0], x->vectors[1] = ins[1], x->vectors[2] = outs[0];
    for (long i = 0; i < frames; ++i)
        outs[0][i] = ins[0][i] * x->gain + ins[1][i];
}

// count holds one connection count per inlet, then one per outlet: three here. chain_width records
// which chain the host built, 32 here and 64 in probe_dsp64.
static void probe_dsp(t_probe* x, t_signal** sp, short* count) {
    for (int i = 0; i < 3; ++i)
        x->counts[i] = count[i];
    x->sr = sp[0]->s_sr;
    x->vector_size = sp[0]->s_n;
    x->chain_width = 32;
    dsp_add(probe_perform, 5, x, sp[0]->s_vec, sp[1]->s_vec, sp[2]->s_vec,
            static_cast<t_int>(sp[0]->s_n));
}

static void probe_dsp64(t_probe* x, t_object* dsp64, short* count, double sr, long maxvec, long) {
    for (int i = 0; i < 3; ++i)
        x->counts[i] = count[i];
    x->sr = sr;
    x->vector_size = maxvec;
    x->chain_width = 64;
    dsp_add64_by_message(dsp64, x, MX_PERFORM64(probe_perform64));
}

// class_dspinit adds the standard signal-object methods. Registration in the box namespace comes
// before probe_class is set and the load message is posted.
MX_EXPORT void ext_main(void) {
    t_class* c = class_new("mxprobe~", MX_NEW(probe_new), reinterpret_cast<method>(&z_dsp_free),
                           sizeof(t_probe), nullptr, A_DEFLONG, 0);
    class_addmethod(c, MX_METHOD(probe_dsp), "dsp", A_CANT, 0);
    class_addmethod(c, MX_METHOD(probe_dsp64), "dsp64", A_CANT, 0);
    class_addmethod(c, MX_METHOD(probe_assist), "assist", A_CANT, 0);
    class_addmethod(c, MX_METHOD(probe_int), "int", A_LONG, 0);
    class_addmethod(c, MX_METHOD(probe_in3), "in3", A_LONG, 0);
    class_addmethod(c, MX_METHOD(probe_ft4), "ft4", A_FLOAT, 0);
    class_addmethod(c, MX_METHOD(probe_set), "set", A_LONG, A_FLOAT, A_SYM, 0);
    class_addmethod(c, MX_METHOD(probe_gain), "gain", A_DEFFLOAT, 0);
    class_addmethod(c, MX_METHOD(probe_gimme), "gimme", A_GIMME, 0);
    class_addmethod(c, MX_METHOD(probe_echo), "echo", A_GIMME, 0);
    class_addmethod(c, MX_METHOD(probe_bang), "bang", 0);
    class_dspinit(c);
    class_register(gensym("box"), c);
    probe_class = c;
    object_post(nullptr, "mxprobe~ loaded");
}
