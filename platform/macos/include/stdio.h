/*
 * Declares the standard C stdio interface for this platform: the FILE handle, the stream
 * constants, the three standard streams and the usual formatted, character, block, positioning and
 * file functions. Declarations sit between MX_C_BEGIN and MX_C_END, and fpos_t takes its width
 * from mx_darwin_off_t in _mx_darwin.h.
 */
#ifndef MX_DARWIN_STDIO_H
#define MX_DARWIN_STDIO_H
#include "_mx_darwin.h"
MX_C_BEGIN
typedef struct __sFILE FILE;
typedef mx_darwin_off_t fpos_t;
#define EOF (-1)
#define BUFSIZ 1024
#define FILENAME_MAX 1024
#define FOPEN_MAX 20
#define L_tmpnam 1024
#define TMP_MAX 308915776
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#define _IOFBF 0
#define _IOLBF 1
#define _IONBF 2
extern FILE* __stdinp;
extern FILE* __stdoutp;
extern FILE* __stderrp;
/* The standard stream names are macros over these three extern pointers, so every use of stdout
   links to the symbol __stdoutp. */
#define stdin __stdinp
#define stdout __stdoutp
#define stderr __stderrp
int printf(const char* format, ...);
int fprintf(FILE* f, const char* format, ...);
int sprintf(char* s, const char* format, ...);
int snprintf(char* s, size_t n, const char* format, ...);
int vprintf(const char* format, va_list args);
int vfprintf(FILE* f, const char* format, va_list args);
int vsprintf(char* s, const char* format, va_list args);
int vsnprintf(char* s, size_t n, const char* format, va_list args);
int scanf(const char* format, ...);
int fscanf(FILE* f, const char* format, ...);
int sscanf(const char* s, const char* format, ...);
int vscanf(const char* format, va_list args);
int vfscanf(FILE* f, const char* format, va_list args);
int vsscanf(const char* s, const char* format, va_list args);
FILE* fopen(const char* path, const char* mode);
FILE* freopen(const char* path, const char* mode, FILE* f);
int fclose(FILE* f);
int fflush(FILE* f);
void setbuf(FILE* f, char* buf);
/* Mode takes one of _IOFBF, _IOLBF or _IONBF above. */
int setvbuf(FILE* f, char* buf, int mode, size_t size);
int fgetc(FILE* f);
char* fgets(char* s, int n, FILE* f);
int fputc(int c, FILE* f);
int fputs(const char* s, FILE* f);
int getc(FILE* f);
int getchar(void);
int putc(int c, FILE* f);
int putchar(int c);
int puts(const char* s);
int ungetc(int c, FILE* f);
size_t fread(void* p, size_t size, size_t n, FILE* f);
size_t fwrite(const void* p, size_t size, size_t n, FILE* f);
int fgetpos(FILE* f, fpos_t* pos);
int fseek(FILE* f, long offset, int whence);
int fsetpos(FILE* f, const fpos_t* pos);
long ftell(FILE* f);
void rewind(FILE* f);
void clearerr(FILE* f);
int feof(FILE* f);
int ferror(FILE* f);
void perror(const char* s);
int remove(const char* path);
int rename(const char* from, const char* to);
FILE* tmpfile(void);
char* tmpnam(char* s);
MX_C_END
#endif
