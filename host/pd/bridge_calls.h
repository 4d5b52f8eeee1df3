// The host's half of the Pd bridge, free of Pd: methods as a class keeps
// them, and the conversion of atoms to a typed method's arguments and the
// call through its exact function type, as the host does them. The host's
// names here are the bridge names (built with MX_PD_BRIDGE): mxpd_atom is the
// host's t_atom, MXPD_A_FLOAT its A_FLOAT, and so on.
#pragma once

#include "max_api.h"

#include <span>
#include <string>
#include <vector>

namespace mxpd {

// One method bound to a selector, with its argument type codes (without the
// closing 0).
struct MethodEntry {
    mxpd_symbol* selector = nullptr;
    method fn = nullptr;
    std::vector<int> types;
    bool host_only() const { return !types.empty() && types[0] == MXPD_A_CANT; }
    bool gimme() const { return !types.empty() && types[0] == MXPD_A_GIMME; }
};

// The type lists the host accepts: A_GIMME or A_CANT alone, or up to four
// numbers and symbols.
bool valid_type_list(const std::vector<int>& types);

// A float converted to the host's integer as the host converts: toward zero,
// saturating at the integer's range, NaN giving 0.
t_atom_long truncate_to_long(double f);

// One converted argument of a typed method.
struct Arg {
    enum class Kind { Long, Float, Symbol } kind;
    t_atom_long l = 0;
    double f = 0.0;
    mxpd_symbol* s = nullptr;
};

// Typed methods take at most four arguments.
struct Args {
    Arg items[4];
    std::size_t count = 0;
};

// Converts the atoms to the type codes: numbers to integers or floats,
// missing arguments to 0 or the empty symbol. False, with the reason, when
// an atom cannot convert.
bool convert_args(const std::vector<int>& types, std::span<const mxpd_atom> atoms, Args& out,
                  std::string& why);

// Calls a method with the record first, or a constructor, with converted
// arguments.
void call_typed_method(method fn, void* record, const Args& args);
void* call_typed_constructor(method fn, const Args& args);

} // namespace mxpd
