#ifndef MX_DARWIN_CTYPE_H
#define MX_DARWIN_CTYPE_H
#include "_mx_darwin.h"
/* Character classes (libc++'s <cctype>, which <string> includes). Darwin
   defines these inline over its rune table; the system library also exports
   each as a function, which these declarations name. */
MX_C_BEGIN
int isalnum(int c);
int isalpha(int c);
int isblank(int c);
int iscntrl(int c);
int isdigit(int c);
int isgraph(int c);
int islower(int c);
int isprint(int c);
int ispunct(int c);
int isspace(int c);
int isupper(int c);
int isxdigit(int c);
int tolower(int c);
int toupper(int c);
MX_C_END
#endif
