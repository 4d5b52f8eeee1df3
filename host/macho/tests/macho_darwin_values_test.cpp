// Darwin's numbers in a macOS module's calls: open's flags and errno's
// values, translated at the boundary, every flag and value both ways.
#include "macho/c_library.h"
#include "macho/darwin_values.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string_view>

namespace {

namespace mo = mx::macho;
namespace darwin = mo::darwin;

// Every open flag Darwin defines: its meaning here, or none.
struct FlagCase {
    const char* name;
    int darwin;
    int here; // -1: none here, the call is refused
};
const FlagCase flag_cases[] = {
    {"O_RDONLY", darwin::o_rdonly, O_RDONLY},
    {"O_WRONLY", darwin::o_wronly, O_WRONLY},
    {"O_RDWR", darwin::o_rdwr, O_RDWR},
    {"O_NONBLOCK", darwin::o_nonblock, O_NONBLOCK},
    {"O_APPEND", darwin::o_append, O_APPEND},
    {"O_SHLOCK", darwin::o_shlock, -1},
    {"O_EXLOCK", darwin::o_exlock, -1},
    {"O_ASYNC", darwin::o_async, -1},
    {"O_SYNC", darwin::o_sync, O_SYNC},
    {"O_NOFOLLOW", darwin::o_nofollow, O_NOFOLLOW},
    {"O_CREAT", darwin::o_creat, O_CREAT},
    {"O_TRUNC", darwin::o_trunc, O_TRUNC},
    {"O_EXCL", darwin::o_excl, O_EXCL},
    {"O_EVTONLY", darwin::o_evtonly, -1},
    {"O_NOCTTY", darwin::o_noctty, O_NOCTTY},
    {"O_DIRECTORY", darwin::o_directory, O_DIRECTORY},
    {"O_SYMLINK", darwin::o_symlink, -1},
    {"O_DSYNC", darwin::o_dsync, O_DSYNC},
    {"O_CLOEXEC", darwin::o_cloexec, O_CLOEXEC},
    {"O_NOFOLLOW_ANY", darwin::o_nofollow_any, -1},
    {"O_EXEC", darwin::o_exec, -1},
};

TEST(DarwinOpenFlags, EveryFlagBothWays) {
    for (const FlagCase& c : flag_cases) {
        SCOPED_TRACE(c.name);
        const std::optional<int> here = mo::open_flags_from_darwin(c.darwin);
        if (c.here < 0) {
            EXPECT_FALSE(here.has_value());
            EXPECT_FALSE(mo::open_flags_from_darwin(c.darwin | darwin::o_rdwr).has_value());
            continue;
        }
        EXPECT_EQ(here, c.here);
        EXPECT_EQ(mo::open_flags_to_darwin(c.here), c.darwin);
        // Together with O_CREAT, as a file is made.
        EXPECT_EQ(mo::open_flags_from_darwin(c.darwin | darwin::o_creat), c.here | O_CREAT);
        EXPECT_EQ(mo::open_flags_to_darwin(c.here | O_CREAT), c.darwin | darwin::o_creat);
    }
}

// The call that emptied a user's file: Darwin's O_RDWR | O_CREAT is 0x202,
// which read here is O_RDWR | O_TRUNC.
TEST(DarwinOpenFlags, CreateIsNotTruncate) {
    EXPECT_EQ(mo::open_flags_from_darwin(0x0202), O_RDWR | O_CREAT);
    EXPECT_EQ(mo::open_flags_from_darwin(0x0602), O_RDWR | O_CREAT | O_TRUNC);
    // The access mode 3 is none on Darwin; bits Darwin does not define.
    EXPECT_FALSE(mo::open_flags_from_darwin(3).has_value());
    EXPECT_FALSE(mo::open_flags_from_darwin(0x1000).has_value());
    EXPECT_FALSE(mo::open_flags_from_darwin(static_cast<int>(0x80000000u)).has_value());
    // Here's flags with no Darwin equivalent.
    EXPECT_FALSE(mo::open_flags_to_darwin(O_PATH).has_value());
    EXPECT_FALSE(mo::open_flags_to_darwin(O_TMPFILE & ~O_DIRECTORY).has_value());
}

// Darwin's errno values (sys/errno.h), each with its meaning here; those
// with none become EINVAL coming in.
TEST(DarwinErrno, EveryValueBothWays) {
    const struct {
        int darwin;
        int here;
    } cases[] = {
        {0, 0},
        {1, EPERM},
        {2, ENOENT},
        {4, EINTR},
        {9, EBADF},
        {11, EDEADLK},
        {12, ENOMEM},
        {13, EACCES},
        {17, EEXIST},
        {20, ENOTDIR},
        {21, EISDIR},
        {22, EINVAL},
        {28, ENOSPC},
        {30, EROFS},
        {33, EDOM},
        {34, ERANGE},
        {35, EAGAIN},
        {36, EINPROGRESS},
        {45, ENOTSUP},
        {62, ELOOP},
        {63, ENAMETOOLONG},
        {66, ENOTEMPTY},
        {69, EDQUOT},
        {77, ENOLCK},
        {78, ENOSYS},
        {84, EOVERFLOW},
        {89, ECANCELED},
        {92, EILSEQ},
        {96, ENODATA},
        {101, ETIME},
        {104, ENOTRECOVERABLE},
        {105, EOWNERDEAD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.darwin);
        EXPECT_EQ(mo::errno_from_darwin(c.darwin), c.here);
        EXPECT_EQ(mo::errno_to_darwin(c.here), c.darwin);
    }
    // Every value Darwin defines (1 to 106) comes back as itself, or as the
    // Darwin name this system gives one value with two names (EOPNOTSUPP is
    // ENOTSUP here), or has no meaning here (EINVAL).
    for (int d = 1; d <= 106; ++d) {
        SCOPED_TRACE(d);
        const int here = mo::errno_from_darwin(d);
        const int back = mo::errno_to_darwin(here);
        EXPECT_TRUE(back == d || (d == 102 && back == 45) || here == EINVAL) << here << " " << back;
    }
    // Darwin-only values (EPROCLIM, EFTYPE, EBADARCH, ENOATTR, EQFULL) and
    // this system's own (ECHRNG, EKEYREVOKED).
    for (int d : {67, 79, 86, 93, 106})
        EXPECT_EQ(mo::errno_from_darwin(d), EINVAL) << d;
    EXPECT_EQ(mo::errno_to_darwin(ECHRNG), 5);
    EXPECT_EQ(mo::errno_to_darwin(EKEYREVOKED), 5);
}

// A module reads errno through Darwin's __error(): this system's errno
// reaches it in Darwin's numbers, and what the module writes stays.
TEST(DarwinErrno, ModulesReadTheirErrnoInDarwinNumbers) {
    int* (*error_location)() = nullptr;
    for (const mo::CFunction& f : mo::c_library())
        if (std::string_view(f.name) == "___error")
            error_location =
                reinterpret_cast<int* (*)()>(reinterpret_cast<std::uintptr_t>(f.address));
    ASSERT_NE(error_location, nullptr);
    errno = ELOOP;
    EXPECT_EQ(*error_location(), 62);
    *error_location() = 0; // as code does before a call
    EXPECT_EQ(*error_location(), 0);
    errno = EAGAIN; // the call failed
    EXPECT_EQ(*error_location(), 35);
    errno = ENOENT; // the same in both
    EXPECT_EQ(*error_location(), 2);
    *error_location() = 84; // the module's own EOVERFLOW
    EXPECT_EQ(*error_location(), 84);
}

} // namespace
