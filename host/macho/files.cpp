// Reading a whole regular file without waiting and without a race between
// the check and the read.
#include "files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mx::macho {
namespace {

// What a file that is not a regular one is, in a user's words.
const char* kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Why opening `path` failed with `error`. Not following a final link fails
// with ELOOP whatever the link leads to: a link to nothing, or a loop of
// links, is named as such.
std::string link_problem(const std::filesystem::path& path, int error) {
    struct stat st {};
    if (error != ELOOP || lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::strerror(error);
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(path, ec).generic_string();
    if (stat(path.c_str(), &st) == 0) return "it is a symbolic link (to " + target + ")";
    const int reached = errno;
    if (reached == ELOOP) return "it is a loop of symbolic links";
    if (reached == ENOENT) return "it is a symbolic link to " + target + ", which does not exist";
    return "it is a symbolic link to " + target + ": " + std::strerror(reached);
}

} // namespace

bool read_file(const std::filesystem::path& path, std::uint64_t largest,
               std::vector<std::uint8_t>& bytes, std::string& why) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        why = "cannot read " + path.generic_string() + ": " + link_problem(path, errno);
        return false;
    }
    struct stat st {};
    bool fine = fstat(fd, &st) == 0;
    if (fine && !S_ISREG(st.st_mode)) {
        why = path.generic_string() + " is " + kind_of(st.st_mode) + ", not a file";
        fine = false;
    } else if (fine && static_cast<std::uint64_t>(st.st_size) > largest) {
        why = path.generic_string() + " is larger than " + std::to_string(largest >> 20) + " MiB";
        fine = false;
    } else if (fine) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (fine && got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                why = "cannot read " + path.generic_string() + ": " +
                      (n < 0 ? std::strerror(errno) : "it shrank while it was read");
                fine = false;
            } else {
                got += static_cast<std::size_t>(n);
            }
        }
    } else {
        why = "cannot read " + path.generic_string() + ": " + std::strerror(errno);
    }
    close(fd);
    return fine;
}

} // namespace mx::macho
