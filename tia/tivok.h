// The tivok~ object record: the host's signal-object header, then the
// object's host-free state (tivok_state.h), started in place by the
// constructor. Shared by the binding and the tests that look inside it.
#pragma once

#include "max_api.h"
#include "tivok_state.h"

struct t_tivok {
    t_pxobject x_obj;
    tivok_state x_state;
};
