/*
 * Declares the standard C time types, struct timespec and struct tm, the clock and calendar
 * functions, and nanosleep.
 */
#ifndef MX_DARWIN_TIME_H
#define MX_DARWIN_TIME_H
#include "_mx_darwin.h"
MX_C_BEGIN
typedef mx_darwin_time_t time_t;
typedef unsigned long clock_t;
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
/* Beyond the standard fields, tm_gmtoff and tm_zone carry the zone's offset and name. */
struct tm {
    int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
    long tm_gmtoff;
    char* tm_zone;
};
#define CLOCKS_PER_SEC 1000000
clock_t clock(void);
time_t time(time_t* t);
double difftime(time_t a, time_t b);
time_t mktime(struct tm* t);
size_t strftime(char* s, size_t n, const char* format, const struct tm* t);
struct tm* gmtime(const time_t* t);
struct tm* localtime(const time_t* t);
char* asctime(const struct tm* t);
char* ctime(const time_t* t);
int nanosleep(const struct timespec* wanted, struct timespec* left);
MX_C_END
#endif
