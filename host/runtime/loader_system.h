// The part of module loading that differs per system: the module file's
// suffix and the system's loader. loader_posix.cpp, loader_windows.cpp and
// loader_web.cpp (the web build, whose objects are linked in) implement it;
// everything else about loading is in loader.cpp.
#pragma once

#include <filesystem>
#include <string>

namespace mx::rt::module_system {

// "<class><suffix>" is the module file of a class.
extern const char* const suffix;
// Characters that make a name a path on this system.
extern const char* const path_characters;

// Whether a module of this system is there to be opened.
bool present(const std::filesystem::path& module);
// Loads the module; on failure returns null and says why in `error`.
void* open(const std::filesystem::path& module, std::string& error);
// The address of an exported function, or null.
void* entry(void* handle, const char* name);
void close(void* handle);

// The folder of the file this host library was loaded from; empty when the
// system cannot tell.
std::filesystem::path library_folder();

} // namespace mx::rt::module_system
