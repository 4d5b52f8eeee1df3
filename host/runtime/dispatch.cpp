// Typed message dispatch: selector lookup, argument conversion as the host
// converts, and calls through each method's exact function type.
#include "runtime.h"
#include "typed_call.h"

#include <cmath>
#include <limits>
#include <span>

namespace mx::rt {
namespace {

using mx_typed::Arg;
using mx_typed::Args;
using mx_typed::call_typed;

// Converts `atoms` to the type codes. On failure returns false with the reason.
bool convert_args(const std::vector<int>& types, const std::vector<Atom>& atoms, Args& out,
                  std::string& why) {
    out.count = 0;
    if (types.size() > std::size(out.items)) {
        why = "too many argument types";
        return false;
    }
    for (std::size_t i = 0; i < types.size(); ++i) {
        int t = types[i];
        Arg arg;
        arg.kind = mx_typed::kind_of(t);
        if (i >= atoms.size()) {
            // Missing arguments arrive as 0 (or the empty symbol), as the host fills them.
            if (arg.kind == Arg::Kind::Symbol) arg.s = gensym("");
            out.push_back(arg);
            continue;
        }
        const Atom& a = atoms[i];
        bool number = a.type != Atom::Type::Symbol;
        if (arg.kind == Arg::Kind::Symbol) {
            if (number) {
                why = "argument " + std::to_string(i + 1) + " must be a symbol, got " + a.text();
                return false;
            }
            arg.s = gensym(a.s.c_str());
        } else if (!number) {
            why = "argument " + std::to_string(i + 1) + " must be a number, got \"" + a.s + "\"";
            return false;
        } else if (arg.kind == Arg::Kind::Long) {
            arg.l = a.type == Atom::Type::Long ? a.l : mx_typed::truncate_to_long(a.f);
        } else {
            arg.f = a.type == Atom::Type::Long ? static_cast<double>(a.l) : a.f;
        }
        out.push_back(arg);
    }
    return true;
}

std::vector<t_atom> to_t_atoms(const std::vector<Atom>& atoms) {
    std::vector<t_atom> out;
    for (const Atom& a : atoms) {
        t_atom t{};
        if (a.type == Atom::Type::Long) {
            t.a_type = A_LONG;
            t.a_w.w_long = a.l;
        } else if (a.type == Atom::Type::Float) {
            t.a_type = A_FLOAT;
            t.a_w.w_float = a.f;
        } else {
            t.a_type = A_SYM;
            t.a_w.w_sym = gensym(a.s.c_str());
        }
        out.push_back(t);
    }
    return out;
}

bool call_method(Object* obj, t_symbol* selector, const MethodEntry& entry,
                 const std::vector<Atom>& atoms) {
    void* x = obj->record;
    if (!entry.types.empty() && entry.types[0] == A_GIMME) {
        std::vector<t_atom> argv = to_t_atoms(atoms);
        reinterpret_cast<void (*)(void*, t_symbol*, long, t_atom*)>(entry.fn)(
            x, selector, static_cast<long>(argv.size()), argv.data());
        return true;
    }
    Args args;
    std::string why;
    if (!convert_args(entry.types, atoms, args, why)) {
        std::string text = "\"";
        text += selector->s_name;
        text += "\": ";
        text += why;
        console_error(obj, text);
        return false;
    }
    call_typed<true, void>(entry.fn, x, args.span());
    return true;
}

// A number message for a number inlet ("inN" / "ftN").
bool dispatch_number_inlet(Object* obj, int inlet, const Message& m) {
    bool is_number = (m.selector == "int" || m.selector == "float") && m.atoms.size() == 1 &&
                     m.atoms[0].type != Atom::Type::Symbol;
    bool as_float = obj->inlets[static_cast<std::size_t>(inlet)].kind == InletKind::Float;
    std::string name = (as_float ? "ft" : "in") + std::to_string(inlet);
    if (!is_number) {
        console_error(obj, "inlet " + std::to_string(inlet) + " takes only numbers, not \"" +
                               m.text() + "\"");
        return false;
    }
    const MethodEntry* entry = obj->cls->find(gensym(name.c_str()));
    if (!entry || entry->host_only()) {
        console_error(obj, "no method for \"" + name + "\"");
        return false;
    }
    return call_method(obj, gensym(name.c_str()), *entry, m.atoms);
}

} // namespace

bool dispatch(Object* obj, int inlet, const Message& m) {
    if (!obj || inlet < 0 || static_cast<std::size_t>(inlet) >= obj->inlets.size() ||
        !obj->inlets[static_cast<std::size_t>(inlet)].exists) {
        console_error(obj, "no inlet " + std::to_string(inlet));
        return false;
    }
    InletKind kind = obj->inlets[static_cast<std::size_t>(inlet)].kind;
    if (kind == InletKind::Int || kind == InletKind::Float)
        return dispatch_number_inlet(obj, inlet, m);

    obj->current_inlet = inlet;
    t_symbol* selector = gensym(m.selector.c_str());
    const MethodEntry* entry = obj->cls->find(selector);
    // A number goes to the other number method when its own is missing.
    if ((!entry || entry->host_only()) && (m.selector == "int" || m.selector == "float")) {
        t_symbol* other = gensym(m.selector == "int" ? "float" : "int");
        if (const MethodEntry* alt = obj->cls->find(other); alt && !alt->host_only()) {
            entry = alt;
            selector = other;
        }
    }
    if (!entry || entry->host_only()) {
        console_error(obj, "no method for \"" + m.selector + "\"");
        return false;
    }
    return call_method(obj, selector, *entry, m.atoms);
}

bool construct(Class* c, const std::vector<Atom>& args, void** result) {
    *result = nullptr;
    if (!c->new_types.empty() && c->new_types[0] == A_GIMME) {
        std::vector<t_atom> argv = to_t_atoms(args);
        *result = reinterpret_cast<void* (*)(t_symbol*, long, t_atom*)>(c->mnew)(
            gensym(c->name.c_str()), static_cast<long>(argv.size()), argv.data());
        return true;
    }
    Args converted;
    std::string why;
    if (!convert_args(c->new_types, args, converted, why)) {
        console_post(true, c->name + ": creation " + why);
        return false;
    }
    *result = call_typed<false, void*>(c->mnew, nullptr, converted.span());
    return true;
}

} // namespace mx::rt
