// The record of the test external "mxprobe~", shared with the tests that
// look inside it.
#pragma once

#include "max_api.h"

struct t_probe {
    t_pxobject x_obj;
    void* msg_out;
    t_atom_long last_long;
    double last_float;
    t_symbol* last_sym;
    long last_inlet;
    long calls;
    long argc;
    t_atom args[4];
    double gain;
    short counts[3];
    double sr;
    long vector_size;
    int chain_width;
    long created_with;
    const void* vectors[3]; // in0, in1, out as the last perform routine saw them
};
