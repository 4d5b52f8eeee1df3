// The shared object model (object_model.h): classes, their methods and the
// symbol table.
#include "object_model.h"
#include "host_class.h"
#include "operation_boundary.h"
#include "typed_call.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace mx::model {
namespace {

// Looks names up by string_view, so a lookup builds no string.
struct NameHash {
    using is_transparent = void;
    // Hashes the view's characters, so a std::string key and a string_view of the same text land
    // in the same bucket, which the transparent find in intern relies on.
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Symbols {
    std::mutex lock;
    // The mutex guards every lookup and insertion in this table.
    std::unordered_map<std::string, std::unique_ptr<t_symbol>, NameHash, std::equal_to<>> table;
};

Symbols& symbols() {
    static Symbols s;
    return s;
}

// Every class made, for the life of the process (or module).
std::vector<std::unique_ptr<t_class>>& all_classes() {
    // Each class sits in its own allocation, so a t_class keeps its address while the vector
    // grows; growth moves only the unique_ptrs.
    static std::vector<std::unique_ptr<t_class>> classes;
    return classes;
}

} // namespace

t_symbol* intern(std::string_view name) {
    Symbols& s = symbols();
    // The lock stays held from the lookup through the insertion, so two callers interning the same
    // new name get the same symbol.
    std::lock_guard<std::mutex> hold(s.lock);
    auto found = s.table.find(name);
    if (found != s.table.end()) return found->second.get();
    // The key's characters stay where they are when the table rehashes, so
    // the symbol can point at them.
    auto [it, added] = s.table.emplace(std::string(name), std::make_unique<t_symbol>());
    // The symbol's name points into the map's own key, so it needs no copy of its own and lives as
    // long as the table entry.
    it->second->s_name = it->first.c_str();
    return it->second.get();
}

std::vector<int> read_type_codes(int first, va_list more) {
    std::vector<int> codes;
    // Stops at A_NOTHING or after max_type_codes codes; the caller has already read the first
    // code, so a list that is only A_NOTHING gives an empty vector.
    for (int code = first; code != A_NOTHING; code = va_arg(more, int)) {
        codes.push_back(code);
        if (codes.size() == max_type_codes) break;
    }
    return codes;
}

const MethodEntry* Class::find(t_symbol* selector) const {
    for (const MethodEntry& m : methods)
        if (m.selector == selector) return &m;
    return nullptr;
}

// Example: a class with only an "int" method, sent a float: "float" is not found, so the "int"
// entry is returned. Host-only (A_CANT) entries are passed over in both lookups.
const MethodEntry* Class::number_method(bool is_float) const {
    static t_symbol* const float_name = intern("float");
    static t_symbol* const int_name = intern("int");
    const MethodEntry* own = find(is_float ? float_name : int_name);
    if (own && !own->host_only()) return own;
    const MethodEntry* other = find(is_float ? int_name : float_name);
    if (other && !other->host_only()) return other;
    return nullptr;
}

const MethodEntry* Class::message_method(t_symbol* selector) const {
    const std::string_view text = selector->s_name;
    if (text == "int" || text == "float") return number_method(text == "float");
    const MethodEntry* entry = find(selector);
    return entry && !entry->host_only() ? entry : nullptr;
}

bool define_class(Class& c, const char* name, method mnew, method mfree, long size, int first_type,
                  va_list more_types) {
    c.name = name ? name : "";
    c.mnew = mnew;
    c.mfree = mfree;
    // Any smaller size is raised to the header's, so every record can hold its t_object; a size of
    // 0 becomes sizeof(t_object).
    c.size =
        size < static_cast<long>(sizeof(t_object)) ? static_cast<long>(sizeof(t_object)) : size;
    c.new_types = read_type_codes(first_type, more_types);
    // A constructor may take A_GIMME but not A_CANT; on false the class is left partly filled in,
    // and class_new_v then frees it.
    if (!mx_typed::valid_type_list(c.new_types) ||
        (!c.new_types.empty() && c.new_types[0] == A_CANT)) {
        report_misuse(c.name + ": class_new: unsupported argument types");
        return false;
    }
    return true;
}

t_max_err add_method(Class* c, method m, const char* name, va_list types) {
    if (!c || !m || !name) {
        // Names the first missing one in the order class, method, name; the quoted selector is
        // added only when a name was given.
        const char* missing = !c ? "class" : !m ? "method" : "name";
        report_misuse(std::string("class_addmethod: no ") + missing +
                      (name ? std::string(" for \"") + name + "\"" : std::string()) +
                      "; nothing added");
        return MAX_ERR_GENERIC;
    }
    // The va_list starts right after the name, so the first type code is read here before
    // read_type_codes takes the rest.
    const int first = va_arg(types, int);
    std::vector<int> codes = read_type_codes(first, types);
    if (!mx_typed::valid_type_list(codes)) {
        report_misuse(c->name + ": class_addmethod \"" + name + "\": unsupported argument types");
        return MAX_ERR_GENERIC;
    }
    t_symbol* selector = intern(name);
    // Rebinding a selector replaces its function and types in place, keeping its position in the
    // order methods were added.
    for (MethodEntry& e : c->methods)
        if (e.selector == selector) {
            e.fn = m;
            e.types = std::move(codes);
            return MAX_ERR_NONE;
        }
    c->methods.push_back({selector, m, std::move(codes)});
    return MAX_ERR_NONE;
}

void report_caught(const char* operation, const char* what) noexcept {
    try {
        // Building the string can itself throw bad_alloc, which the catch below swallows so this
        // stays noexcept.
        report_misuse(std::string(operation) + ": " + what);
    } catch (...) {
        // Nothing more can be said without memory.
    }
}

t_class* class_new_v(const char* name, method mnew, method mfree, long size, int type,
                     va_list more_types) {
    return no_exception_out("class_new", static_cast<t_class*>(nullptr), [&]() -> t_class* {
        auto c = std::make_unique<t_class>();
        if (!define_class(*c, name, mnew, mfree, size, type, more_types)) return nullptr;
        // The vector owns the class from here on; a refused definition or an exception frees it
        // when c goes out of scope.
        all_classes().push_back(std::move(c));
        return all_classes().back().get();
    });
}

t_max_err class_addmethod_v(t_class* c, method m, const char* name, va_list types) {
    return no_exception_out("class_addmethod", t_max_err{MAX_ERR_GENERIC},
                            [&] { return add_method(c, m, name, types); });
}

} // namespace mx::model

// ---- the operations on classes, atoms and symbols, the same in every host ----

extern "C" {

t_class* class_new(const char* name, method mnew, method mfree, long size, method /*mmenu*/,
                   int type, ...) {
    va_list types;
    // The type codes begin after `type`; the menu method argument is accepted and ignored.
    va_start(types, type);
    t_class* made = mx::model::class_new_v(name, mnew, mfree, size, type, types);
    va_end(types);
    return made;
}

t_max_err class_addmethod(t_class* c, method m, const char* name, ...) {
    va_list types;
    va_start(types, name);
    const t_max_err result = mx::model::class_addmethod_v(c, m, name, types);
    va_end(types);
    return result;
}

t_symbol* gensym(const char* text) {
    // A null text interns the empty name; an exception while inserting yields a null symbol.
    return mx::model::no_exception_out("gensym", static_cast<t_symbol*>(nullptr),
                                       [&] { return mx::model::intern(text ? text : ""); });
}

t_max_err atom_setlong(t_atom* a, t_atom_long n) {
    if (!a) {
        mx::model::report_misuse("atom_setlong: no atom");
        return MAX_ERR_GENERIC;
    }
    a->a_type = A_LONG;
    a->a_w.w_long = n;
    return MAX_ERR_NONE;
}

long atom_gettype(const t_atom* a) {
    return a ? a->a_type : long{A_NOTHING};
}

t_atom_long atom_getlong(const t_atom* a) {
    if (!a) return 0;
    if (a->a_type == A_LONG) return a->a_w.w_long;
    // Toward zero and saturating: 2.9 gives 2, -2.9 gives -2, NaN gives 0.
    if (a->a_type == A_FLOAT) return mx_typed::truncate_to_long(a->a_w.w_float);
    // Symbols and any other type read as 0.
    return 0;
}

t_atom_float atom_getfloat(const t_atom* a) {
    if (!a) return 0.0;
    if (a->a_type == A_FLOAT) return a->a_w.w_float;
    if (a->a_type == A_LONG) return static_cast<double>(a->a_w.w_long);
    return 0.0;
}

} // extern "C"
