// Module loading: a class name typed into a box names a module "<class>.so"
// on the search path. Its entry point runs once per process and must register
// the class in the "box" name space.
#include "runtime.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <set>

namespace mx {

std::vector<std::string> default_search_path() {
    return {MX_DEFAULT_MODULE_DIR};
}

namespace rt {
namespace {

std::string joined(const std::vector<std::string>& dirs) {
    std::string out;
    for (const auto& d : dirs)
        out += (out.empty() ? "" : ", ") + d;
    return out;
}

// A class name is a file name, never a path: no separators, no "." or "..".
bool usable_as_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::mutex g_load_lock;

} // namespace

Class* load_class(const std::string& name, const std::vector<std::string>& search_path) {
    std::lock_guard<std::mutex> hold(g_load_lock);
    if (Class* c = find_box_class(name)) return c;
    if (!usable_as_file_name(name)) throw HostError("\"" + name + "\" is not a class name");

    std::filesystem::path module;
    for (const auto& dir : search_path) {
        std::filesystem::path candidate = std::filesystem::path(dir) / (name + ".so");
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) {
            module = candidate;
            break;
        }
    }
    if (module.empty())
        throw HostError("no external \"" + name + "\" (looked for " + name + ".so in " +
                        joined(search_path) + ")");

    static std::set<std::string> entered; // modules whose entry point has run
    std::string key = std::filesystem::weakly_canonical(module).string();
    if (!entered.count(key)) {
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw HostError("cannot load " + module.string() + ": " + dlerror());
        // Both entry points take nothing; "main" returns an int, "ext_main" nothing.
        if (void* ext = dlsym(handle, "ext_main")) {
            entered.insert(key);
            reinterpret_cast<void (*)()>(reinterpret_cast<std::uintptr_t>(ext))();
        } else if (void* entry = dlsym(handle, "main")) {
            entered.insert(key);
            reinterpret_cast<int (*)()>(reinterpret_cast<std::uintptr_t>(entry))();
        } else {
            dlclose(handle);
            throw HostError(module.string() + " has no entry point (ext_main or main)");
        }
    }
    if (Class* c = find_box_class(name)) return c;
    throw HostError(module.string() + " did not register the class \"" + name + "\"");
}

} // namespace rt
} // namespace mx
