// The host's half of the Pd bridge (bridge_calls.h), and the host operations
// that need nothing of Pd: symbols and atoms.
#include "bridge_calls.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace mxpd {
namespace {

// Symbols live as long as the module: one for each name, made on first use.
std::mutex g_symbols_lock;

std::unordered_map<std::string, std::unique_ptr<mxpd_symbol>>& symbols() {
    // One map for the module, built on first call; g_symbols_lock guards every use of it in
    // mxpd_gensym.
    static std::unordered_map<std::string, std::unique_ptr<mxpd_symbol>> table;
    return table;
}

using mx_typed::call_typed;

// Renders an offending atom for a refusal, a symbol's name in double quotes.
std::string atom_text(const mxpd_atom& a) {
    if (a.a_type == A_SYM) return std::string("\"") + a.a_w.w_sym->s_name + "\"";
    char text[64];
    std::snprintf(text, sizeof text, "%g", a.a_w.w_float);
    return text;
}

} // namespace

// Converts the atoms to the type codes; false with the reason when one cannot.
bool convert_args(const std::vector<int>& types, std::span<const mxpd_atom> atoms, Args& out,
                  std::string& why) {
    // Resets the count first, so a refused call leaves only the arguments converted before the
    // refusal.
    out.count = 0;
    // Checked before the loop so the writes into the fixed items array cannot run past it.
    if (types.size() > std::size(out.items)) {
        why = "too many argument types";
        return false;
    }
    // Driven by the type list: atoms beyond it are ignored, and missing ones get defaults.
    for (std::size_t i = 0; i < types.size(); ++i) {
        const int t = types[i];
        Arg arg;
        arg.kind = mx_typed::kind_of(t);
        if (i < atoms.size()) {
            const mxpd_atom& a = atoms[i];
            // Any atom that is not a symbol counts as a number.
            const bool number = a.a_type != A_SYM;
            if (arg.kind == Arg::Kind::Symbol) {
                if (number) {
                    why = "argument " + std::to_string(i + 1) + " must be a symbol, got " +
                          atom_text(a);
                    return false;
                }
                arg.s = a.a_w.w_sym;
            } else if (!number) {
                why =
                    "argument " + std::to_string(i + 1) + " must be a number, got " + atom_text(a);
                return false;
            } else if (arg.kind == Arg::Kind::Long) {
                // Example: an int argument given 3.9 gets 3, and given 1e30 the largest
                // t_atom_long.
                arg.l = a.a_type == A_LONG ? a.a_w.w_long : truncate_to_long(a.a_w.w_float);
            } else {
                // A float argument given the integer 5 gets 5.0; a missing number stays at the Arg
                // default of 0.
                arg.f = a.a_type == A_LONG ? static_cast<double>(a.a_w.w_long) : a.a_w.w_float;
            }
        } else if (arg.kind == Arg::Kind::Symbol) {
            // Missing arguments arrive as 0 or the empty symbol.
            arg.s = mxpd_gensym("");
        }
        out.items[out.count++] = arg;
    }
    return true;
}

void call_typed_method(method fn, void* record, const Args& args) {
    // The record is passed as the first argument, ahead of the converted ones.
    call_typed<true, void>(fn, record, std::span<const Arg>(args.items, args.count));
}

void* call_typed_constructor(method fn, const Args& args) {
    // No record: the constructor gets only the converted arguments, and its return value is passed
    // back.
    return call_typed<false, void*>(fn, nullptr, std::span<const Arg>(args.items, args.count));
}

} // namespace mxpd

using mxpd::symbols;
using mxpd::truncate_to_long;

extern "C" {

mxpd_symbol* mxpd_gensym(const char* text) {
    // Held across the lookup and the insertion, so within the module one name always yields one
    // symbol.
    std::lock_guard<std::mutex> hold(mxpd::g_symbols_lock);
    // A null text is treated as the empty name.
    std::string key = text ? text : "";
    auto& table = symbols();
    auto found = table.find(key);
    if (found != table.end()) return found->second.get();
    auto sym = std::make_unique<mxpd_symbol>();
    auto [it, added] = table.emplace(std::move(key), std::move(sym));
    // The name points into the map's key, whose node stays in place for the table's life.
    it->second->s_name = it->first.c_str();
    return it->second.get();
}
t_max_err mxpd_atom_setlong(mxpd_atom* a, t_atom_long n) {
    if (!a) return MAX_ERR_GENERIC;
    a->a_type = A_LONG;
    a->a_w.w_long = n;
    return MAX_ERR_NONE;
}

long mxpd_atom_gettype(const mxpd_atom* a) {
    return a ? a->a_type : long{A_NOTHING};
}

t_atom_long mxpd_atom_getlong(const mxpd_atom* a) {
    if (!a) return 0;
    if (a->a_type == A_LONG) return a->a_w.w_long;
    // Floats are truncated toward zero and saturated by truncate_to_long; symbols read as 0.
    if (a->a_type == MXPD_A_FLOAT) return truncate_to_long(a->a_w.w_float);
    return 0;
}

t_atom_float mxpd_atom_getfloat(const mxpd_atom* a) {
    if (!a) return 0.0;
    if (a->a_type == MXPD_A_FLOAT) return a->a_w.w_float;
    if (a->a_type == A_LONG) return static_cast<double>(a->a_w.w_long);
    return 0.0;
}
} // extern "C"
