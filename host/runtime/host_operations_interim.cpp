// The operation tables of max_api.h, listed by hand. Compiled into both host
// libraries: each defines the table of the operations it owns.
#include "host_operations.h"
#include "max_api.h"

#include <cstdint>

namespace mx::rt {
namespace {

// A function pointer goes to void* by way of an integer, because converting it directly to an
// object pointer is only conditionally supported in C++.
template <class F> void* address_of(F* f) {
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(f));
}

} // namespace

#if defined(MX_BUILDING_MAXAPI)
// This is compiled only into the object library. The audio library's build of this file leaves it
// out.
std::span<const HostOperation> object_operations() {
    // The array is a function-local static, so the span returned points into storage that stays
    // valid for the life of the process.
    static const HostOperation operations[] = {
        {"gensym", address_of(&gensym)},
        {"class_new", address_of(&class_new)},
        {"class_addmethod", address_of(&class_addmethod)},
        {"class_register", address_of(&class_register)},
        {"object_alloc", address_of(&object_alloc)},
        {"object_post", address_of(&object_post)},
        {"outlet_new", address_of(&outlet_new)},
        {"intout", address_of(&intout)},
        {"outlet_int", address_of(&outlet_int)},
        {"outlet_list", address_of(&outlet_list)},
        {"intin", address_of(&intin)},
        {"floatin", address_of(&floatin)},
        {"proxy_getinlet", address_of(&proxy_getinlet)},
        {"atom_setlong", address_of(&atom_setlong)},
        {"atom_gettype", address_of(&atom_gettype)},
        {"atom_getlong", address_of(&atom_getlong)},
        {"atom_getfloat", address_of(&atom_getfloat)},
        {"object_method_direct_getmethod", address_of(&object_method_direct_getmethod)},
        {"object_method_direct_getobject", address_of(&object_method_direct_getobject)},
        {"object_method_imp", address_of(&object_method_imp)},
    };
    return operations;
}
#endif

#if defined(MX_BUILDING_MAXAUDIO)
std::span<const HostOperation> audio_operations() {
    // Names are written without the leading underscore, as the header's table requires.
    static const HostOperation operations[] = {
        {"class_dspinit", address_of(&class_dspinit)}, {"z_dsp_setup", address_of(&z_dsp_setup)},
        {"z_dsp_free", address_of(&z_dsp_free)},       {"sys_getsr", address_of(&sys_getsr)},
        {"dsp_addv", address_of(&dsp_addv)},
    };
    // The array outlives every call, so this span never dangles.
    return operations;
}
#endif

} // namespace mx::rt
