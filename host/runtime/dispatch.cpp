// Typed message dispatch: the inlet a message arrives at, the method it
// reaches, and the call through the shared object model's conversions.
#include "arguments.h"
#include "runtime.h"

#include <span>

namespace mx {

// The runtime's atoms take part in the shared conversions (arguments.h).
static bool atom_is_symbol(const Atom& a) {
    return a.type == Atom::Type::Symbol;
}
static t_atom_long atom_long_value(const Atom& a) {
    // Long atoms give their value as is. Any other type reads the float field through the shared
    // model's truncation.
    return a.type == Atom::Type::Long ? a.l : mx_typed::truncate_to_long(a.f);
}
static double atom_float_value(const Atom& a) {
    // A Long widens to double. Any other type yields its float field unchanged.
    return a.type == Atom::Type::Long ? static_cast<double>(a.l) : a.f;
}
static t_symbol* atom_symbol_value(const Atom& a) {
    return gensym(a.s.c_str());
}
static std::string atom_error_text(const Atom& a) {
    // Symbols are quoted so that an error can tell the symbol "5" apart from the number 5. Numbers
    // print as their own text.
    return a.type == Atom::Type::Symbol ? "\"" + a.s + "\"" : a.text();
}
static t_atom to_host_atom(const Atom& a) {
    t_atom t{};
    if (a.type == Atom::Type::Long) {
        t.a_type = A_LONG;
        t.a_w.w_long = a.l;
    } else if (a.type == Atom::Type::Float) {
        t.a_type = A_FLOAT;
        t.a_w.w_float = a.f;
    } else {
        // Every type other than Long and Float becomes a symbol, interned through gensym.
        t.a_type = A_SYM;
        t.a_w.w_sym = gensym(a.s.c_str());
    }
    return t;
}

namespace rt {
namespace {

bool call_method(Object* obj, const MethodEntry& entry, const std::vector<Atom>& atoms) {
    std::string why;
    // The shared model converts the atoms to the method's argument types. When the call fails, it
    // fills why, which is then posted against the object.
    if (model::call_method(entry, obj->record, std::span<const Atom>(atoms), why)) return true;
    console_error(obj, why);
    return false;
}

// A number message for a number inlet ("inN" / "ftN").
bool dispatch_number_inlet(Object* obj, int inlet, const Message& m) {
    // Only a single numeric atom under "int" or "float" passes. For example, "int 3" is accepted,
    // while "int 3 4", "list 3" or "int foo" are refused.
    bool is_number = (m.selector == "int" || m.selector == "float") && m.atoms.size() == 1 &&
                     m.atoms[0].type != Atom::Type::Symbol;
    if (!is_number) {
        console_error(obj, model::numbers_only(inlet, m.text()));
        return false;
    }
    std::string why;
    // The method is chosen by the inlet's kind and number, not by the selector. It is null, with
    // why filled, when the class has no such method.
    const MethodEntry* entry = model::number_inlet_method(*obj->cls, obj->inlets, inlet, why);
    if (!entry) {
        console_error(obj, why);
        return false;
    }
    return call_method(obj, *entry, m.atoms);
}

} // namespace

bool dispatch(Object* obj, int inlet, const Message& m) {
    if (!obj || !model::inlet_exists(obj->inlets, inlet)) {
        console_error(obj, "no inlet " + std::to_string(inlet));
        return false;
    }
    InletKind kind = obj->inlets[static_cast<std::size_t>(inlet)];
    // Number inlets go straight to their own method and leave current_inlet unchanged.
    if (kind == InletKind::Int || kind == InletKind::Float)
        return dispatch_number_inlet(obj, inlet, m);

    // This is set before the lookup, so it changes even when no method is then found.
    obj->current_inlet = inlet;
    const MethodEntry* entry = obj->cls->message_method(gensym(m.selector.c_str()));
    if (!entry) {
        console_error(obj, "no method for \"" + m.selector + "\"");
        return false;
    }
    return call_method(obj, *entry, m.atoms);
}

model::Constructed construct(Class* c, const std::vector<Atom>& args, Object*& made) {
    std::string why;
    const model::Constructed result =
        model::construct_object(*c, std::span<const Atom>(args), made, why);
    // Only a failed conversion is posted here. Every other outcome is left to the caller.
    if (result == model::Constructed::NotConverted) console_post(true, why);
    return result;
}

} // namespace rt
} // namespace mx
