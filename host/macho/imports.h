// Where a file's imports come from: the libraries its host offers (each a
// table of functions by name, answering for the library names a file gives
// it), the names a host adds (the Pd loader: Pd's own functions and the C++
// runtime), and the Darwin C library allow-list, each looked up only among
// its own definitions. The host passes its tables; the loader binds. The
// loader knows no host: every name but the C library's comes from here.
#pragma once

#include "c_library.h"
#include "fixups.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mx::macho {

// A function a host offers, by its C name ("post"; a file imports it as
// "_post").
struct HostFunction {
    const char* name;
    void* address;
};

// One of the host's libraries: the short names a file's load commands give
// it ("MaxAPI" for ".../MaxAPI.framework/MaxAPI") and its functions.
struct HostLibrary {
    std::span<const std::string_view> names;
    std::span<const HostFunction> functions;
    // Also answers the imports a file expects from the host program itself.
    bool host_program = false;
};

struct ImportSources {
    // Searched in order for flat-namespace imports; by name for the others.
    std::span<const HostLibrary> libraries;
    // More names of this host, by the symbol as the file names it ("_post"),
    // searched for flat-namespace imports after the libraries; null when it
    // has none. Returns null for a name it does not provide.
    void* (*more)(std::string_view symbol) = nullptr;
    // The host's imports whose arguments Apple's arm64 convention lays out
    // unlike Linux's (variadic functions), by the name the file imports,
    // each with the host's entry that reads Apple's layout (null where it
    // has none: an arm64 slice importing it is refused by name). The C
    // library's are the loader's own (apple_arm64_c_library.h).
    std::span<const CFunction> apple_arm64;
};

// Every import the file declares (an undefined symbol in its symbol table, a
// pointer slot its indirect symbol table names) must be one that its bind
// streams bind: otherwise its code would call through a null or unbound
// pointer. False, naming the imports left unbound, when one is not.
bool check_every_import_bound(const Image& image, const std::vector<Bind>& binds, std::string& why);

// Resolves every bind's symbol into `addresses` (one per bind, addend
// included). Returns false when any is missing, with one message naming
// each missing import and the library it was expected from.
bool resolve_imports(const Image& image, const std::vector<Bind>& binds,
                     const ImportSources& sources, std::vector<std::uintptr_t>& addresses,
                     std::string& why);

} // namespace mx::macho
