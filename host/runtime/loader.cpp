// Module loading: a class name typed into a box names a module file
// ("<class>.so" on Linux, "<class>.mxe64" on Windows; loader_system.h) on the
// search path. Its entry point runs once per process and must register the
// class in the "box" name space.
#include "loader_system.h"
#include "runtime.h"

#include <cstdint>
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
           name.find_first_of(module_system::path_characters) == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::mutex g_load_lock;

} // namespace

Class* load_class(const std::string& name, const std::vector<std::string>& search_path) {
    std::lock_guard<std::mutex> hold(g_load_lock);
    if (Class* c = find_box_class(name)) return c;
    if (!usable_as_file_name(name)) throw HostError("\"" + name + "\" is not a class name");

    const std::string file = name + module_system::suffix;
    std::filesystem::path module;
    for (const auto& dir : search_path) {
        std::filesystem::path candidate = std::filesystem::path(dir) / file;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) {
            module = candidate;
            break;
        }
    }
    if (module.empty())
        throw HostError("no external \"" + name + "\" (looked for " + file + " in " +
                        joined(search_path) + ")");

    static std::set<std::string> entered; // modules whose entry point has run
    std::string key = std::filesystem::weakly_canonical(module).string();
    if (!entered.count(key)) {
        std::string why;
        void* handle = module_system::open(module, why);
        if (!handle) throw HostError("cannot load " + module.generic_string() + ": " + why);
        // Both entry points take nothing; "main" returns an int, "ext_main" nothing.
        if (void* ext = module_system::entry(handle, "ext_main")) {
            entered.insert(key);
            reinterpret_cast<void (*)()>(reinterpret_cast<std::uintptr_t>(ext))();
        } else if (void* entry = module_system::entry(handle, "main")) {
            entered.insert(key);
            reinterpret_cast<int (*)()>(reinterpret_cast<std::uintptr_t>(entry))();
        } else {
            module_system::close(handle);
            throw HostError(module.generic_string() + " has no entry point (ext_main or main)");
        }
    }
    if (Class* c = find_box_class(name)) return c;
    throw HostError(module.generic_string() + " did not register the class \"" + name + "\"");
}

} // namespace rt
} // namespace mx
