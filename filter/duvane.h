// The duvane~ object record: the host's signal-object header, then the
// filter's host-free state (duvane_filter.h), started in place by the
// constructor. Shared by the binding and the tests that look inside it.
#pragma once

#include "duvane_filter.h"
#include "max_api.h"

struct t_duvane {
    t_pxobject x_obj;
    duvane_filter x_state;
};
