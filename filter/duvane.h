// The duvane~ object record: the host's signal-object header followed by the
// filter's fields. Shared by the binding and the tests that look inside it.
#pragma once

#include "duvane_kernel.h"
#include "max_api.h"

struct t_duvane {
    t_pxobject x_obj;
    duvane_state x_filter;
};
