// How a message's atoms reach a method, in every host: converted to the
// method's type codes (typed methods and constructors), or copied as the
// host's atoms (A_GIMME). Templates over the host's own atom type, so that
// neither the runtime nor the Pd bridge builds an intermediate list; up to
// `inline_atoms` atoms are handled without touching the heap.
//
// An atom type takes part through these free functions, found by argument-
// dependent lookup or declared before this header is used:
//   bool atom_is_symbol(const A&)
//   t_atom_long atom_long_value(const A&)   (a number, as the host converts)
//   double atom_float_value(const A&)       (a number)
//   t_symbol* atom_symbol_value(const A&)   (a symbol)
//   std::string atom_error_text(const A&)   (as a refusal quotes it)
#pragma once

#include "object_model.h"
#include "typed_call.h"

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace mx::model {

// The host's own atoms take part as they are.
inline bool atom_is_symbol(const t_atom& a) {
    return a.a_type != A_LONG && a.a_type != A_FLOAT;
}
inline t_atom_long atom_long_value(const t_atom& a) {
    return a.a_type == A_LONG ? a.a_w.w_long : mx_typed::truncate_to_long(a.a_w.w_float);
}
inline double atom_float_value(const t_atom& a) {
    return a.a_type == A_LONG ? static_cast<double>(a.a_w.w_long) : a.a_w.w_float;
}
inline t_symbol* atom_symbol_value(const t_atom& a) {
    return a.a_type == A_SYM && a.a_w.w_sym ? a.a_w.w_sym : intern("");
}
inline std::string atom_error_text(const t_atom& a) {
    if (atom_is_symbol(a)) return std::string("\"") + atom_symbol_value(a)->s_name + "\"";
    char text[64];
    if (a.a_type == A_LONG)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(a.a_w.w_long));
    else
        std::snprintf(text, sizeof text, "%g", a.a_w.w_float);
    return text;
}
inline t_atom to_host_atom(const t_atom& a) {
    return a;
}

// Converts the atoms to the type codes: numbers to integers or floats,
// missing arguments to 0 or the empty symbol, extra atoms ignored. False,
// with the reason, when an atom cannot convert.
template <class A>
bool convert_args(const std::vector<int>& types, std::span<const A> atoms, mx_typed::Args& out,
                  std::string& why) {
    using mx_typed::Arg;
    out.count = 0;
    if (types.size() > mx_typed::max_arguments) {
        why = "too many argument types";
        return false;
    }
    for (std::size_t i = 0; i < types.size(); ++i) {
        Arg arg;
        arg.kind = mx_typed::kind_of(types[i]);
        if (i >= atoms.size()) {
            if (arg.kind == Arg::Kind::Symbol) arg.s = intern("");
        } else if (const A& a = atoms[i]; arg.kind == Arg::Kind::Symbol) {
            if (!atom_is_symbol(a)) {
                why = "argument " + std::to_string(i + 1) + " must be a symbol, got " +
                      atom_error_text(a);
                return false;
            }
            arg.s = atom_symbol_value(a);
        } else if (atom_is_symbol(a)) {
            why = "argument " + std::to_string(i + 1) + " must be a number, got " +
                  atom_error_text(a);
            return false;
        } else if (arg.kind == Arg::Kind::Long) {
            arg.l = atom_long_value(a);
        } else {
            arg.f = atom_float_value(a);
        }
        out.push_back(arg);
    }
    return true;
}

// The host's atoms of an A_GIMME call: a copy the method may write into.
class GimmeAtoms {
  public:
    template <class A> explicit GimmeAtoms(std::span<const A> atoms) {
        t_atom* out = fixed_;
        if (atoms.size() > inline_atoms) {
            more_.resize(atoms.size());
            out = more_.data();
        }
        for (std::size_t i = 0; i < atoms.size(); ++i)
            out[i] = to_host_atom(atoms[i]);
        data_ = out;
        count_ = static_cast<long>(atoms.size());
    }
    t_atom* data() { return data_; }
    long count() const { return count_; }

  private:
    static constexpr std::size_t inline_atoms = 64;
    t_atom fixed_[inline_atoms];
    std::vector<t_atom> more_;
    t_atom* data_ = nullptr;
    long count_ = 0;
};

// Calls a method with the record and the atoms. False, with the console
// text, when an atom cannot convert (the method is not called).
template <class A>
bool call_method(const MethodEntry& entry, void* record, std::span<const A> atoms,
                 std::string& why) {
    if (entry.gimme()) {
        GimmeAtoms argv(atoms);
        reinterpret_cast<void (*)(void*, t_symbol*, long, t_atom*)>(entry.fn)(
            record, entry.selector, argv.count(), argv.data());
        return true;
    }
    mx_typed::Args args;
    if (!convert_args(entry.types, atoms, args, why)) {
        why = std::string("\"") + entry.selector->s_name + "\": " + why;
        return false;
    }
    mx_typed::call_typed<true, void>(entry.fn, record, args.span());
    return true;
}

// Calls a class's constructor with the creation arguments; the record it
// returns (null when it made none) goes to `result`. False, with the console
// text, when the class has no constructor or an argument cannot convert (the
// constructor is not called).
template <class A>
bool construct(const Class& c, std::span<const A> atoms, void** result, std::string& why) {
    *result = nullptr;
    if (!c.mnew) {
        why = c.name + ": the class has no constructor; no object made";
        return false;
    }
    if (!c.new_types.empty() && c.new_types[0] == A_GIMME) {
        GimmeAtoms argv(atoms);
        *result = reinterpret_cast<void* (*)(t_symbol*, long, t_atom*)>(c.mnew)(
            intern(c.name), argv.count(), argv.data());
        return true;
    }
    mx_typed::Args args;
    if (!convert_args(c.new_types, atoms, args, why)) {
        why = c.name + ": creation " + why;
        return false;
    }
    *result = mx_typed::call_typed<false, void*>(c.mnew, nullptr, args.span());
    return true;
}

} // namespace mx::model
