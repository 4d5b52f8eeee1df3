// A module whose entry point registers a class under another name.
#include "max_api.h"

static void* other_new() {
    return nullptr;
}

MX_EXPORT void ext_main(void) {
    t_class* c =
        class_new("someone-else", MX_NEW(other_new), nullptr, sizeof(t_object), nullptr, 0);
    class_register(gensym("box"), c);
}
