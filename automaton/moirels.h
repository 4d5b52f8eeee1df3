// The moirels object record: the host's object header, the outlet, then the
// automaton's host-free state (moirel_cells.h), started in place by the
// constructor. Shared by the binding and the tests that look inside it.
#pragma once

#include "max_api.h"
#include "moirel_cells.h"

struct t_moirel {
    t_object x_obj;
    void* x_out; // the only outlet: 50 lists and a closing 0 per step
    moirel_cells x_state;
};
