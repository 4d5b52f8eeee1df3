// tivok~: the two sound channels of the Atari 2600's TIA as a signal object.
// Inlets 0..5 write the tone, frequency and volume registers of channel 1 and
// channel 2; inlet 6 sets the playback rate (generator steps per output
// sample). One signal outlet carries both channels mixed. 64-bit chain only.

#include "tivok.h"
#include "tivok_divisor.h"

#include <cstdint>
#include <cstdio>
#include <new>

// ---- record (t_tivok, in tivok.h) ----

static t_class* tivok_class = nullptr;

// ---- constructor ----

// The creation argument is accepted and not used.
static t_tivok* tivok_new(double) {
    auto* x = static_cast<t_tivok*>(object_alloc(tivok_class));
    if (x == nullptr) return nullptr;

    floatin(x, 6);
    intin(x, 5);
    intin(x, 4);
    intin(x, 3);
    intin(x, 2);
    intin(x, 1);
    outlet_new(x, "signal");

    // The host hands over zeroed memory: start the object's state there with
    // its defaults, then as a new object at the host's sample rate.
    tivok_chip* s = ::new (&x->x_state) tivok_chip{};
    tivok_chip_init(s, sys_getsr());
    return x;
}

// ---- messages ----

static void tivok_tone1(t_tivok* x, t_atom_long v) {
    tivok_chip_write(&x->x_state, TIA_AUDC0, v);
}
static void tivok_freq1(t_tivok* x, t_atom_long v) {
    tivok_chip_write(&x->x_state, TIA_AUDF0, v);
}
static void tivok_vol1(t_tivok* x, t_atom_long v) {
    tivok_chip_write(&x->x_state, TIA_AUDV0, v);
}
static void tivok_tone2(t_tivok* x, t_atom_long v) {
    tivok_chip_write(&x->x_state, TIA_AUDC1, v);
}
static void tivok_freq2(t_tivok* x, t_atom_long v) {
    tivok_chip_write(&x->x_state, TIA_AUDF1, v);
}
static void tivok_vol2(t_tivok* x, t_atom_long v) {
    tivok_chip_write(&x->x_state, TIA_AUDV1, v);
}

static void tivok_playback_rate(t_tivok* x, double rate) {
    x->x_state.playback_rate.store(rate, std::memory_order_relaxed);
}

static void tivok_assist(t_tivok*, void*, long kind, long index, char* text) {
    static const char* const inlets[7] = {"(int) tone control (0..15) channel 1",
                                          "(int) freq control (0..31) channel 1",
                                          "(int) volume control (0..15) channel 1",
                                          "(int) tone control (0..15) channel 2",
                                          "(int) freq control (0..31) channel 2",
                                          "(int) volume control (0..15) channel 2",
                                          "(float) playback rate"};
    // Compared unsigned: a negative index is simply out of range.
    const auto i = static_cast<unsigned long>(index);
    if (kind == ASSIST_INLET) {
        if (i < 7) std::snprintf(text, ASSIST_STRING_MAXSIZE, "%s", inlets[i]);
    } else if (i == 0) {
        std::snprintf(text, ASSIST_STRING_MAXSIZE, "%s",
                      "(signal) mixed audio out of channel 1 and 2");
    }
}

// ---- dsp method ----

static void tivok_perform64(t_tivok* x, t_object*, double**, long, double**, long, long, long,
                            void*);

// The TIA state is not reset here: a chain rebuild keeps the sound going.
static void tivok_dsp64(t_tivok* x, t_object* dsp64, short*, double samplerate, long, long) {
    dsp_add64_by_message(dsp64, x, MX_PERFORM64(tivok_perform64));
    x->x_state.sample_rate.store(tivok_sample_rate_or_default(samplerate),
                                 std::memory_order_relaxed);
}

// ---- perform routine ----

static void tivok_perform64(t_tivok* x, t_object*, double**, long, double** outs, long,
                            long sampleframes, long, void*) {
    if (x->x_obj.z_disabled) return;
    tivok_chip_process(&x->x_state, outs[0], block_length_of(sampleframes));
}

// ---- setup ----

MX_EXPORT void ext_main(void) {
    t_class* c = class_new("tivok~", MX_NEW(tivok_new), reinterpret_cast<method>(&z_dsp_free),
                           static_cast<long>(sizeof(t_tivok)), nullptr, A_DEFFLOAT, 0);
    class_addmethod(c, MX_METHOD(tivok_dsp64), "dsp64", A_CANT, 0);
    class_addmethod(c, MX_METHOD(tivok_tone1), "int", A_LONG, 0);
    class_addmethod(c, MX_METHOD(tivok_freq1), "in1", A_LONG, 0);
    class_addmethod(c, MX_METHOD(tivok_vol1), "in2", A_LONG, 0);
    class_addmethod(c, MX_METHOD(tivok_tone2), "in3", A_LONG, 0);
    class_addmethod(c, MX_METHOD(tivok_freq2), "in4", A_LONG, 0);
    class_addmethod(c, MX_METHOD(tivok_vol2), "in5", A_LONG, 0);
    class_addmethod(c, MX_METHOD(tivok_playback_rate), "ft6", A_FLOAT, 0);
    class_addmethod(c, MX_METHOD(tivok_assist), "assist", A_CANT, 0);
    class_dspinit(c);
    class_register(gensym("box"), c);
    tivok_class = c;
    object_post(nullptr, "tivok~ (back in the game, zorq!)");
}
