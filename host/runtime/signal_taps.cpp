// Two classes of the host's own, behind Patch::feed and Patch::record: a feed
// plays samples out of its signal outlet, then zeros; a recorder hands every
// vector that reaches its signal inlet to a sink. They are ordinary signal
// objects joined by ordinary cords, so the chain treats them like any other;
// they are not in the "box" name space, so no script can type them.
#include "patch_impl.h"

#include <algorithm>
#include <new>

namespace mx::rt {
namespace {

// The samples a feed still has to play: position counts those already written and never passes
// samples.size().
struct FeedState {
    std::vector<double> samples;
    std::size_t position = 0;
};

// The t_pxobject comes first, so a pointer to the record also serves as the t_object* and
// t_pxobject* the chain hands back; state is made in feed_new and deleted in feed_free.
struct t_feed {
    t_pxobject ob;
    FeedState* state;
};

struct RecorderState {
    SignalSink sink;
    std::vector<double> widened; // a 32-bit vector as doubles, sized by "dsp"
};

struct t_recorder {
    t_pxobject ob;
    RecorderState* state;
};

// ---- feed ----

template <class Sample> void feed_play(FeedState& f, Sample* out, long n) {
    // Writes what is left, then zeros the rest of the vector: with 300 samples, position 256 and n
    // 64, it copies 44, zeros 20 and leaves position at 300, so every later vector is all zeros.
    const std::size_t left = f.samples.size() - f.position;
    const std::size_t count = std::min(left, static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<Sample>(f.samples[f.position + i]);
    std::fill(out + count, out + n, Sample(0));
    f.position += count;
}

void* feed_new() {
    auto* x = static_cast<t_feed*>(object_alloc(feed_class()));
    if (!x) return nullptr;
    x->state = new FeedState;
    // The feed's only outlet, so it is outlet 0 and carries the signal.
    outlet_new(x, "signal");
    return x;
}

void feed_free(t_feed* x) {
    delete x->state;
}

// Reads the three words feed_dsp added (object, vector, sample count) and returns the word past
// them, where the next routine's entry starts.
t_int* feed_perform(t_int* w) {
    auto* x = reinterpret_cast<t_feed*>(w[1]);
    feed_play(*x->state, reinterpret_cast<float*>(w[2]), static_cast<long>(w[3]));
    return w + 4;
}

void feed_perform64(t_object* x, t_object*, double**, long, double** outs, long, long frames, long,
                    void*) {
    feed_play(*reinterpret_cast<t_feed*>(x)->state, outs[0], frames);
}

void feed_dsp(t_feed* x, t_signal** sp, short*) {
    // The order here is the order feed_perform reads them; the count travels as a t_int squeezed
    // into a pointer.
    void* words[] = {x, sp[0]->s_vec, reinterpret_cast<void*>(static_cast<t_int>(sp[0]->s_n))};
    chain_add32(feed_perform, 3, words);
}

void feed_dsp64(t_feed* x, t_object* dsp64, short*, double, long, long) {
    model::chain_dsp_add64(dsp64, &x->ob.z_ob, feed_perform64, 0, nullptr);
}

// ---- recorder ----

void* recorder_new() {
    auto* x = static_cast<t_recorder*>(object_alloc(recorder_class()));
    if (!x) return nullptr;
    x->state = new RecorderState;
    // One signal inlet and no outlet: the recorder only ends a chain.
    object_dsp_setup(&x->ob, 1);
    return x;
}

void recorder_free(t_recorder* x) {
    delete x->state;
}

t_int* recorder_perform(t_int* w) {
    auto* x = reinterpret_cast<t_recorder*>(w[1]);
    const auto* in = reinterpret_cast<const float*>(w[2]);
    std::vector<double>& wide = x->state->widened;
    // Copies exactly widened.size() floats, so it relies on recorder_dsp having sized widened to
    // this chain's vector size; the sink then sees doubles in both widths.
    std::copy(in, in + wide.size(), wide.begin());
    if (x->state->sink) x->state->sink(wide);
    return w + 3;
}

void recorder_perform64(t_object* x, t_object*, double** ins, long, double**, long, long frames,
                        long, void*) {
    RecorderState& r = *reinterpret_cast<t_recorder*>(x)->state;
    // With no sink set, the vector is not passed on.
    if (r.sink) r.sink({ins[0], static_cast<std::size_t>(frames)});
}

void recorder_dsp(t_recorder* x, t_signal** sp, short*) {
    // Sized again on each "dsp", so a new vector size takes effect before the next perform.
    x->state->widened.assign(static_cast<std::size_t>(sp[0]->s_n), 0.0);
    void* words[] = {x, sp[0]->s_vec};
    chain_add32(recorder_perform, 2, words);
}

void recorder_dsp64(t_recorder* x, t_object* dsp64, short*, double, long, long) {
    model::chain_dsp_add64(dsp64, &x->ob.z_ob, recorder_perform64, 0, nullptr);
}

// The classes take no creation arguments; dsp and dsp64 are A_CANT, so they are called by the
// chain and cannot be sent as messages.
t_class* make_class(const char* name, method mnew, method mfree, long size, method dsp,
                    method dsp64) {
    t_class* c = class_new(name, mnew, mfree, size, nullptr, A_NOTHING, 0);
    class_addmethod(c, dsp, "dsp", A_CANT, 0);
    class_addmethod(c, dsp64, "dsp64", A_CANT, 0);
    c->is_signal = true;
    return c;
}

} // namespace

t_class* feed_class() {
    // Made once, on the first call; feed_new asks for it again, so the record is allocated for
    // this same class.
    static t_class* c =
        make_class("feed", reinterpret_cast<method>(&feed_new), MX_METHOD(feed_free),
                   sizeof(t_feed), MX_METHOD(feed_dsp), MX_METHOD(feed_dsp64));
    return c;
}

t_class* recorder_class() {
    static t_class* c =
        make_class("recorder", reinterpret_cast<method>(&recorder_new), MX_METHOD(recorder_free),
                   sizeof(t_recorder), MX_METHOD(recorder_dsp), MX_METHOD(recorder_dsp64));
    return c;
}

void feed_set(Object* feed, std::vector<double> samples) {
    // Replaces the samples and rewinds, so playing starts again from the first sample.
    FeedState& f = *reinterpret_cast<t_feed*>(feed->record)->state;
    f.samples = std::move(samples);
    f.position = 0;
}

void recorder_set_sink(Object* recorder, SignalSink sink) {
    // Sets or replaces the sink; an empty one stops delivery.
    reinterpret_cast<t_recorder*>(recorder->record)->state->sink = std::move(sink);
}

} // namespace mx::rt
