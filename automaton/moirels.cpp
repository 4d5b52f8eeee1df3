// moirels: a ring of 25 cells, reported as a 5 by 5 grid, whose frequencies
// drift into harmonic ratios with their left neighbours and whose amplitudes
// diffuse to their neighbours, one generation per "bang".

#include "moirels.h"

#include "moirel_step.h"

#include <cstdio>

static t_class* moirel_class = nullptr;

// ---- constructor ----

// The creation argument is accepted and ignored: every object starts the same.
static t_moirel* moirel_new(t_atom_long /*unused*/) {
    t_moirel* x = static_cast<t_moirel*>(object_alloc(moirel_class));
    if (!x) return nullptr;
    x->out = intout(x);
    moirel_cells_init(&x->cells);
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
    outlet_list(static_cast<t_moirel*>(context)->out, nullptr, 4, atoms);
}

static void moirel_send_int(void* context, std::int64_t value) {
    outlet_int(static_cast<t_moirel*>(context)->out, value);
}

static void moirel_bang(t_moirel* x) {
    moirel_cells_step(&x->cells, moirel_output{&moirel_send_list, &moirel_send_int, x});
}

static void moirel_int(t_moirel* x, t_atom_long n) {
    moirel_cells_int(&x->cells, n);
}

static void moirel_set(t_moirel* x, t_atom_long index, t_atom_long value) {
    moirel_cells_set(&x->cells, index, value);
}

static void moirel_damp(t_moirel* x, double d) {
    x->cells.damp = d;
}

static void moirel_diffuse(t_moirel* x, double d) {
    x->cells.diffuse = d;
}

static void moirel_freq(t_moirel* x, t_atom_long f) {
    x->cells.freq = f;
}

static void moirel_rand(t_moirel* x, t_atom_long fmax, t_atom_long amax) {
    moirel_cells_rand(&x->cells, fmax, amax);
}

static void moirel_nrand(t_moirel* x, t_atom_long count, t_atom_long fmax, t_atom_long amax) {
    moirel_cells_nrand(&x->cells, count, fmax, amax);
}

static void moirel_frate(t_moirel* x, t_atom_long r) {
    x->cells.frate = r;
}

static void moirel_limit(t_moirel* x, t_atom_long l) {
    x->cells.limit = l;
}

static void moirel_nnew(t_moirel* x, t_atom_long gate, t_atom_long fmul, t_atom_long amplitude) {
    moirel_cells_nnew(&x->cells, gate, fmul, amplitude);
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
