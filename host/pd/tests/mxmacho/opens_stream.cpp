// A macOS Pd module opening a C library FILE through Pd's sys_fopen: a
// Mac's code reads a FILE laid out as Darwin's, unlike Linux's, so mxmacho
// refuses it by name before any of its code runs ("opens_stream ran").
extern "C" {
struct FILE;
FILE* sys_fopen(const char* path, const char* mode);
int sys_fclose(FILE* stream);
void post(const char* format, ...);

__attribute__((visibility("default"))) void opens_stream_setup() {
    post("opens_stream ran");
    if (FILE* f = sys_fopen("keep.txt", "r")) sys_fclose(f);
}
}
