#include "recording.h"

#if MX_HAVE_SNDFILE
#include <sndfile.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace mxhost {
namespace {

std::string lower_extension(const std::string& path) {
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

#if MX_HAVE_SNDFILE
class WavFile final : public RecordingFile {
  public:
    WavFile(const std::string& path, double sample_rate) : RecordingFile(path) {
        SF_INFO info{};
        info.samplerate = static_cast<int>(std::clamp(std::lround(sample_rate), 1L, long{INT_MAX}));
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        file_ = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file_) throw RecordingError("cannot write " + path + ": " + sf_strerror(nullptr));
        // Rewrites the header after each write: the file stays readable even
        // if the runner is killed.
        sf_command(file_, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    }
    ~WavFile() override { sf_close(file_); }

    void write(std::span<const double> samples) override {
        std::uint64_t room = wav_frames_that_fit(written_, samples.size());
        auto n = static_cast<sf_count_t>(room);
        if (sf_write_double(file_, samples.data(), n) != n)
            throw RecordingError("cannot write " + path() + ": " + sf_strerror(file_));
        written_ += room;
        if (room < samples.size())
            throw RecordingError(path() + " is full: a WAV file holds " +
                                 std::to_string(wav_record_max_frames) +
                                 " samples at most (its sizes are 32-bit); record into a .txt "
                                 "file or run for a shorter time");
    }

  private:
    SNDFILE* file_ = nullptr;
    std::uint64_t written_ = 0; // frames
};

#endif

class TextFile final : public RecordingFile {
  public:
    explicit TextFile(const std::string& path) : RecordingFile(path) {
        file_ = std::fopen(path.c_str(), "w");
        if (!file_) throw RecordingError("cannot write " + path + ": " + std::strerror(errno));
    }
    ~TextFile() override { std::fclose(file_); }

    void write(std::span<const double> samples) override {
        for (double v : samples)
            std::fprintf(file_, "%.17g\n", v);
        if (std::fflush(file_) != 0)
            throw RecordingError("cannot write " + path() + ": " + std::strerror(errno));
    }

  private:
    std::FILE* file_ = nullptr;
};

} // namespace

std::uint64_t wav_frames_that_fit(std::uint64_t written, std::uint64_t wanted) {
    if (written >= wav_record_max_frames) return 0;
    return std::min(wanted, wav_record_max_frames - written);
}

bool recording_extension_known(const std::string& path) {
    std::string ext = lower_extension(path);
    return ext == ".wav" || ext == ".txt";
}

std::unique_ptr<RecordingFile> open_recording(const std::string& path, double sample_rate) {
    std::string ext = lower_extension(path);
#if MX_HAVE_SNDFILE
    if (ext == ".wav") return std::make_unique<WavFile>(path, sample_rate);
#else
    (void)sample_rate;
    if (ext == ".wav")
        throw RecordingError("cannot record into \"" + path +
                             "\": this build writes no WAV files (it has no libsndfile); "
                             "record into a .txt file");
#endif
    if (ext == ".txt") return std::make_unique<TextFile>(path);
    throw RecordingError("cannot record into \"" + path + "\": the name must end in .wav or .txt");
}

} // namespace mxhost
