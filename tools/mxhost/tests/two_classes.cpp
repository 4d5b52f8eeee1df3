// A test module whose entry point registers two classes: its own,
// "mxtwoclasses", and "mxsecondclass", which no file is named after. A box
// of either is an object with one message outlet.
#include "max_api.h"

static t_class* first_class;
static t_class* second_class;

static void* make(t_class* c) {
    auto* x = static_cast<t_object*>(object_alloc(c));
    if (x) outlet_new(x, nullptr);
    return x;
}

static void* first_new() {
    return make(first_class);
}

static void* second_new() {
    return make(second_class);
}

MX_EXPORT void ext_main(void) {
    first_class =
        class_new("mxtwoclasses", MX_NEW(first_new), nullptr, sizeof(t_object), nullptr, 0);
    class_register(gensym("box"), first_class);
    second_class =
        class_new("mxsecondclass", MX_NEW(second_new), nullptr, sizeof(t_object), nullptr, 0);
    class_register(gensym("box"), second_class);
}
