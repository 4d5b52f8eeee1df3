// Files that recorded signal outlets go to: 32-bit float WAV at the sample
// rate (through libsndfile), or text with one value per line in full
// precision. Samples reach the disk after every run chunk, and a WAV header
// is brought up to date with every write, so a file is valid at any moment,
// also after an error stops the script.
#pragma once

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

// Opens `path` for writing by its extension, ".wav" or ".txt" (any case).
// Throws RecordingError naming what is wrong.
std::unique_ptr<RecordingFile> open_recording(const std::string& path, double sample_rate);

// Whether the name ends in an extension open_recording knows.
bool recording_extension_known(const std::string& path);

} // namespace mxhost
