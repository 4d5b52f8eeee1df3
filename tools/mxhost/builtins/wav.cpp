// wav~ FILE: plays a sound file once, then silence; "bang" plays it again
// from the start. The file is read whole when the box is made (any format
// libsndfile reads), up to wav_play_max_frames; several channels are mixed down
// to one by their mean.
// Samples play at the chain's rate without resampling: a file made at another
// rate is posted as a note and plays faster or slower.
#include "builtins.h"
#include "source.h"

#if MX_HAVE_SNDFILE
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h> // libsndfile is built for POSIX systems alone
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
// Reads the whole file, mixed down to one channel, a block of frames at a
// time: memory is the one channel's doubles and a small block, whatever the
// file's channels and sample format. Posts why on failure.
// Opens the file without waiting (a named pipe would wait for a writer for
// ever, in a run and under --check) and refuses anything but a regular file.
// Returns a descriptor, or -1 having posted why.
int wav_open(t_wav* x, const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        object_post(&x->x_obj.z_ob, "cannot open %s: %s", path.c_str(), std::strerror(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const char* kind = S_ISFIFO(st.st_mode)                         ? "a named pipe"
                           : S_ISDIR(st.st_mode)                        ? "a folder"
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                        : "not a regular file";
        object_post(&x->x_obj.z_ob, "cannot play %s: it is %s, not a sound file", path.c_str(),
                    kind);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool wav_load(t_wav* x, const std::string& path) {
    const int fd = wav_open(x, path);
    if (fd < 0) return false;
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE); // closed here, after it
    if (!file) {
        object_post(&x->x_obj.z_ob, "cannot open %s: %s", path.c_str(), sf_strerror(nullptr));
        ::close(fd);
        return false;
    }
    if (info.channels <= 0 || info.frames < 0 || info.frames > mxhost::wav_play_max_frames) {
        object_post(&x->x_obj.z_ob,
                    "cannot play %s: %lld frames; wav~ holds at most %lld (about %lld minutes "
                    "at 44100 Hz)",
                    path.c_str(), static_cast<long long>(info.frames),
                    static_cast<long long>(mxhost::wav_play_max_frames),
                    static_cast<long long>(mxhost::wav_play_max_frames / 44100 / 60));
        sf_close(file);
        ::close(fd);
        return false;
    }
    auto frames = static_cast<std::size_t>(info.frames);
    auto channels = static_cast<std::size_t>(info.channels);
    x->samples = new (std::nothrow) double[frames > 0 ? frames : 1];
    std::vector<double> block;
    constexpr std::size_t block_frames = 4096;
    std::size_t got = 0;
    try {
        block.resize(block_frames * channels);
    } catch (const std::exception&) {
        block.clear(); // a channel count beyond memory
    }
    if (!x->samples || block.empty()) {
        object_post(&x->x_obj.z_ob, "cannot read %s: out of memory", path.c_str());
        sf_close(file);
        ::close(fd);
        return false;
    }
    while (got < frames) {
        auto want = static_cast<sf_count_t>(std::min(block_frames, frames - got));
        sf_count_t n = sf_readf_double(file, block.data(), want);
        if (n <= 0) break; // a file shorter than its header says
        for (std::size_t f = 0; f < static_cast<std::size_t>(n); ++f) {
            double sum = 0.0;
            for (std::size_t c = 0; c < channels; ++c)
                sum += block[f * channels + c];
            x->samples[got + f] = sum / static_cast<double>(channels);
        }
        got += static_cast<std::size_t>(n);
    }
    sf_close(file);
    ::close(fd);
    x->frames = static_cast<long>(got);
    double rate = sys_getsr();
    if (rate > 0.0 && std::fabs(rate - info.samplerate) > 0.5)
        object_post(&x->x_obj.z_ob, "%s is at %d Hz; it plays unresampled at %g Hz", path.c_str(),
                    info.samplerate, rate);
    return true;
}
#endif

template <class Sample> void wav_fill(t_wav* x, Sample* out, long n) {
    if (x->restart.exchange(false, std::memory_order_relaxed)) x->position = 0;
    long p = x->position;
    long playing = std::min(n, x->frames - p);
    for (long i = 0; i < playing; ++i)
        out[i] = static_cast<Sample>(x->samples[p + i]);
    std::fill(out + playing, out + n, Sample(0));
    x->position = p + playing;
}

using WavSource = mxhost::Source<t_wav, wav_fill<t_sample>, wav_fill<double>>;

t_wav* wav_new(t_symbol*, long argc, t_atom* argv) {
    t_wav* x = WavSource::alloc(wav_class);
    if (!x) return nullptr;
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

} // namespace

void mxhost::wav_set_base_dir(std::string dir) {
    wav_base_dir = std::move(dir);
}

void mxhost::wav_setup() {
    t_class* c = WavSource::make_class("wav~", MX_NEW(wav_new), reinterpret_cast<method>(&wav_free),
                                       A_GIMME);
    class_addmethod(c, MX_METHOD(wav_bang), "bang", 0);
    source_register(c);
    wav_class = c;
}
