#include "darwin_values.h"

#include <cerrno>
#include <fcntl.h>
#include <iterator>

namespace mx::macho {
namespace {

struct Pair {
    int darwin;
    int here;
};

// Every Darwin open flag with an equivalent here. O_SYNC comes before
// O_DSYNC: here its bits hold O_DSYNC's.
constexpr Pair open_flags[] = {
    {darwin::o_nonblock, O_NONBLOCK},   {darwin::o_append, O_APPEND},
    {darwin::o_sync, O_SYNC},           {darwin::o_nofollow, O_NOFOLLOW},
    {darwin::o_creat, O_CREAT},         {darwin::o_trunc, O_TRUNC},
    {darwin::o_excl, O_EXCL},           {darwin::o_noctty, O_NOCTTY},
    {darwin::o_directory, O_DIRECTORY}, {darwin::o_dsync, O_DSYNC},
    {darwin::o_cloexec, O_CLOEXEC},
};

// The access mode (the low two bits) means the same on both; the value 3
// is none of them on Darwin.
constexpr int access_mode = 3;

std::optional<int> translate(int flags, bool from_darwin) {
    if ((flags & access_mode) == access_mode) return std::nullopt;
    int out = flags & access_mode;
    int rest = flags & ~access_mode;
    for (const Pair& p : open_flags) {
        const int from = from_darwin ? p.darwin : p.here;
        if ((rest & from) != from) continue;
        out |= from_darwin ? p.here : p.darwin;
        rest &= ~from;
    }
    if (rest != 0) return std::nullopt;
    return out;
}

// errno values: Darwin's sys/errno.h against this system's. Where this
// system has two names for one value (EWOULDBLOCK, EDEADLOCK, ENOTSUP), the
// first pair that holds it gives its Darwin value.
constexpr Pair errno_values[] = {
    {1, EPERM},
    {2, ENOENT},
    {3, ESRCH},
    {4, EINTR},
    {5, EIO},
    {6, ENXIO},
    {7, E2BIG},
    {8, ENOEXEC},
    {9, EBADF},
    {10, ECHILD},
    {11, EDEADLK},
    {12, ENOMEM},
    {13, EACCES},
    {14, EFAULT},
    {15, ENOTBLK},
    {16, EBUSY},
    {17, EEXIST},
    {18, EXDEV},
    {19, ENODEV},
    {20, ENOTDIR},
    {21, EISDIR},
    {22, EINVAL},
    {23, ENFILE},
    {24, EMFILE},
    {25, ENOTTY},
    {26, ETXTBSY},
    {27, EFBIG},
    {28, ENOSPC},
    {29, ESPIPE},
    {30, EROFS},
    {31, EMLINK},
    {32, EPIPE},
    {33, EDOM},
    {34, ERANGE},
    {35, EAGAIN},
    {36, EINPROGRESS},
    {37, EALREADY},
    {38, ENOTSOCK},
    {39, EDESTADDRREQ},
    {40, EMSGSIZE},
    {41, EPROTOTYPE},
    {42, ENOPROTOOPT},
    {43, EPROTONOSUPPORT},
    {44, ESOCKTNOSUPPORT},
    {45, ENOTSUP},
    {46, EPFNOSUPPORT},
    {47, EAFNOSUPPORT},
    {48, EADDRINUSE},
    {49, EADDRNOTAVAIL},
    {50, ENETDOWN},
    {51, ENETUNREACH},
    {52, ENETRESET},
    {53, ECONNABORTED},
    {54, ECONNRESET},
    {55, ENOBUFS},
    {56, EISCONN},
    {57, ENOTCONN},
    {58, ESHUTDOWN},
    {59, ETOOMANYREFS},
    {60, ETIMEDOUT},
    {61, ECONNREFUSED},
    {62, ELOOP},
    {63, ENAMETOOLONG},
    {64, EHOSTDOWN},
    {65, EHOSTUNREACH},
    {66, ENOTEMPTY},
    {68, EUSERS},
    {69, EDQUOT},
    {70, ESTALE},
    {71, EREMOTE},
    {77, ENOLCK},
    {78, ENOSYS},
    {84, EOVERFLOW},
    {89, ECANCELED},
    {90, EIDRM},
    {91, ENOMSG},
    {92, EILSEQ},
    {94, EBADMSG},
    {95, EMULTIHOP},
    {96, ENODATA},
    {97, ENOLINK},
    {98, ENOSR},
    {99, ENOSTR},
    {100, EPROTO},
    {101, ETIME},
    {102, EOPNOTSUPP},
    {104, ENOTRECOVERABLE},
    {105, EOWNERDEAD},
};

constexpr int darwin_eio = 5;

} // namespace

std::optional<int> open_flags_from_darwin(int darwin_flags) {
    return translate(darwin_flags, true);
}

std::optional<int> open_flags_to_darwin(int flags) {
    return translate(flags, false);
}

int errno_from_darwin(int darwin_value) {
    if (darwin_value == 0) return 0;
    for (const Pair& p : errno_values)
        if (p.darwin == darwin_value) return p.here;
    return EINVAL;
}

int errno_to_darwin(int value) {
    if (value == 0) return 0;
    for (const Pair& p : errno_values)
        if (p.here == value) return p.darwin;
    return darwin_eio;
}

} // namespace mx::macho
