/* Types shared by the Darwin C headers of this folder: x86-64 macOS, LP64.
   Declarations only, written for this project's macOS cross build. */
#ifndef MX_DARWIN_TYPES_H
#define MX_DARWIN_TYPES_H

#ifdef __cplusplus
#define MX_C_BEGIN extern "C" {
#define MX_C_END }
#else
#define MX_C_BEGIN
#define MX_C_END
#endif

#include <stddef.h>
#include <stdarg.h>

typedef long mx_darwin_time_t;
typedef int mx_darwin_wint_t;
typedef long long mx_darwin_off_t;

#endif
