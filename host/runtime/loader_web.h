// The web build's modules: every object is linked into the program, and its
// entry point is a row of a table generated from objects.txt
// (platform/web/web.cmake), which loader_web.cpp searches in place of files.
#pragma once

#include <cstddef>

namespace mx::rt::module_system {

struct LinkedModule {
    const char* class_name; // "duvane~"
    const char* entry_name; // "main" or "ext_main", as the module exports it
    void* entry;            // the renamed entry point
};

extern const LinkedModule linked_modules[];
extern const std::size_t linked_module_count;

} // namespace mx::rt::module_system
