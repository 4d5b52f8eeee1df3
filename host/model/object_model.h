// The object model that every build of the host layer shares (the runtime
// and the Pd bridge): a class as class_new and class_addmethod describe it,
// method lookup with the number fallback, object allocation, and the text of
// a refused call. Each host adds only its own bookkeeping and reports the
// errors returned here on its own console.
//
// Written with the host interface's names only, so that the same code serves
// a build in which those names are renamed (the Pd bridge's).
#pragma once

#include "max_api.h"

#include <cstdarg>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace mx::model {

// Type-code lists end with 0; a list longer than this lacks its end.
constexpr std::size_t max_type_codes = 16;

// Reads a type-code list up to its closing 0 (or max_type_codes codes).
std::vector<int> read_type_codes(int first, va_list more);

// One method bound to a selector, with its argument type codes (without the
// closing 0).
struct MethodEntry {
    t_symbol* selector = nullptr;
    method fn = nullptr;
    std::vector<int> types;
    bool host_only() const { return !types.empty() && types[0] == A_CANT; }
    bool gimme() const { return !types.empty() && types[0] == A_GIMME; }
};

// A class as both hosts keep it. Each host's t_class (its host_class.h) is
// this record, with what the host itself adds (the Pd bridge: its Pd class).
struct Class {
    std::string name;
    method mnew = nullptr;
    method mfree = nullptr;
    long size = 0; // of the record, at least a t_object
    std::vector<int> new_types;
    std::vector<MethodEntry> methods; // in the order they were added
    bool is_signal = false;

    const MethodEntry* find(t_symbol* selector) const;
    // The method a message reaches: its selector's, or for a number without
    // a method of its own the other number method. Host-only methods are out
    // of reach. Null when there is none.
    const MethodEntry* message_method(t_symbol* selector) const;
    // The method a number reaches ("float" or "int", the other as fallback).
    const MethodEntry* number_method(bool is_float) const;
};

// What class_new does to a class: fills it in from the arguments. False,
// reported, when the type list is refused.
bool define_class(Class& c, const char* name, method mnew, method mfree, long size, int first_type,
                  va_list more_types);

// What class_addmethod does: binds (or rebinds) `name`; refusals reported.
t_max_err add_method(Class* c, method m, const char* name, va_list types);

// class_new and class_addmethod with their type lists as a va_list, for
// entries that read the variadic arguments of another calling convention.
t_class* class_new_v(const char* name, method mnew, method mfree, long size, int type,
                     va_list more_types);
t_max_err class_addmethod_v(t_class* c, method m, const char* name, va_list types);

// Allocates an object's record, zeroed, and the host's bookkeeping for it
// (`Host`, which has a `record` member), and links the two through the
// record's header. Null, with nothing left allocated, when memory runs out.
template <class Host> Host* allocate_object(t_class* c, long size) {
    void* memory = std::calloc(1, static_cast<std::size_t>(size));
    if (!memory) return nullptr;
    auto* host = new (std::nothrow) Host;
    if (!host) {
        std::free(memory);
        return nullptr;
    }
    auto* header = static_cast<t_object*>(memory);
    header->o_class = c;
    header->o_host = host;
    host->record = header;
    return host;
}

// The console line of an external's call that the host refuses: each host
// posts it as an error on its own console (defined by each host).
void report_misuse(const std::string& text);

// The one symbol for a name, made on first use; symbols live as long as the
// process (or the module that holds the table).
t_symbol* intern(std::string_view name);

} // namespace mx::model
