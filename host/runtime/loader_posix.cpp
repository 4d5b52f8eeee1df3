// Module loading with the POSIX loader: "<class>.so", loaded with its
// symbols kept private to it.
#include "loader_system.h"

#include <dlfcn.h>

namespace mx::rt::module_system {

const char* const suffix = ".so";
const char* const path_characters = "/";

void* open(const std::filesystem::path& module, std::string& error) {
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : "unknown error";
    }
    return handle;
}

void* entry(void* handle, const char* name) {
    return dlsym(handle, name);
}

void close(void* handle) {
    dlclose(handle);
}

} // namespace mx::rt::module_system
