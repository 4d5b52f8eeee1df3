// Files that recorded signal outlets go to: 32-bit float WAV at the sample
// rate (through libsndfile), or text with one value per line in full
// precision. Samples reach the disk after every run chunk, and a WAV header
// is brought up to date with every write, so a file is valid at any moment,
// also after an error stops the script. A WAV recording stops with an error
// when it is full (wav_record_max_frames), its data whole up to there.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace mxhost {

struct RecordingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class RecordingFile {
  public:
    virtual ~RecordingFile() = default;
    // Throws RecordingError when the disk refuses the samples.
    virtual void write(std::span<const double> samples) = 0;
    const std::string& path() const { return path_; }

  protected:
    explicit RecordingFile(std::string path) : path_(std::move(path)) {}

  private:
    std::string path_;
};

// A WAV file's sizes are 32-bit: its data, 4 bytes a sample, stays under
// 4 GiB with room for the header chunks libsndfile writes.
constexpr std::uint64_t wav_record_max_frames = (std::uint64_t{1} << 30) - 2048;

// How many of `wanted` more samples a WAV file that holds `written` takes.
// A recording that reaches the limit keeps what fits and stops with an error.
std::uint64_t wav_frames_that_fit(std::uint64_t written, std::uint64_t wanted);

// Opens `path` for writing by its extension, ".wav" or ".txt" (any case).
// Throws RecordingError naming what is wrong.
std::unique_ptr<RecordingFile> open_recording(const std::string& path, double sample_rate);

// Whether the name ends in an extension open_recording knows.
bool recording_extension_known(const std::string& path);

} // namespace mxhost
