// The host's half of the Pd bridge, free of Pd: methods as a class keeps
// them, and the conversion of atoms to a typed method's arguments and the
// call through its exact function type, as the host does them. The host's
// names here are the bridge names (built with MX_PD_BRIDGE): mxpd_atom is the
// host's t_atom, MXPD_A_FLOAT its A_FLOAT, and so on.
#pragma once

#include "max_api.h"
#include "typed_call.h"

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

// The host's type lists, integer conversion and argument records.
using mx_typed::Arg;
using mx_typed::Args;
using mx_typed::truncate_to_long;
using mx_typed::valid_type_list;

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
