// A bundle that registers the class MX_CLASS, with no method: the universal
// and the arm64-only fixtures.
#include "fixture_host.h"

extern "C" {
static t_class* the_class;

static void* make() {
    return object_alloc(the_class);
}

__attribute__((visibility("default"))) void ext_main() {
    the_class = class_new(MX_CLASS, reinterpret_cast<void (*)()>(&make), nullptr, 16, nullptr, 0);
    class_register(gensym("box"), the_class);
}
}
