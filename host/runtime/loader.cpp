// Module loading: a class name typed into a box names a module file
// ("<class>.so" on Linux, "<class>.mxe64" on Windows; loader_system.h) on the
// search path; on Linux x86-64 a macOS bundle "<class>.mxo" in the same
// folder serves when there is no such file. Its entry point runs once per
// process and must register the class in the "box" name space.
#include "loader_system.h"
#include "runtime.h"
#if defined(MX_MACHO_LOADER)
#include "macho/bundle.h"
#endif

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace mx {

// The folder "externals" beside the host library's own folder: the build's
// module folder for the build's library (build/host/, build-windows/bin/),
// the package's for an unpacked runner (runner/lib/). No folder of the
// machine that built it is written into the library, so a packaged runner
// never reaches back into a build tree.
std::vector<std::string> default_search_path() {
    const std::filesystem::path folder = rt::module_system::library_folder();
    if (folder.empty()) return {};
    return {(folder.parent_path() / "externals").string()};
}

namespace rt {
namespace {

// A class name is a file name, never a path: no separators, no "." or "..".
bool usable_as_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(module_system::path_characters) == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::mutex g_load_lock;
// The module file whose entry point registered each class (under g_load_lock).
std::map<std::string, std::string> g_module_of_class;
// The module whose entry point this thread is running, if any.
thread_local const std::string* t_entering_module = nullptr;

// One way of loading modules: the system's loader, or our own for bundles.
struct ModuleKind {
    const char* suffix;
    bool (*present)(const std::filesystem::path& candidate);
    void* (*open)(const std::filesystem::path& module, std::string& error);
    void* (*entry)(void* handle, const char* name);
    void (*close)(void* handle);
};

// In each folder the kinds are tried in this order.
const ModuleKind module_kinds[] = {
    {module_system::suffix, module_system::present, module_system::open, module_system::entry,
     module_system::close},
#if defined(MX_MACHO_LOADER)
    {".mxo",
     [](const std::filesystem::path& p) {
         std::error_code ec;
         return std::filesystem::is_directory(p, ec);
     },
     [](const std::filesystem::path& p, std::string& error) -> void* {
         return macho::load_bundle(p, error);
     },
     [](void* handle, const char* name) {
         return macho::bundle_entry(static_cast<macho::LoadedBundle*>(handle), name);
     },
     [](void*) {}}, // a bundle's initialisers have run: it stays
#endif
};

struct Found {
    std::filesystem::path file;
    const ModuleKind* kind = nullptr;
};

// The file found is the one opened: a path the system's loader takes as it
// is, never a bare name it would look up along its own library path (an
// empty folder stands for the current one).
Found find_module(const std::string& name, const std::vector<std::string>& search_path) {
    std::string looked_for;
    for (const auto& dir : search_path)
        for (const ModuleKind& kind : module_kinds) {
            std::filesystem::path candidate = std::filesystem::path(dir) / (name + kind.suffix);
            if (kind.present(candidate)) {
                std::error_code ec;
                std::filesystem::path exact = std::filesystem::absolute(candidate, ec);
                return {ec ? std::filesystem::path(".") / candidate : exact, &kind};
            }
            looked_for += (looked_for.empty() ? "" : ", ") + candidate.generic_string();
        }
    throw HostError("no external \"" + name + "\" (looked for " +
                    (looked_for.empty() ? "nothing: the search path is empty" : looked_for) + ")");
}

} // namespace

Class* load_class(const std::string& name, const std::vector<std::string>& search_path) {
    std::lock_guard<std::mutex> hold(g_load_lock);
    if (Class* c = find_box_class(name)) return c;
    if (!usable_as_file_name(name)) throw HostError("\"" + name + "\" is not a class name");

    const Found found = find_module(name, search_path);
    const std::filesystem::path& module = found.file;

    static std::set<std::string> entered; // modules whose entry point has run
    std::string key = std::filesystem::weakly_canonical(module).string();
    if (!entered.count(key)) {
        std::string why;
        void* handle = found.kind->open(module, why);
        if (!handle) throw HostError("cannot load " + module.generic_string() + ": " + why);
        // Every class the entry point registers, under whatever name, is the module's.
        const std::string file = module.generic_string();
        struct Entering {
            explicit Entering(const std::string* f) { t_entering_module = f; }
            ~Entering() { t_entering_module = nullptr; }
        } entering(&file);
        // Both entry points take nothing; "main" returns an int, "ext_main" nothing.
        if (void* ext = found.kind->entry(handle, "ext_main")) {
            entered.insert(key);
            reinterpret_cast<void (*)()>(reinterpret_cast<std::uintptr_t>(ext))();
        } else if (void* entry = found.kind->entry(handle, "main")) {
            entered.insert(key);
            reinterpret_cast<int (*)()>(reinterpret_cast<std::uintptr_t>(entry))();
        } else {
            found.kind->close(handle);
            throw HostError(module.generic_string() + " has no entry point (ext_main or main)");
        }
    }
    if (Class* c = find_box_class(name)) return c;
    throw HostError(module.generic_string() + " did not register the class \"" + name + "\"");
}

void note_registered_class(const std::string& name) {
    if (t_entering_module) { // this thread holds g_load_lock
        g_module_of_class[name] = *t_entering_module;
        return;
    }
    std::lock_guard<std::mutex> hold(g_load_lock);
    g_module_of_class.erase(name); // the program's own class now
}

} // namespace rt

std::string module_of_class(const std::string& name, const std::vector<std::string>& search_path) {
    rt::load_class(name, search_path);
    std::lock_guard<std::mutex> hold(rt::g_load_lock);
    auto it = rt::g_module_of_class.find(name);
    return it != rt::g_module_of_class.end() ? it->second : std::string();
}

} // namespace mx
