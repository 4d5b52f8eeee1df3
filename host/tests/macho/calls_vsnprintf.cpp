// A bundle whose initialiser formats text through vsnprintf before it
// registers "mxvariadic": the va_list it passes is laid out differently by
// each system's convention on arm64.
#include "fixture_host.h"

#include <stdarg.h>

extern "C" {
int vsnprintf(char* out, unsigned long size, const char* format, va_list args);

static t_class* the_class;

static void* make() {
    return object_alloc(the_class);
}

static int format(char* out, unsigned long size, const char* text, ...) {
    va_list args;
    va_start(args, text);
    const int written = vsnprintf(out, size, text, args);
    va_end(args);
    return written;
}

__attribute__((visibility("default"))) void ext_main() {
    char name[16];
    format(name, sizeof name, "mx%s", "variadic");
    the_class = class_new(name, reinterpret_cast<void (*)()>(&make), nullptr, 16, nullptr, 0);
    class_register(gensym("box"), the_class);
}
}
