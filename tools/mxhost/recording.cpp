#include "recording.h"

#include "recording_open.h"

#if MX_HAVE_SNDFILE
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h> // libsndfile is built for POSIX systems alone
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
std::uint32_t little_endian_32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void put_little_endian_32(int fd, std::uint64_t at, std::uint64_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    [[maybe_unused]] const ssize_t written =
        ::pwrite(fd, bytes, sizeof bytes, static_cast<off_t>(at));
}

// After a write the disk refused (full, a size limit), libsndfile's header
// may count samples that never reached the file. This sets the sizes from
// what the file holds, whole samples only (the rest is cut off): the RIFF
// size, the data chunk's and the fact chunk's sample count. It writes over
// bytes already on the disk, so a full disk takes it too.
void match_wav_header_to_data(int fd) {
    unsigned char header[4096];
    const ssize_t got = ::pread(fd, header, sizeof header, 0);
    struct stat st {};
    if (got < 12 || ::fstat(fd, &st) != 0 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return; // not even a header: nothing to match
    std::uint64_t fact = 0;
    for (std::uint64_t at = 12; at + 8 <= static_cast<std::uint64_t>(got);) {
        const std::uint64_t size = little_endian_32(header + at + 4);
        if (std::memcmp(header + at, "fact", 4) == 0) fact = at;
        if (std::memcmp(header + at, "data", 4) == 0) {
            const std::uint64_t data = at + 8;
            const auto held = static_cast<std::uint64_t>(st.st_size);
            const std::uint64_t bytes =
                held > data ? (held - data) / sizeof(float) * sizeof(float) : 0;
            [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(data + bytes));
            put_little_endian_32(fd, 4, data + bytes - 8);
            put_little_endian_32(fd, at + 4, bytes);
            if (fact != 0) put_little_endian_32(fd, fact + 8, bytes / sizeof(float));
            return;
        }
        at += 8 + size + (size & 1);
    }
}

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
        sf_close(file_); // which writes its header once more
        if (refused_) match_wav_header_to_data(fd_);
        close_output_descriptor(fd_);
    }

    void write(std::span<const double> samples) override {
        std::uint64_t room = wav_frames_that_fit(written_, samples.size());
        auto n = static_cast<sf_count_t>(room);
        if (sf_write_double(file_, samples.data(), n) != n) {
            const std::string why = sf_strerror(file_);
            refused_ = true;
            match_wav_header_to_data(fd_);
            throw RecordingError("cannot write " + path() + ": " + why);
        }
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
    bool refused_ = false;      // a write failed: the header is set from the file when closed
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
    lock_output_file(file, name);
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
