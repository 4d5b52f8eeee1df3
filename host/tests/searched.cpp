// A module that only the loader's tests load, through a search path of their own.
#include "max_api.h"

static t_class* searched_class = nullptr;

static void* searched_new() {
    return object_alloc(searched_class);
}

MX_EXPORT void ext_main(void) {
    searched_class =
        class_new("mxsearched", MX_NEW(searched_new), nullptr, sizeof(t_object), nullptr, 0);
    class_register(gensym("box"), searched_class);
}
