/*
 * Declares the standard C string and memory functions for this platform, plus memset_pattern16,
 * which is not part of standard C, between MX_C_BEGIN and MX_C_END.
 */
#ifndef MX_DARWIN_STRING_H
#define MX_DARWIN_STRING_H
#include "_mx_darwin.h"
MX_C_BEGIN
void* memcpy(void* dst, const void* src, size_t n);
void* memmove(void* dst, const void* src, size_t n);
void* memset(void* dst, int c, size_t n);
int memcmp(const void* a, const void* b, size_t n);
void* memchr(const void* s, int c, size_t n);
char* strcpy(char* dst, const char* src);
char* strncpy(char* dst, const char* src, size_t n);
char* strcat(char* dst, const char* src);
char* strncat(char* dst, const char* src, size_t n);
int strcmp(const char* a, const char* b);
int strncmp(const char* a, const char* b, size_t n);
int strcoll(const char* a, const char* b);
size_t strxfrm(char* dst, const char* src, size_t n);
char* strchr(const char* s, int c);
char* strrchr(const char* s, int c);
size_t strspn(const char* s, const char* set);
size_t strcspn(const char* s, const char* set);
char* strpbrk(const char* s, const char* set);
char* strstr(const char* s, const char* sub);
char* strtok(char* s, const char* sep);
char* strerror(int e);
size_t strlen(const char* s);
/* Outside standard C: fills dst with n bytes by repeating a 16-byte pattern, as Darwin's libc
   provides it. */
void memset_pattern16(void* dst, const void* pattern, size_t n);
MX_C_END
#endif
