// Files that recorded signal outlets go to: 32-bit float WAV at the sample
// rate (through libsndfile), or text with one value per line in full
// precision. Samples reach the disk after every run chunk, and a WAV header
// is brought up to date with every write, so a file is valid at any moment,
// also after an error stops the script. A WAV recording stops with an error
// when it is full (wav_record_max_frames), its data whole up to there.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Whether one part of a path names a Windows device (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9) rather than a file: in any case, with any extension, and
// with the spaces and dots Windows ignores at its end ("nul.wav.txt", "Aux ").
bool windows_device_name(std::string_view part);

// Which file a name leads to, whatever the name: device and inode on POSIX,
// volume serial number and file index on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The output folder and the files recorded into it. Names are paths inside
// the folder (UTF-8 in scripts, the same names on every system); a name that
// leads out of it, through "..", an absolute path or a symbolic link, is
// refused, and so is a final name that is a link, a named pipe, a device or a
// folder. One file is recorded once, by whichever name it is reached.
class RecordingFolder {
  public:
    explicit RecordingFolder(std::string folder) : folder_(std::move(folder)) {}

    // Opens `name` for writing by its extension (emptied only once it is known
    // to be a regular file that no other recording holds). Throws
    // RecordingError naming what is wrong.
    std::unique_ptr<RecordingFile> open(const std::string& name, double sample_rate);

  private:
    std::string folder_;
    std::map<FileIdentity, std::string> recorded_; // file -> the name that holds it
};

} // namespace mxhost
