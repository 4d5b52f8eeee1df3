// The object library's operations, as externals call them (those the Pd
// bridge shares, making classes and methods, symbols and atoms, are in
// host/model/object_model.cpp, the methods reached directly in
// host/model/object_ports.cpp).
#include "object_model.h"
#include "operation_boundary.h"
#include "runtime.h"

#include <cstdlib>
#include <new>

using mx::Object;
namespace rt = mx::rt;

namespace {

// Message cords can form loops. The host stops a runaway cascade instead of
// overflowing the stack (too deep) or running for ever (too wide: an outlet
// with two cords back into its own object doubles the work at every level).
// Both bounds count from a top-level outlet call, such as one a sent message
// causes; once either is hit, nothing more is delivered until that call ends.
constexpr int max_delivery_depth = 256;
constexpr long max_deliveries_per_cascade = 1'000'000;
thread_local int g_delivery_depth = 0;
thread_local long g_cascade_deliveries = 0;
thread_local bool g_cascade_stopped = false;
// The object whose outlet delivers at each depth, to tell a loop from a long chain.
thread_local const mx::Object* g_delivering[max_delivery_depth];

bool on_delivery_stack(const mx::Object* owner) {
    for (int d = 0; d < g_delivery_depth; ++d)
        if (g_delivering[d] == owner) return true;
    return false;
}

// Whether this outlet call may deliver; posts one console error for the
// cascade when it may not.
bool delivery_allowed(const rt::Outlet& out) {
    if (g_delivery_depth == 0) {
        g_cascade_deliveries = 0;
        g_cascade_stopped = false;
    }
    if (g_cascade_stopped) return false;
    std::string why;
    if (g_delivery_depth >= max_delivery_depth)
        why = on_delivery_stack(out.owner)
                  ? "stack overflow: a loop of message cords was stopped after " +
                        std::to_string(max_delivery_depth) + " nested deliveries"
                  : "stack overflow: a chain of message cords more than " +
                        std::to_string(max_delivery_depth) + " deep was stopped";
    else if (++g_cascade_deliveries > max_deliveries_per_cascade)
        why = std::string(on_delivery_stack(out.owner) ? "a loop" : "a cascade") +
              " of message cords was stopped after " + std::to_string(max_deliveries_per_cascade) +
              " deliveries from one message";
    if (why.empty()) return true;
    g_cascade_stopped = true;
    rt::console_error(out.owner, why);
    return false;
}

// One message buffer per delivery depth, kept from call to call: an outlet
// call builds its message without touching the heap once the buffers have
// grown to size. A delivery that leads to another gets the next buffer.
struct MessageBuffer {
    mx::Message message;
    const char* selector_source = nullptr; // the text message.selector was copied from
};

MessageBuffer& message_buffer(int depth) {
    thread_local std::vector<MessageBuffer> buffers(max_delivery_depth);
    return buffers[static_cast<std::size_t>(depth)];
}

void set_atom(mx::Atom& out, const t_atom& a) {
    out.l = 0;
    out.f = 0.0;
    out.s.clear();
    if (a.a_type == A_LONG) {
        out.type = mx::Atom::Type::Long;
        out.l = a.a_w.w_long;
    } else if (a.a_type == A_FLOAT) {
        out.type = mx::Atom::Type::Float;
        out.f = a.a_w.w_float;
    } else {
        out.type = mx::Atom::Type::Symbol;
        out.s = a.a_w.w_sym ? a.a_w.w_sym->s_name : "";
    }
}

// Delivers `selector` with the atoms to whatever the outlet reaches, before
// returning: watchers first, then the inlets its cords lead to. `selector` is
// a symbol's name or a string literal, text that never changes, so a buffer
// that last held the same pointer already holds the same selector.
void deliver(void* outlet, const char* selector, short argc, const t_atom* argv) {
    auto* out = static_cast<rt::Outlet*>(outlet);
    if (!out) {
        rt::console_post(true, std::string("outlet: no outlet; \"") + selector + "\" not sent");
        return;
    }
    if (out->signal) { // a signal outlet's cords carry vectors, not messages
        rt::console_error(out->owner, std::string("a signal outlet sends no messages; \"") +
                                          selector + "\" not sent");
        return;
    }
    if (!delivery_allowed(*out)) return;
    g_delivering[g_delivery_depth] = out->owner;
    MessageBuffer& buffer = message_buffer(g_delivery_depth);
    mx::Message& m = buffer.message;
    if (buffer.selector_source != selector) {
        m.selector.assign(selector);
        buffer.selector_source = selector;
    }
    const std::size_t count = static_cast<std::size_t>(argc < 0 ? 0 : argc);
    m.atoms.resize(count);
    mx::Atom* atoms = m.atoms.data();
    for (std::size_t i = 0; i < count; ++i)
        set_atom(atoms[i], argv[i]);
    // The depth is restored however the delivery ends.
    struct Nested {
        Nested() { ++g_delivery_depth; }
        ~Nested() { --g_delivery_depth; }
    } nested;
    for (const auto& watch : out->watchers)
        watch(m);
    for (const auto& cord : out->cords)
        rt::dispatch(cord.dst, cord.inlet, m);
}

void* make_outlet(void* x, bool signal) {
    if (!x) {
        rt::console_post(true, "outlet_new: no object; no outlet made");
        return nullptr;
    }
    Object* obj = mx::object_of(x);
    auto out = std::make_unique<rt::Outlet>();
    out->owner = obj;
    out->signal = signal;
    return mx::model::add_outlet(obj->outlets, std::move(out));
}

void* make_number_inlet(void* x, short n, rt::InletKind kind) {
    if (!x) {
        rt::console_post(true, std::string(kind == rt::InletKind::Int ? "intin" : "floatin") +
                                   ": no object; no inlet made");
        return nullptr;
    }
    Object* obj = mx::object_of(x);
    std::string why;
    rt::InletKind* inlet = mx::model::add_number_inlet(obj->inlets, n, kind, true, why);
    if (!inlet) rt::console_error(obj, why);
    return inlet;
}

} // namespace

// Objects can be made on any thread here: one hand-over slot per thread.
void*& mx::model::allocated_slot() {
    thread_local void* slot = nullptr;
    return slot;
}

void mx::rt::object_post_v(t_object* x, const char* format, va_list args) {
    mx::model::no_exception_out("object_post", [&] { console_postv(x, format, args); });
}

extern "C" {

t_max_err class_register(t_symbol* name_space, t_class* c) {
    if (!c || name_space != gensym("box")) {
        rt::console_post(true, std::string("class_register: ") +
                                   (!c ? "no class"
                                       : c->name + " in name space \"" +
                                             (name_space ? name_space->s_name : "") +
                                             "\"; only \"box\" is known") +
                                   "; not registered");
        return MAX_ERR_GENERIC;
    }
    return mx::model::no_exception_out("class_register", t_max_err{MAX_ERR_GENERIC}, [&] {
        rt::register_box_class(c);
        return t_max_err{MAX_ERR_NONE};
    });
}

void* object_alloc(t_class* c) {
    if (!c) {
        rt::console_post(true, "object_alloc: no class; no object made");
        return nullptr;
    }
    return mx::model::no_exception_out("object_alloc", static_cast<void*>(nullptr), [&]() -> void* {
        Object* obj = mx::model::allocate_object<Object>(c, c->size);
        if (!obj) {
            rt::console_post(true, c->name + ": object_alloc: out of memory; no object made");
            return nullptr;
        }
        obj->cls = c;
        mx::model::hand_over_allocated(obj);
        return obj->record;
    });
}

void object_post(t_object* x, const char* format, ...) {
    va_list args;
    va_start(args, format);
    mx::rt::object_post_v(x, format, args);
    va_end(args);
}

void* outlet_new(void* x, const char* type) {
    const bool signal = type && std::string_view(type) == "signal";
    return mx::model::no_exception_out("outlet_new", static_cast<void*>(nullptr),
                                       [&] { return make_outlet(x, signal); });
}

void* intout(void* x) {
    return mx::model::no_exception_out("intout", static_cast<void*>(nullptr),
                                       [&] { return make_outlet(x, false); });
}

void* outlet_int(void* outlet, t_atom_long n) {
    t_atom a{};
    atom_setlong(&a, n);
    mx::model::no_exception_out("outlet_int", [&] { deliver(outlet, "int", 1, &a); });
    return nullptr;
}

void* outlet_list(void* outlet, t_symbol* s, short argc, t_atom* argv) {
    mx::model::no_exception_out("outlet_list",
                                [&] { deliver(outlet, s ? s->s_name : "list", argc, argv); });
    return nullptr;
}

void* intin(void* x, short n) {
    return mx::model::no_exception_out("intin", static_cast<void*>(nullptr),
                                       [&] { return make_number_inlet(x, n, rt::InletKind::Int); });
}

void* floatin(void* x, short n) {
    return mx::model::no_exception_out("floatin", static_cast<void*>(nullptr), [&] {
        return make_number_inlet(x, n, rt::InletKind::Float);
    });
}

long proxy_getinlet(t_object* x) {
    return x ? mx::object_of(x)->current_inlet : 0;
}

} // extern "C"
