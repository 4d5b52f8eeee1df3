// A recording's file on POSIX systems, opened from descriptors so that what
// is checked is what is written: each folder on the way is opened, then
// checked to lie inside the output folder; the file itself is opened without
// following a link and without waiting on a named pipe, and checked to be a
// regular file before anything is written.
#include "recording_open.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mxhost {
namespace {

// Owns a descriptor for the length of a scope.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A folder by device and inode.
using FolderId = std::pair<dev_t, ino_t>;
FolderId folder_id(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

// Whether the opened folder lies inside the output folder: its parents are
// walked up to a folder known to lie inside (the output folder, those on the
// name's way so far) or to the root. The folders passed on a walk that ends
// inside are known from then on, so however deep the name and however many
// links on its way, no folder is walked twice.
bool lies_inside(int folder, std::set<FolderId>& known_inside) {
    Descriptor current(::dup(folder));
    std::vector<FolderId> walked;
    struct stat here {};
    while (current.get() >= 0 && ::fstat(current.get(), &here) == 0) {
        if (known_inside.count(folder_id(here))) {
            known_inside.insert(walked.begin(), walked.end());
            return true;
        }
        walked.push_back(folder_id(here));
        Descriptor parent(::openat(current.get(), "..", folder_flags));
        struct stat above {};
        if (parent.get() < 0 || ::fstat(parent.get(), &above) != 0 || same_file(above, here))
            return false; // the root, or a parent that cannot be read
        current = std::move(parent);
    }
    return false;
}

// Why an existing `part` of this kind takes no recording.
std::string not_a_regular_file(const std::string& part, mode_t mode) {
    const char* kind = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a named pipe"
                       : S_ISSOCK(mode)                 ? "a socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                        : "not a regular file";
    return "\"" + part + "\" is " + kind + ", not a regular file";
}

// Why a part of the name could not be made or opened.
std::string why_not(const std::string& part, int error) {
    switch (error) {
    case ENAMETOOLONG:
        return "\"" + part.substr(0, 40) + (part.size() > 40 ? "..." : "") +
               "\" is too long a name for the file system";
    case ENOTDIR:
        return "\"" + part + "\" is not a folder";
    case ELOOP:
        return "\"" + part + "\" is a symbolic link: recordings are written to files, not links";
    case ENXIO:
        return "\"" + part + "\" is a named pipe or a device, not a regular file";
    default:
        return "\"" + part + "\": " + std::strerror(error);
    }
}

} // namespace

void close_output_descriptor(int fd) {
    ::close(fd);
}

OutputFile open_output_file(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path relative(name);
    if (relative.has_root_path())
        throw cannot_record(name, "give a name inside the output folder, not an absolute path");
    // ".." is taken by the text ("a/../b" is "b"), so a link is never climbed back out of.
    std::vector<std::string> parts;
    for (const fs::path& part : relative.lexically_normal())
        parts.push_back(part.string());
    if (!parts.empty() && parts.front() == "..")
        throw cannot_record(name, "it leads outside the output folder " + folder);
    if (parts.empty() || parts.back().empty() || parts.back() == ".")
        throw cannot_record(name, "it names a folder, not a file");

    // The output folder is the user's own choice on the command line: made
    // when absent, and followed if it is a link.
    // Why it could not be made (a read-only file system) is the reason to
    // give when it cannot be opened either.
    std::error_code made;
    fs::create_directories(folder, made);
    Descriptor dir(::open(folder.c_str(), folder_flags));
    struct stat base {};
    if (dir.get() < 0 || ::fstat(dir.get(), &base) != 0) {
        const int error = errno;
        throw cannot_record(name, "the output folder " + folder +
                                      (made && error == ENOENT
                                           ? " cannot be made: " + made.message()
                                           : ": " + std::string(std::strerror(error))));
    }

    std::set<FolderId> known_inside{folder_id(base)};
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (::mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
            throw cannot_record(name, why_not(part, errno));
        // A folder that is no link lies inside the one it was opened from:
        // only a link needs the walk up.
        Descriptor next(::openat(dir.get(), part.c_str(), folder_flags | O_NOFOLLOW));
        // A link fails as not a folder (ENOTDIR with O_DIRECTORY, else ELOOP);
        // opened again, following it, a file fails again.
        if (next.get() < 0 && (errno == ELOOP || errno == ENOTDIR)) {
            next = Descriptor(::openat(dir.get(), part.c_str(), folder_flags));
            // A link to a folder inside is followed; one that leads out is
            // refused before anything is made beyond it.
            if (next.get() >= 0 && !lies_inside(next.get(), known_inside))
                throw cannot_record(name, "it leads outside the output folder " + folder + " (\"" +
                                              part + "\" is a symbolic link)");
        }
        if (next.get() < 0) throw cannot_record(name, why_not(part, errno));
        struct stat here {};
        if (::fstat(next.get(), &here) != 0) throw cannot_record(name, why_not(part, errno));
        known_inside.insert(folder_id(here));
        dir = std::move(next);
    }

    const std::string& leaf = parts.back();
    struct stat st {};
    if (::fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) throw cannot_record(name, why_not(leaf, ELOOP));
        if (!S_ISREG(st.st_mode)) throw cannot_record(name, not_a_regular_file(leaf, st.st_mode));
    } else if (errno != ENOENT) {
        throw cannot_record(name, why_not(leaf, errno));
    }
    // Whatever took the name since is caught here: a link fails to open, a
    // pipe opens without waiting for a reader (or fails), and neither is a
    // regular file.
    Descriptor file(::openat(dir.get(), leaf.c_str(),
                             O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (file.get() < 0) throw cannot_record(name, why_not(leaf, errno));
    if (::fstat(file.get(), &st) != 0) throw cannot_record(name, why_not(leaf, errno));
    if (!S_ISREG(st.st_mode)) throw cannot_record(name, not_a_regular_file(leaf, st.st_mode));
    int flags = ::fcntl(file.get(), F_GETFL);
    if (flags != -1) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);

    const FileIdentity identity{static_cast<std::uint64_t>(st.st_dev),
                                static_cast<std::uint64_t>(st.st_ino)};
    std::string shown = relative.lexically_normal().string();
    if (folder != ".") shown = folder + "/" + shown;
    return OutputFile(file.release(), identity, shown);
}

// flock, not fcntl's locks: it belongs to the open file, so closing another
// descriptor of the same file in this process does not drop it.
void lock_output_file(const OutputFile& file, const std::string& name) {
    if (::flock(file.fd(), LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK)
        throw cannot_record(name, "another program is recording into " + file.path() +
                                      " (another runner with the same output?)");
    throw cannot_record(name, "it cannot be locked: " + std::string(std::strerror(errno)));
}

void empty_output_file(const OutputFile& file) {
    if (::ftruncate(file.fd(), 0) != 0)
        throw RecordingError("cannot write " + file.path() + ": " + std::strerror(errno));
}

} // namespace mxhost
