// The rules of object_ports.h, and the host operations that reach an
// object's methods directly (the chain object's "dsp_add64" among them),
// the same in both hosts.
#include "object_ports.h"
#include "host_class.h"
#include "operation_boundary.h"

#include <cstdio>

namespace mx::model {
namespace {

const char* inlet_operation(InletKind kind) {
    // Any kind other than Int is named floatin in the refusals.
    return kind == InletKind::Int ? "intin" : "floatin";
}

} // namespace

InletKind* add_number_inlet(Inlets& inlets, short n, InletKind kind, bool open, std::string& why) {
    const std::string operation = inlet_operation(kind);
    // Inlet 0 is the left inlet, which every object already has, so number inlets start at 1.
    if (n < 1) {
        why = operation + ": inlet " + std::to_string(n) +
              " cannot be made (numbers start at 1); no inlet made";
        return nullptr;
    }
    if (!open) {
        why = operation + ": inlet " + std::to_string(n) +
              " comes after the constructor; no inlet made";
        return nullptr;
    }
    const std::size_t i = static_cast<std::size_t>(n);
    // Example: with only the left inlet, n = 3 grows the list to four, leaving inlets 1 and 2
    // Missing, then marks 3; an inlet already made is overwritten.
    inlets.grow_to(i + 1);
    inlets[i] = kind;
    return &inlets[i];
}

bool add_signal_inlets(Inlets& inlets, long n, bool open, std::string& why) {
    if (n < 0 || !open) {
        // For a negative count on an open object the line reads "z_dsp_setup: -1 signal inlets; no
        // signal inlets made".
        why = "z_dsp_setup: " + std::to_string(n) + " signal inlets" +
              (open ? "" : " come after the constructor") + "; no signal inlets made";
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(n);
    inlets.grow_to(count);
    // n = 3 marks 0 Left and 1 and 2 Signal, replacing any number inlet there; inlets from n on
    // keep their kind, and n = 0 changes nothing.
    for (std::size_t i = 0; i < count; ++i)
        inlets[i] = i == 0 ? InletKind::Left : InletKind::Signal;
    return true;
}

const MethodEntry* number_inlet_method(const Class& c, const Inlets& inlets, long inlet,
                                       std::string& why) {
    const InletKind kind =
        inlet_exists(inlets, inlet) ? inlets[static_cast<std::size_t>(inlet)] : InletKind::Missing;
    if (kind != InletKind::Int && kind != InletKind::Float) {
        why = "no inlet " + std::to_string(inlet);
        return nullptr;
    }
    // A float inlet 2 looks up "ft2", an int inlet 2 "in2"; find is exact, so there is no fallback
    // between the two names.
    const std::string name = (kind == InletKind::Float ? "ft" : "in") + std::to_string(inlet);
    const MethodEntry* entry = c.find(intern(name));
    if (!entry || entry->host_only()) {
        why = "no method for \"" + name + "\"";
        return nullptr;
    }
    return entry;
}

std::string numbers_only(long inlet, const std::string& message_text) {
    return "inlet " + std::to_string(inlet) + " takes only numbers, not \"" + message_text + "\"";
}

std::string post_line(const t_object* x, const char* format, va_list args) {
    char text[1024];
    // vsnprintf cuts the text to fit the buffer with its terminator; a null format prints nothing.
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    std::string line;
    if (x && x->o_class) line = x->o_class->name + ": ";
    line += text;
    return line;
}

void hand_over_allocated(void* host) {
    allocated_slot() = host;
}

void* take_allocated() {
    void* host = allocated_slot();
    // Clearing the slot means a later take returns null unless object_alloc has handed an object
    // over again.
    allocated_slot() = nullptr;
    return host;
}

} // namespace mx::model

// ---- methods reached directly, the same in every host ----

namespace {

// The chain's "dsp_add64" as externals get it to call directly.
void dsp_add64_from_external(t_object* chain, t_object* x, t_perfroutine64 f, long flags,
                             void* user) {
    // Keeps any exception from the chain's dsp_add64 out of the external that called through this
    // pointer.
    mx::model::no_exception_out("dsp_add64",
                                [&] { mx::model::chain_dsp_add64(chain, x, f, flags, user); });
}

} // namespace

extern "C" {

method object_method_direct_getmethod(t_object* x, t_symbol* sym) {
    if (!x || !sym || !x->o_class) return nullptr;
    // The chain object answers only "dsp_add64", and with the wrapper above rather than a class
    // method.
    if (mx::model::is_chain_object(x))
        return sym == mx::model::intern("dsp_add64")
                   ? reinterpret_cast<method>(&dsp_add64_from_external)
                   : nullptr;
    // Unlike message_method this uses plain find, so host-only (A_CANT) methods are reachable
    // here.
    const mx::model::MethodEntry* entry = x->o_class->find(sym);
    return entry ? entry->fn : nullptr;
}

void* object_method_direct_getobject(t_object* x, t_symbol* sym) {
    // The object to call the method on is the object itself, whenever a method exists.
    return object_method_direct_getmethod(x, sym) ? x : nullptr;
}

// Only the chain object's "dsp_add64" is sent this way; anything else is reported.
void* object_method_imp(void* x, void* sym, void* p1, void* p2, void* p3, void* p4, void*, void*,
                        void*, void*) {
    auto* ob = static_cast<t_object*>(x);
    auto* selector = static_cast<t_symbol*>(sym);
    mx::model::no_exception_out("object_method", [&] {
        if (mx::model::is_chain_object(ob) && selector == mx::model::intern("dsp_add64")) {
            // The arguments arrive as pointers: p1 is the object, p2 the perform routine, p3 the
            // flags carried as an integer, p4 the user data.
            mx::model::chain_dsp_add64(ob, static_cast<t_object*>(p1),
                                       reinterpret_cast<t_perfroutine64>(p2),
                                       static_cast<long>(reinterpret_cast<t_int>(p3)), p4);
            return;
        }
        mx::model::report_misuse(std::string("object_method: \"") +
                                 (selector ? selector->s_name : "") + "\" is not understood");
    });
    return nullptr;
}

} // extern "C"
