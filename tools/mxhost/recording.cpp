#include "recording.h"

#include "recording_open.h"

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
    WavFile(OutputFile file, double sample_rate) : RecordingFile(file.path()), fd_(file.fd()) {
        SF_INFO info{};
        info.samplerate = static_cast<int>(std::clamp(std::lround(sample_rate), 1L, long{INT_MAX}));
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        file_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
        if (!file_) throw RecordingError("cannot write " + path() + ": " + sf_strerror(nullptr));
        file.release(); // closed with the recording
        // Rewrites the header after each write: the file stays readable even
        // if the runner is killed.
        sf_command(file_, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    }
    ~WavFile() override {
        sf_close(file_);
        close_output_descriptor(fd_);
    }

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
    int fd_;
    SNDFILE* file_ = nullptr;
    std::uint64_t written_ = 0; // frames
};

#endif

class TextFile final : public RecordingFile {
  public:
    explicit TextFile(OutputFile file) : RecordingFile(file.path()) {
#ifdef _WIN32
        file_ = ::_fdopen(file.fd(), "w");
#else
        file_ = ::fdopen(file.fd(), "w");
#endif
        if (!file_) throw RecordingError("cannot write " + path() + ": " + std::strerror(errno));
        file.release(); // closed with the stream
    }
    ~TextFile() override {
        std::fclose(file_);
    }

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

OutputFile::~OutputFile() {
    if (fd_ >= 0) close_output_descriptor(fd_);
}

RecordingError cannot_record(const std::string& name, const std::string& why) {
    return RecordingError("cannot record into \"" + name + "\": " + why);
}

std::uint64_t wav_frames_that_fit(std::uint64_t written, std::uint64_t wanted) {
    if (written >= wav_record_max_frames) return 0;
    return std::min(wanted, wav_record_max_frames - written);
}

bool windows_device_name(std::string_view part) {
    // Windows reads only what comes before the first dot, without the
    // spaces at its end.
    std::string_view stem = part.substr(0, part.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    std::string upper(stem);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

std::unique_ptr<RecordingFile> RecordingFolder::open(const std::string& name, double sample_rate) {
    const std::string ext = lower_extension(name);
    if (ext != ".wav" && ext != ".txt")
        throw cannot_record(name, "the name must end in .wav or .txt");
#if !MX_HAVE_SNDFILE
    (void)sample_rate;
    if (ext == ".wav")
        throw cannot_record(name, "this build writes no WAV files (it has no libsndfile); "
                                  "record into a .txt file");
#endif
    OutputFile file = open_output_file(folder_, name);
    // Checked before the file is emptied: another name for a file being
    // recorded must not cut what that recording wrote.
    const FileIdentity identity = file.identity();
    if (auto held = recorded_.find(identity); held != recorded_.end())
        throw cannot_record(name,
                            "that file is already being recorded, as \"" + held->second + "\"");
    empty_output_file(file);
    std::unique_ptr<RecordingFile> recording;
#if MX_HAVE_SNDFILE
    if (ext == ".wav") recording = std::make_unique<WavFile>(std::move(file), sample_rate);
#endif
    if (!recording) recording = std::make_unique<TextFile>(std::move(file));
    recorded_.emplace(identity, name);
    return recording;
}

} // namespace mxhost
