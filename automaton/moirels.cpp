// moirels: a ring of 25 cells, reported as a 5 by 5 grid, whose frequencies
// drift into harmonic ratios with their left neighbours and whose amplitudes
// diffuse to their neighbours, one generation per "bang".

#include "moirels.h"

#include "moirel_step.h"

#include <cstdio>
#include <new>

// ---- record (t_moirel, in moirels.h) ----

static t_class* moirel_class = nullptr;

// The generator every object of the class draws from: one per loaded module,
// at its load state until the first draw, never reset by an object.
static moirel_random moirel_generator;

// ---- constructor ----

// The creation argument is accepted and ignored: every object starts the same.
static t_moirel* moirel_new(t_atom_long /*unused*/) {
    t_moirel* x = static_cast<t_moirel*>(object_alloc(moirel_class));
    if (!x) return nullptr;
    x->x_out = intout(x);
    // The host hands over zeroed memory: start the cells there with a new
    // object's defaults.
    ::new (&x->x_state) moirel_cells{};
    return x;
}

// ---- messages ----

static void moirel_send_list(void* context, std::int64_t kind, std::int64_t row,
                             std::int64_t column, std::int64_t value) {
    t_atom atoms[4];
    atom_setlong(&atoms[0], kind);
    atom_setlong(&atoms[1], row);
    atom_setlong(&atoms[2], column);
    atom_setlong(&atoms[3], value);
    outlet_list(static_cast<t_moirel*>(context)->x_out, nullptr, 4, atoms);
}

static void moirel_send_int(void* context, std::int64_t value) {
    outlet_int(static_cast<t_moirel*>(context)->x_out, value);
}

static void moirel_bang(t_moirel* x) {
    moirel_cells_process(&x->x_state, moirel_output{&moirel_send_list, &moirel_send_int, x});
}

static void moirel_int(t_moirel* x, t_atom_long n) {
    moirel_cells_int(&x->x_state, &moirel_generator, n);
}

static void moirel_set(t_moirel* x, t_atom_long index, t_atom_long value) {
    moirel_cells_set(&x->x_state, index, value);
}

static void moirel_damp(t_moirel* x, double d) {
    x->x_state.damp = d;
}

static void moirel_diffuse(t_moirel* x, double d) {
    x->x_state.diffuse = d;
}

static void moirel_freq(t_moirel* x, t_atom_long f) {
    x->x_state.freq = f;
}

static void moirel_rand(t_moirel* x, t_atom_long fmax, t_atom_long amax) {
    moirel_cells_rand(&x->x_state, &moirel_generator, fmax, amax);
}

static void moirel_nrand(t_moirel* x, t_atom_long count, t_atom_long fmax, t_atom_long amax) {
    moirel_cells_nrand(&x->x_state, &moirel_generator, count, fmax, amax);
}

static void moirel_frate(t_moirel* x, t_atom_long r) {
    x->x_state.frate = r;
}

static void moirel_limit(t_moirel* x, t_atom_long l) {
    x->x_state.limit = l;
}

static void moirel_nnew(t_moirel* x, t_atom_long gate, t_atom_long fmul, t_atom_long amplitude) {
    moirel_cells_nnew(&x->x_state, &moirel_generator, gate, fmul, amplitude);
}

static void moirel_assist(t_moirel* /*x*/, void* /*box*/, long direction, long /*index*/,
                          char* text) {
    std::snprintf(text, ASSIST_STRING_MAXSIZE, "%s",
                  direction == ASSIST_INLET ? "Messages in" : "result out");
}

// ---- setup ----

MX_EXPORT void ext_main(void) {
    t_class* c = class_new("moirels", MX_NEW(moirel_new), nullptr,
                           static_cast<long>(sizeof(t_moirel)), nullptr, A_DEFLONG, 0);
    class_addmethod(c, MX_METHOD(moirel_bang), "bang", 0);
    class_addmethod(c, MX_METHOD(moirel_int), "int", A_LONG, 0);
    class_addmethod(c, MX_METHOD(moirel_set), "set", A_LONG, A_LONG, 0);
    class_addmethod(c, MX_METHOD(moirel_damp), "damp", A_FLOAT, 0);
    class_addmethod(c, MX_METHOD(moirel_diffuse), "diffuse", A_FLOAT, 0);
    class_addmethod(c, MX_METHOD(moirel_freq), "freq", A_LONG, 0);
    class_addmethod(c, MX_METHOD(moirel_rand), "rand", A_LONG, A_LONG, 0);
    class_addmethod(c, MX_METHOD(moirel_nrand), "nrand", A_LONG, A_LONG, A_LONG, 0);
    class_addmethod(c, MX_METHOD(moirel_frate), "frate", A_LONG, 0);
    class_addmethod(c, MX_METHOD(moirel_limit), "limit", A_LONG, 0);
    class_addmethod(c, MX_METHOD(moirel_nnew), "nnew", A_LONG, A_LONG, A_LONG, 0);
    class_addmethod(c, MX_METHOD(moirel_assist), "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    moirel_class = c;
    object_post(nullptr, "moirels by tobrin");
}
