// mxmacho: a Pd library for Linux that lets Pd load the macOS builds of Pd
// modules (".d_fat" universal files, ".d_amd64" or ".d_arm64" single ones),
// the slice of this machine's processor, with the project's own Mach-O
// loader. Started with "pd -lib mxmacho", it adds a loader to Pd's list:
// Pd asks it, after its own, for each class it cannot find.
#include "../pd_private.h"
#include "files.h"
#include "mapping.h"
#include "pd_apple_arm64.h"
#include "pd_imports.h"
#include "plan.h"

#include <m_pd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace {

using namespace mx::macho;

#if defined(__x86_64__)
constexpr const char* own_extension = ".d_amd64";
#elif defined(__aarch64__)
constexpr const char* own_extension = ".d_arm64";
#else
#error "mxmacho runs the slices of x86-64 and arm64 only"
#endif

// Pd's name of a class's set-up function: "duvane~" -> "duvane_tilde_setup",
// any character but a letter, digit or "_" as "0xNN" (a final "~" as
// "_tilde").
std::string setup_name(std::string_view class_name) {
    std::string name;
    for (std::size_t i = 0; i < class_name.size(); ++i) {
        const auto c = static_cast<unsigned char>(class_name[i]);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
            name += static_cast<char>(c);
        else if (c == '~' && i + 1 == class_name.size())
            name += "_tilde";
        else {
            static const char hex[] = "0123456789abcdef";
            name += "0x";
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    return name + "_setup";
}

// Whether anything is at `path` (a file the loader then reads or refuses).
bool present(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Loads the file and returns its set-up function, or null with the reason.
using Setup = void (*)();
Setup load(const std::string& file, const std::string& setup, std::string& why) {
    // A file loaded before (another class name reaching the same file) is
    // set up again, as Pd does with its own modules, and not mapped twice.
    static std::map<std::string, std::map<std::string, Setup>> loaded;
    std::error_code ec;
    const std::string key = std::filesystem::canonical(file, ec).string();
    if (!ec) {
        const auto it = loaded.find(key);
        if (it != loaded.end() && it->second.count(setup)) return it->second[setup];
    }
    std::vector<std::uint8_t> bytes;
    Plan plan;
    ImportSources sources;
    sources.more = &mx::pd_macho::pd_import;
    sources.apple_arm64 = mx::pd_macho::pd_apple_arm64();
    const std::string_view entry[] = {setup};
    // Read through any symbolic link (a user's link to a module is fine).
    if (!read_file(ec ? file : key, largest_executable, bytes, why)) return nullptr;
    if (!plan_image(bytes, sources, entry, plan, why)) {
        if (why.starts_with("imports what"))
            for (const std::string& note :
                 {mx::pd_macho::platform_layout_problem(why), mx::pd_macho::cxx_runtime_problem()})
                if (!note.empty()) why += " (" + note + ")";
        return nullptr;
    }
    std::uintptr_t slide = 0;
    if (!map_plan(plan, slide, why)) return nullptr;
    const auto f = reinterpret_cast<Setup>(static_cast<std::uintptr_t>(*plan.entries[0] + slide));
    if (!ec) loaded[key][setup] = f;
    return f;
}

// Loads the file and returns its set-up function, or null with the reason.
// Nothing it throws reaches Pd's C code: a file too large for the memory
// left is refused as any other.
Setup load_caught(const std::string& file, const std::string& setup, std::string& why) {
    try {
        return load(file, setup, why);
    } catch (const std::bad_alloc&) {
        why = "out of memory";
    } catch (const std::exception& e) {
        why = e.what();
    }
    return nullptr;
}

// Each file that may hold the class, in Pd's order, until one loads.
int load_class_from(const char* class_name, const char* folder) {
    if (!folder || !class_name) return 0;
    const std::string name(class_name);
    const std::string base = name.substr(name.find_last_of('/') + 1);
    const std::string setup = setup_name(base);
    const std::string dir = *folder ? std::string(folder) + "/" : std::string();
    for (const char* extension : {".d_fat", own_extension}) {
        // FOLDER/NAME.EXT, then FOLDER/NAME/BASE.EXT, as Pd looks for its own.
        for (const std::string& file :
             {dir + name + extension, dir + name + "/" + base + extension}) {
            if (!present(file)) continue;
            std::string why;
            if (Setup f = load_caught(file, setup, why)) {
                f();
                return 1;
            }
            pd_error(nullptr, "mxmacho: cannot load %s: %s", file.c_str(), why.c_str());
        }
    }
    return 0;
}

// Pd's loader interface: 1 when the class is loaded, 0 to let Pd try its
// other loaders and folders. Pd's last try has no folder: none here. An
// exception cannot cross into Pd's C code: it ends this try with an error.
int load_class(t_canvas*, const char* class_name, const char* folder) {
    try {
        return load_class_from(class_name, folder);
    } catch (const std::bad_alloc&) {
        pd_error(nullptr, "mxmacho: cannot load %s from %s: out of memory",
                 class_name ? class_name : "", folder ? folder : "");
    } catch (const std::exception& e) {
        pd_error(nullptr, "mxmacho: cannot load %s from %s: %s", class_name ? class_name : "",
                 folder ? folder : "", e.what());
    } catch (...) {
        pd_error(nullptr, "mxmacho: cannot load %s from %s: an unknown error",
                 class_name ? class_name : "", folder ? folder : "");
    }
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void mxmacho_setup(void) {
    mxpd::pd_private::add_loader(&load_class);
    post("mxmacho: Pd loads macOS modules (.d_fat, %s) here, their %s code, with the mx Mach-O "
         "loader",
         own_extension,
#if defined(__x86_64__)
         "x86-64"
#else
         "arm64"
#endif
    );
}
