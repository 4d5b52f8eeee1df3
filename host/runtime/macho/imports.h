// Where a bundle's imports come from: the host's object operations, its
// audio operations, and the C library allow-list, each looked up only among
// its own definitions.
#pragma once

#include "fixups.h"
#include "host_operations.h"

#include <span>
#include <string>
#include <vector>

namespace mx::rt::macho {

struct ImportSources {
    std::span<const HostOperation> object;
    std::span<const HostOperation> audio;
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

} // namespace mx::rt::macho
