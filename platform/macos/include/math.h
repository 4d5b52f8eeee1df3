/*
 * Declares the C99 math functions in double, float (f suffix) and long double (l suffix) forms,
 * and builds the classification and comparison macros on compiler builtins, so those need no
 * library call. The FP_ category numbers are the values fpclassify returns. math_errhandling
 * states that errors are signalled through floating-point exceptions, not errno.
 */
#ifndef MX_DARWIN_MATH_H
#define MX_DARWIN_MATH_H
/* The C99 functions in three precisions (libc++ names each of them), and the
   classification macros on the compiler's builtins. */
#include "_mx_darwin.h"
MX_C_BEGIN
typedef float float_t;
typedef double double_t;
/* The HUGE_VAL family are the infinities of each precision, as the builtins produce them. */
#define HUGE_VAL __builtin_huge_val()
#define HUGE_VALF __builtin_huge_valf()
#define HUGE_VALL __builtin_huge_vall()
/* INFINITY and NAN are float constants; NAN is the builtin's quiet float NaN. */
#define INFINITY __builtin_inff()
#define NAN __builtin_nanf("")
/* These numbers go to __builtin_fpclassify in the order it takes them (NaN, infinite, normal,
   subnormal, zero), so fpclassify(0.0) yields FP_ZERO, 3, and fpclassify(1e-310) yields
   FP_SUBNORMAL, 5. */
#define FP_NAN 1
#define FP_INFINITE 2
#define FP_ZERO 3
#define FP_NORMAL 4
#define FP_SUBNORMAL 5
/* Both are INT_MIN, written as -2147483647 - 1 because the literal 2147483648 does not fit an int
   and would take a wider type. */
#define FP_ILOGB0 (-2147483647 - 1)
#define FP_ILOGBNAN (-2147483647 - 1)
#define MATH_ERRNO 1
#define MATH_ERREXCEPT 2
#define math_errhandling MATH_ERREXCEPT
#define fpclassify(x) __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, (x))
/* Each expands to a builtin, so it works on float, double and long double alike, with the
   argument's own type choosing the precision. */
#define isfinite(x) __builtin_isfinite(x)
#define isinf(x) __builtin_isinf(x)
#define isnan(x) __builtin_isnan(x)
#define isnormal(x) __builtin_isnormal(x)
#define signbit(x) __builtin_signbit(x)
/* These comparisons are quiet: a NaN operand makes them false without raising the invalid
   exception that < would. For example, isless(NAN, 1.0) is 0 and isunordered(NAN, 1.0) is 1. */
#define isgreater(x, y) __builtin_isgreater((x), (y))
#define isgreaterequal(x, y) __builtin_isgreaterequal((x), (y))
#define isless(x, y) __builtin_isless((x), (y))
#define islessequal(x, y) __builtin_islessequal((x), (y))
#define islessgreater(x, y) __builtin_islessgreater((x), (y))
#define isunordered(x, y) __builtin_isunordered((x), (y))
double acos(double); double asin(double); double atan(double); double cos(double); double
sin(double); double tan(double); double acosh(double); double asinh(double); double atanh(double);
double cosh(double); double sinh(double); double tanh(double); double exp(double); double
exp2(double); double expm1(double); double log(double); double log10(double); double log1p(double);
double log2(double); double logb(double); double cbrt(double); double sqrt(double); double
erf(double); double erfc(double); double tgamma(double); double lgamma(double); double ceil(double);
double floor(double); double nearbyint(double); double rint(double); double round(double); double
trunc(double); double fabs(double);
double atan2(double, double); double fmod(double, double); double pow(double, double); double
hypot(double, double); double remainder(double, double); double copysign(double, double); double
nextafter(double, double); double fdim(double, double); double fmax(double, double); double
fmin(double, double);
/* Functions with a second result write it through the pointer: frexp the exponent, modf the
   integral part, and remquo the sign and low bits of the quotient. */
double fma(double, double, double); double frexp(double, int*); double ldexp(double, int);
double modf(double, double*); double scalbn(double, int); double scalbln(double, long);
/* ilogb of zero or NaN returns the FP_ILOGB0 or FP_ILOGBNAN value above. lrint and llrint round in
   the current rounding mode; lround and llround round halves away from zero. */
int ilogb(double); long lrint(double); long long llrint(double);
long lround(double); long long llround(double); double remquo(double, double, int*);
/* nexttoward takes its direction as long double in every precision, so the target is not rounded
   to the result's type first. */
double nan(const char*); double nexttoward(double, long double);
float acosf(float); float asinf(float); float atanf(float); float cosf(float); float sinf(float);
float tanf(float); float acoshf(float); float asinhf(float); float atanhf(float); float
coshf(float); float sinhf(float); float tanhf(float); float expf(float); float exp2f(float); float
expm1f(float); float logf(float); float log10f(float); float log1pf(float); float log2f(float);
float logbf(float); float cbrtf(float); float sqrtf(float); float erff(float); float erfcf(float);
float tgammaf(float); float lgammaf(float); float ceilf(float); float floorf(float); float
nearbyintf(float); float rintf(float); float roundf(float); float truncf(float); float fabsf(float);
float atan2f(float, float); float fmodf(float, float); float powf(float, float); float hypotf(float,
float); float remainderf(float, float); float copysignf(float, float); float nextafterf(float,
float); float fdimf(float, float); float fmaxf(float, float); float fminf(float, float);
float fmaf(float, float, float); float frexpf(float, int*); float ldexpf(float, int);
float modff(float, float*); float scalbnf(float, int); float scalblnf(float, long);
int ilogbf(float); long lrintf(float); long long llrintf(float);
long lroundf(float); long long llroundf(float); float remquof(float, float, int*);
float nanf(const char*); float nexttowardf(float, long double);
/* Long double forms carry an l suffix; on x86-64 macOS long double is the x87 80-bit extended
   type. */
long double acosl(long double); long double asinl(long double); long double atanl(long double); long
double cosl(long double); long double sinl(long double); long double tanl(long double); long double
acoshl(long double); long double asinhl(long double); long double atanhl(long double); long double
coshl(long double); long double sinhl(long double); long double tanhl(long double); long double
expl(long double); long double exp2l(long double); long double expm1l(long double); long double
logl(long double); long double log10l(long double); long double log1pl(long double); long double
log2l(long double); long double logbl(long double); long double cbrtl(long double); long double
sqrtl(long double); long double erfl(long double); long double erfcl(long double); long double
tgammal(long double); long double lgammal(long double); long double ceill(long double); long double
floorl(long double); long double nearbyintl(long double); long double rintl(long double); long
double roundl(long double); long double truncl(long double); long double fabsl(long double);
long double atan2l(long double, long double); long double fmodl(long double, long double); long
double powl(long double, long double); long double hypotl(long double, long double); long double
remainderl(long double, long double); long double copysignl(long double, long double); long double
nextafterl(long double, long double); long double fdiml(long double, long double); long double
fmaxl(long double, long double); long double fminl(long double, long double);
long double fmal(long double, long double, long double); long double frexpl(long double, int*); long
double ldexpl(long double, int);
long double modfl(long double, long double*); long double scalbnl(long double, int); long double
scalblnl(long double, long);
int ilogbl(long double); long lrintl(long double); long long llrintl(long double);
long lroundl(long double); long long llroundl(long double); long double remquol(long double, long
double, int*);
long double nanl(const char*); long double nexttowardl(long double, long double);
MX_C_END
#endif
