// wav~ FILE: plays a sound file once, then silence; "bang" plays it again
// from the start. The file is read whole when the box is made (any format
// libsndfile reads); several channels are mixed down to one by their mean.
// Samples play at the chain's rate without resampling: a file made at another
// rate is posted as a note and plays faster or slower.
#include "builtins.h"
#include "max_api.h"

#if MX_HAVE_SNDFILE
#include <sndfile.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

t_class* wav_class;
std::string wav_base_dir;

struct t_wav {
    t_pxobject x_obj;
    double* samples; // owned: released by wav_free
    long frames;
    long position;             // audio thread only
    std::atomic<bool> restart; // set by "bang", taken by the next vector
};

std::string wav_path_of(long argc, const t_atom* argv) {
    // A path with spaces arrives as several atoms: join them back.
    std::string path;
    for (long i = 0; i < argc; ++i) {
        if (i > 0) path += ' ';
        if (atom_gettype(argv + i) == A_SYM)
            path += argv[i].a_w.w_sym->s_name;
        else if (atom_gettype(argv + i) == A_LONG)
            path += std::to_string(atom_getlong(argv + i));
        else
            path += std::to_string(atom_getfloat(argv + i));
    }
    return path;
}

std::string wav_resolve(const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_absolute() || wav_base_dir.empty()) return path;
    std::filesystem::path beside_script = std::filesystem::path(wav_base_dir) / p;
    std::error_code ec;
    return std::filesystem::exists(beside_script, ec) ? beside_script.string() : path;
}

#if !MX_HAVE_SNDFILE
// Built without libsndfile (it has no build for every system): no file reads.
bool wav_load(t_wav* x, const std::string& path) {
    object_post(&x->x_obj.z_ob, "cannot read %s: this build has no sound file support",
                path.c_str());
    return false;
}
#else
// Reads the whole file, mixed down to one channel. Posts why on failure.
bool wav_load(t_wav* x, const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        object_post(&x->x_obj.z_ob, "cannot open %s: %s", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    std::vector<double> interleaved;
    bool ok = info.channels > 0 && info.frames >= 0;
    if (ok) {
        try {
            interleaved.resize(static_cast<std::size_t>(info.frames) *
                               static_cast<std::size_t>(info.channels));
            sf_count_t got = sf_readf_double(file, interleaved.data(), info.frames);
            info.frames = got < 0 ? 0 : got;
        } catch (const std::exception&) {
            ok = false; // too large to hold
        }
    }
    sf_close(file);
    if (!ok) {
        object_post(&x->x_obj.z_ob, "cannot read %s", path.c_str());
        return false;
    }
    auto frames = static_cast<std::size_t>(info.frames);
    auto channels = static_cast<std::size_t>(info.channels);
    x->samples = new (std::nothrow) double[frames > 0 ? frames : 1];
    if (!x->samples) return false;
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0.0;
        for (std::size_t c = 0; c < channels; ++c)
            sum += interleaved[f * channels + c];
        x->samples[f] = sum / static_cast<double>(channels);
    }
    x->frames = static_cast<long>(frames);
    double rate = sys_getsr();
    if (rate > 0.0 && std::fabs(rate - info.samplerate) > 0.5)
        object_post(&x->x_obj.z_ob, "%s is at %d Hz; it plays unresampled at %g Hz", path.c_str(),
                    info.samplerate, rate);
    return true;
}
#endif

t_wav* wav_new(t_symbol*, long argc, t_atom* argv) {
    auto* x = static_cast<t_wav*>(object_alloc(wav_class));
    if (!x) return nullptr;
    z_dsp_setup(&x->x_obj, 0);
    outlet_new(x, "signal");
    x->samples = nullptr;
    x->frames = 0;
    x->position = 0;
    x->restart.store(false, std::memory_order_relaxed);
    std::string path = wav_path_of(argc, argv);
    if (path.empty()) {
        object_post(&x->x_obj.z_ob, "needs a file name");
        return nullptr;
    }
    if (!wav_load(x, wav_resolve(path))) return nullptr;
    return x;
}

void wav_free(void* record) {
    auto* x = static_cast<t_wav*>(record);
    delete[] x->samples;
    x->samples = nullptr;
    z_dsp_free(record);
}

void wav_bang(t_wav* x) {
    x->restart.store(true, std::memory_order_relaxed);
}

template <class Sample> void wav_fill(t_wav* x, Sample* out, long n) {
    if (x->restart.exchange(false, std::memory_order_relaxed)) x->position = 0;
    long p = x->position;
    long playing = std::min(n, x->frames - p);
    for (long i = 0; i < playing; ++i)
        out[i] = static_cast<Sample>(x->samples[p + i]);
    std::fill(out + playing, out + n, Sample(0));
    x->position = p + playing;
}

t_int* wav_perform(t_int* w) {
    auto* x = reinterpret_cast<t_wav*>(w[1]);
    if (!x->x_obj.z_disabled)
        wav_fill(x, reinterpret_cast<t_sample*>(w[2]), static_cast<long>(w[3]));
    return w + 4;
}

void wav_perform64(t_wav* x, t_object*, double**, long, double** outs, long, long frames, long,
                   void*) {
    if (!x->x_obj.z_disabled) wav_fill(x, outs[0], frames);
}

void wav_dsp(t_wav* x, t_signal** sp, short*) {
    dsp_add(wav_perform, 3, x, sp[0]->s_vec, sp[0]->s_n);
}

void wav_dsp64(t_wav* x, t_object* dsp64, short*, double, long, long) {
    dsp_add64_by_message(dsp64, x, MX_PERFORM64(wav_perform64));
}

} // namespace

void mxhost::wav_set_base_dir(std::string dir) {
    wav_base_dir = std::move(dir);
}

void mxhost::wav_setup() {
    t_class* c = class_new("wav~", MX_NEW(wav_new), reinterpret_cast<method>(&wav_free),
                           sizeof(t_wav), nullptr, A_GIMME, 0);
    class_addmethod(c, MX_METHOD(wav_dsp), "dsp", A_CANT, 0);
    class_addmethod(c, MX_METHOD(wav_dsp64), "dsp64", A_CANT, 0);
    class_addmethod(c, MX_METHOD(wav_bang), "bang", 0);
    class_dspinit(c);
    class_register(gensym("box"), c);
    wav_class = c;
}
