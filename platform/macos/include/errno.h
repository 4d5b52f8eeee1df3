/*
 * errno reads and writes through the int pointer that __error returns. The numbers are Darwin's,
 * and some differ from Linux, such as EAGAIN 35.
 */
#ifndef MX_DARWIN_ERRNO_H
#define MX_DARWIN_ERRNO_H
#include "_mx_darwin.h"
MX_C_BEGIN
extern int* __error(void);
MX_C_END
#define errno (*__error())
#define EPERM 1
#define ENOENT 2
#define EINTR 4
#define EIO 5
#define ENOMEM 12
#define EACCES 13
#define EBUSY 16
#define EEXIST 17
#define EINVAL 22
#define ENOSPC 28
#define EDOM 33
#define ERANGE 34
#define EAGAIN 35
#define ETIMEDOUT 60
#define EILSEQ 92
#define EOVERFLOW 84
#endif
