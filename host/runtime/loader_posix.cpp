// Module loading with the POSIX loader: "<class>.so", loaded with its
// symbols kept private to it.
#include "loader_system.h"

#include <dlfcn.h>

namespace mx::rt::module_system {

const char* const suffix = ".so";
const char* const path_characters = "/";

bool present(const std::filesystem::path& module) {
    std::error_code ec;
    return std::filesystem::is_regular_file(module, ec);
}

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

std::filesystem::path library_folder() {
    static const char anchor = 0; // any address inside this library
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || !info.dli_fname) return {};
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::weakly_canonical(info.dli_fname, ec);
    if (ec) return {};
    return file.parent_path();
}

} // namespace mx::rt::module_system
