// The selkin~ object record: the host's signal-object header, then the repeat
// engine's host-free state (selkin_engine.h), started in place by the
// constructor. Shared by the binding and the tests that look inside it.
#pragma once

#include "max_api.h"
#include "selkin_engine.h"

struct t_selkin {
    t_pxobject x_obj;
    selkin_engine x_state;
};
