// Opening a recording's file inside the output folder: one implementation
// per system (recording_open_posix.cpp, recording_open_windows.cpp), the
// checks that follow it shared (recording.cpp).
#pragma once

#include "recording.h"

#include <string>

namespace mxhost {

// A file opened for writing and not yet emptied, as a C runtime file
// descriptor that this record closes unless it is released.
class OutputFile {
  public:
    OutputFile(int fd, FileIdentity identity, std::string path)
        : fd_(fd), identity_(identity), path_(std::move(path)) {}
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept
        : fd_(other.release()), identity_(other.identity_), path_(std::move(other.path_)) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile& operator=(OutputFile&&) = delete;

    int fd() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    const FileIdentity& identity() const { return identity_; }
    const std::string& path() const { return path_; } // the folder and the name, for messages

  private:
    int fd_;
    FileIdentity identity_;
    std::string path_;
};

// Opens the file `name` (a relative path, UTF-8) inside `folder`, making it
// and the folders on its way when they are absent; its contents stay. Throws
// RecordingError: "cannot record into "NAME": why".
OutputFile open_output_file(const std::string& folder, const std::string& name);

// Takes the file for this recording alone: another program (a second
// runner recording into the same output) that tries the same while this
// one holds it is refused, rather than mixing its samples into the file.
// Throws RecordingError naming `name`.
void lock_output_file(const OutputFile& file, const std::string& name);

// Empties an opened file. Throws RecordingError.
void empty_output_file(const OutputFile& file);

// Closes a descriptor taken from an OutputFile.
void close_output_descriptor(int fd);

// "cannot record into "NAME": WHY", the error every refusal throws.
RecordingError cannot_record(const std::string& name, const std::string& why);

} // namespace mxhost
