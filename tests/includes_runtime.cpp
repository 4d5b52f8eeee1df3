// Compiled with an external's include path only, this must not build: the
// host's runtime headers are private to the host libraries.
#include "max_api.h"
#include "runtime.h"
