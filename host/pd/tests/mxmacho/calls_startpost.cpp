// A macOS Pd module calling one of Pd's variadic functions for which mxmacho
// has no arm64 entry: its x86-64 code loads and posts "calls_startpost 7";
// its arm64 slice must be refused by name, since Apple's arm64 callers pass
// the 7 where Linux's startpost would not look.
extern "C" {
void startpost(const char* format, ...);
void endpost(void);

__attribute__((visibility("default"))) void calls_startpost_setup() {
    startpost("calls_startpost %d", 7);
    endpost();
}
}
