// Loading a macOS bundle ("<class>.mxo") into this process on Linux x86-64:
// the executable that Contents/Info.plist names is mapped, fixed up, its
// imports bound and its initialisers run. Bundles stay loaded for the life
// of the process.
#pragma once

#include <filesystem>
#include <string>

namespace mx::rt::macho {

struct LoadedBundle;

// Null, with the reason in `why`, when the bundle cannot be loaded; nothing of
// the bundle's code has run then.
LoadedBundle* load_bundle(const std::filesystem::path& bundle, std::string& why);

// The address of the bundle's exported function `name` ("ext_main", "main"),
// or null.
void* bundle_entry(const LoadedBundle* bundle, const char* name);

} // namespace mx::rt::macho
