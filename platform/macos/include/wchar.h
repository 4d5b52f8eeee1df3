/*
 * Declares the standard C wide-character interface for this platform: wint_t, the mbstate_t
 * conversion state, WEOF, and the wide string, number-parsing, restartable multibyte conversion,
 * wide stream and wide formatted I/O functions. Declarations sit between MX_C_BEGIN and MX_C_END,
 * and wint_t takes its width from mx_darwin_wint_t in _mx_darwin.h.
 */
#ifndef MX_DARWIN_WCHAR_H
#define MX_DARWIN_WCHAR_H
#include "_mx_darwin.h"
#include <stdio.h>
#include <time.h>
MX_C_BEGIN
typedef mx_darwin_wint_t wint_t;
/* A 128-byte opaque state whose long long member forces its alignment; callers only pass pointers,
   and a zeroed object is the standard initial state. */
typedef union { char mbstate8[128]; long long align; } mbstate_t;
/* Casting -1 to wint_t makes WEOF a value that no valid wide character takes. */
#define WEOF ((wint_t)-1)
size_t wcslen(const wchar_t* s);
wchar_t* wcschr(const wchar_t* s, wchar_t c);
wchar_t* wcspbrk(const wchar_t* s, const wchar_t* set);
wchar_t* wcsrchr(const wchar_t* s, wchar_t c);
wchar_t* wcsstr(const wchar_t* s, const wchar_t* sub);
wchar_t* wmemchr(const wchar_t* s, wchar_t c, size_t n);
int wmemcmp(const wchar_t* a, const wchar_t* b, size_t n);
wchar_t* wmemcpy(wchar_t* dst, const wchar_t* src, size_t n);
wchar_t* wmemmove(wchar_t* dst, const wchar_t* src, size_t n);
wchar_t* wmemset(wchar_t* dst, wchar_t c, size_t n);
int wcscmp(const wchar_t* a, const wchar_t* b);
int wcsncmp(const wchar_t* a, const wchar_t* b, size_t n);
wchar_t* wcscpy(wchar_t* dst, const wchar_t* src);
wchar_t* wcsncpy(wchar_t* dst, const wchar_t* src, size_t n);
wchar_t* wcscat(wchar_t* dst, const wchar_t* src);
wchar_t* wcsncat(wchar_t* dst, const wchar_t* src, size_t n);
int wcscoll(const wchar_t* a, const wchar_t* b);
size_t wcsxfrm(wchar_t* dst, const wchar_t* src, size_t n);
size_t wcsspn(const wchar_t* s, const wchar_t* set);
size_t wcscspn(const wchar_t* s, const wchar_t* set);
/* Unlike strtok, the position to resume from lives in the caller's state pointer, so separate
   tokenisations do not share hidden state. */
wchar_t* wcstok(wchar_t* s, const wchar_t* sep, wchar_t** state);
double wcstod(const wchar_t* s, wchar_t** end);
float wcstof(const wchar_t* s, wchar_t** end);
long double wcstold(const wchar_t* s, wchar_t** end);
long wcstol(const wchar_t* s, wchar_t** end, int base);
long long wcstoll(const wchar_t* s, wchar_t** end, int base);
unsigned long wcstoul(const wchar_t* s, wchar_t** end, int base);
unsigned long long wcstoull(const wchar_t* s, wchar_t** end, int base);
wint_t btowc(int c);
int wctob(wint_t c);
/* Tells whether st is in its initial state. */
int mbsinit(const mbstate_t* st);
size_t mbrlen(const char* s, size_t n, mbstate_t* st);
size_t mbrtowc(wchar_t* w, const char* s, size_t n, mbstate_t* st);
size_t wcrtomb(char* s, wchar_t w, mbstate_t* st);
size_t mbsrtowcs(wchar_t* dst, const char** src, size_t n, mbstate_t* st);
size_t wcsrtombs(char* dst, const wchar_t** src, size_t n, mbstate_t* st);
wint_t fgetwc(FILE* f);
wchar_t* fgetws(wchar_t* s, int n, FILE* f);
wint_t fputwc(wchar_t c, FILE* f);
int fputws(const wchar_t* s, FILE* f);
/* Sets or queries a stream's orientation: a positive mode asks for wide, a negative one for byte,
   and zero only reports. */
int fwide(FILE* f, int mode);
wint_t getwc(FILE* f);
wint_t getwchar(void);
wint_t putwc(wchar_t c, FILE* f);
wint_t putwchar(wchar_t c);
wint_t ungetwc(wint_t c, FILE* f);
int fwprintf(FILE* f, const wchar_t* format, ...);
int fwscanf(FILE* f, const wchar_t* format, ...);
int swprintf(wchar_t* s, size_t n, const wchar_t* format, ...);
int swscanf(const wchar_t* s, const wchar_t* format, ...);
int vfwprintf(FILE* f, const wchar_t* format, va_list args);
int vfwscanf(FILE* f, const wchar_t* format, va_list args);
int vswprintf(wchar_t* s, size_t n, const wchar_t* format, va_list args);
int vswscanf(const wchar_t* s, const wchar_t* format, va_list args);
int vwprintf(const wchar_t* format, va_list args);
int vwscanf(const wchar_t* format, va_list args);
int wprintf(const wchar_t* format, ...);
int wscanf(const wchar_t* format, ...);
size_t wcsftime(wchar_t* s, size_t n, const wchar_t* format, const struct tm* t);
MX_C_END
#endif
