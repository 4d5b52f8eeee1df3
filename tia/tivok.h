// The tivok~ object record: the host's signal-object header, then the
// object's host-free state (tivok_chip.h), started in place by the
// constructor. Shared by the binding and the tests that look inside it.
#pragma once

#include "max_api.h"
#include "tivok_chip.h"

struct t_tivok {
    t_pxobject x_obj;
    tivok_chip x_state;
};
