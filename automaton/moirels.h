// The moirels object record: the host's plain object header, the outlet and
// the cell grid. Shared by the binding and the tests that look inside it.
#pragma once

#include "max_api.h"
#include "moirel_cells.h"

struct t_moirel {
    t_object ob;
    void* out; // the only outlet: 50 lists and a closing 0 per step
    moirel_cells cells;
};
