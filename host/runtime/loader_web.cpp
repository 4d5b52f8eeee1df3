// Module loading in the web build: no module files, no system loader. A
// class's module is the row of the linked-in table whose class it names, in
// whatever folder of the search path it is looked for (the first folder
// finds it); opening it is taking the row.
#include "loader_web.h"
#include "loader_system.h"

#include <cstring>

namespace mx::rt::module_system {
namespace {

const LinkedModule* linked_module(const std::filesystem::path& module) {
    const std::string name = module.filename().string();
    for (std::size_t i = 0; i < linked_module_count; ++i)
        if (name == linked_modules[i].class_name) return &linked_modules[i];
    return nullptr;
}

} // namespace

const char* const suffix = "";
const char* const path_characters = "/";

bool present(const std::filesystem::path& module) {
    return linked_module(module) != nullptr;
}

void* open(const std::filesystem::path& module, std::string& error) {
    const LinkedModule* found = linked_module(module);
    if (!found) error = "no object of that class is linked into the web build";
    return const_cast<LinkedModule*>(found);
}

void* entry(void* handle, const char* name) {
    const auto* module = static_cast<const LinkedModule*>(handle);
    return std::strcmp(module->entry_name, name) == 0 ? module->entry : nullptr;
}

void close(void*) {}

// The default search path is then "/mx/externals", a folder that exists only
// by name: what the runner prints about a module names it there.
std::filesystem::path library_folder() {
    return "/mx/lib";
}

} // namespace mx::rt::module_system
