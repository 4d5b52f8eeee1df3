// A module without an entry point.
#include "max_api.h"

extern "C" int mx_not_an_entry(void) {
    return 0;
}
