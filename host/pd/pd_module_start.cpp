// What GCC's crtbeginS.o gives a shared object, for a module linked without
// it (-nostartfiles): Debian's armhf crtbeginS.o is ARMv7 Thumb-2 code, and
// the module runs it as it loads and unloads, so an ARMv6 module (Raspberry
// Pi Zero and Pi 1) carries this instead (platform/linux/armv6.cmake). A Pd
// module needs two things of it: __dso_handle, the handle under which the
// C++ runtime registers the module's static destructors, and running those
// destructors when the module is unloaded, before its code goes away.
extern "C" {
__attribute__((visibility("hidden"))) void* __dso_handle = &__dso_handle;
void __cxa_finalize(void* handle);
}

__attribute__((destructor)) static void mxpd_run_static_destructors() {
    __cxa_finalize(__dso_handle);
}
