// How the host hands a message to a typed method, the same in every build of
// the host layer (the runtime and the Pd bridge): which type lists a class may
// declare, how a float becomes the host's integer, and the call through the
// exact function type that the arguments' kinds spell out.
#pragma once

#include "max_api.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace mx_typed {

// Typed methods and constructors take at most this many arguments.
constexpr std::size_t max_arguments = 4;

inline bool is_long_type(int t) {
    return t == A_LONG || t == A_DEFLONG;
}

inline bool is_float_type(int t) {
    return t == A_FLOAT || t == A_DEFFLOAT;
}

// The type lists the host accepts: A_GIMME or A_CANT alone, or up to four
// numbers and symbols.
inline bool valid_type_list(const std::vector<int>& types) {
    if (types.empty()) return true;
    if (types[0] == A_GIMME || types[0] == A_CANT) return types.size() == 1;
    if (types.size() > max_arguments) return false;
    for (int t : types)
        if (!is_long_type(t) && !is_float_type(t) && t != A_SYM && t != A_DEFSYM) return false;
    return true;
}

// A float converted to the host's integer as the host converts: toward zero,
// saturating at the integer's range, NaN giving 0.
inline t_atom_long truncate_to_long(double f) {
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(f)) return 0;
    if (f >= limit) return std::numeric_limits<t_atom_long>::max();
    if (f < -limit) return std::numeric_limits<t_atom_long>::min();
    return static_cast<t_atom_long>(f);
}

// One converted argument of a typed method.
struct Arg {
    enum class Kind { Long, Float, Symbol } kind = Kind::Long;
    t_atom_long l = 0;
    double f = 0.0;
    t_symbol* s = nullptr;
};

// The converted arguments of one call, without touching the heap.
struct Args {
    Arg items[max_arguments];
    std::size_t count = 0;
    void push_back(const Arg& a) { items[count++] = a; }
    std::span<const Arg> span() const { return {items, count}; }
};

// The kind of argument a type code asks for.
inline Arg::Kind kind_of(int type) {
    return is_long_type(type)    ? Arg::Kind::Long
           : is_float_type(type) ? Arg::Kind::Float
                                 : Arg::Kind::Symbol;
}

// Calls `m` with the record (when WithObject) and the converted arguments,
// through the function type that their kinds spell out.
template <bool WithObject, class R, class... Done>
R call_typed(method m, void* x, std::span<const Arg> rest, Done... done) {
    if (rest.empty()) {
        if constexpr (WithObject)
            return reinterpret_cast<R (*)(void*, Done...)>(m)(x, done...);
        else
            return reinterpret_cast<R (*)(Done...)>(m)(done...);
    } else if constexpr (sizeof...(Done) < max_arguments) {
        const Arg& a = rest.front();
        switch (a.kind) {
        case Arg::Kind::Long:
            return call_typed<WithObject, R>(m, x, rest.subspan(1), done..., a.l);
        case Arg::Kind::Float:
            return call_typed<WithObject, R>(m, x, rest.subspan(1), done..., a.f);
        case Arg::Kind::Symbol:
            return call_typed<WithObject, R>(m, x, rest.subspan(1), done..., a.s);
        }
    }
    return R(); // unreachable: type lists hold at most four codes
}

} // namespace mx_typed
