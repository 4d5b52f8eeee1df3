// A macOS Pd module importing what no Pd module may: a C library function
// outside the loader's allow-list (getenv) and a function of Pd outside its
// API (sys_register_loader). mxmacho must refuse it, naming both, before any
// of its code runs: its initialiser would post "imports_outside ran".
extern "C" {
char* getenv(const char*);
void post(const char* format, ...);
void sys_register_loader(void* loader);
}

namespace {
struct PostsWhenRun {
    PostsWhenRun() { post("imports_outside ran"); }
} posts_when_run;
} // namespace

extern "C" __attribute__((visibility("default"))) void imports_outside_setup() {
    sys_register_loader(getenv("HOME"));
}
