/*
 * Declares the standard C stdlib interface for this platform: the quotient and remainder structs,
 * exit codes and limits, and the conversion, random, allocation, process, environment, search,
 * sort, arithmetic and multibyte functions. Declarations sit between MX_C_BEGIN and MX_C_END.
 */
#ifndef MX_DARWIN_STDLIB_H
#define MX_DARWIN_STDLIB_H
#include "_mx_darwin.h"
MX_C_BEGIN
typedef struct { int quot, rem; } div_t;
typedef struct { long quot, rem; } ldiv_t;
typedef struct { long long quot, rem; } lldiv_t;
#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
/* rand returns values from 0 up to this, 2147483647. */
#define RAND_MAX 0x7fffffff
/* Declared as 1, so no multibyte character takes more than one byte here. */
#define MB_CUR_MAX 1
double atof(const char* s);
int atoi(const char* s);
long atol(const char* s);
long long atoll(const char* s);
double strtod(const char* s, char** end);
float strtof(const char* s, char** end);
long double strtold(const char* s, char** end);
long strtol(const char* s, char** end, int base);
long long strtoll(const char* s, char** end, int base);
unsigned long strtoul(const char* s, char** end, int base);
unsigned long long strtoull(const char* s, char** end, int base);
int rand(void);
void srand(unsigned seed);
void* malloc(size_t n);
void* calloc(size_t count, size_t n);
void* realloc(void* p, size_t n);
void free(void* p);
void* aligned_alloc(size_t alignment, size_t n);
int posix_memalign(void** p, size_t alignment, size_t n);
/* The noreturn attribute lets the compiler treat code after these calls as unreachable. */
void abort(void) __attribute__((noreturn));
int atexit(void (*f)(void));
int at_quick_exit(void (*f)(void));
void exit(int status) __attribute__((noreturn));
void _Exit(int status) __attribute__((noreturn));
void quick_exit(int status) __attribute__((noreturn));
char* getenv(const char* name);
int system(const char* command);
void* bsearch(const void* key, const void* base, size_t n, size_t size,
              int (*compare)(const void*, const void*));
void qsort(void* base, size_t n, size_t size, int (*compare)(const void*, const void*));
int abs(int n);
long labs(long n);
long long llabs(long long n);
div_t div(int a, int b);
ldiv_t ldiv(long a, long b);
lldiv_t lldiv(long long a, long long b);
int mblen(const char* s, size_t n);
int mbtowc(wchar_t* w, const char* s, size_t n);
int wctomb(char* s, wchar_t w);
size_t mbstowcs(wchar_t* dst, const char* src, size_t n);
size_t wcstombs(char* dst, const wchar_t* src, size_t n);
MX_C_END
#endif
