// The audio library's operations: signal classes, signal inlets and the
// 32-bit chain's dsp_add.
#include "operation_boundary.h"
#include "runtime.h"

#include <cstdarg>

extern "C" {

void class_dspinit(t_class* c) {
    if (c) c->is_signal = true;
}

void z_dsp_setup(t_pxobject* x, long nsignals) {
    mx::model::no_exception_out("z_dsp_setup", [&] { mx::rt::object_dsp_setup(x, nsignals); });
}

void z_dsp_free(void*) {
    // The host releases the record itself after the free routine returns; a
    // signal object holds nothing else of the host's.
}

float sys_getsr(void) {
    return static_cast<float>(mx::rt::host_sample_rate());
}

void dsp_add(t_perfroutine f, int n, ...) {
    va_list words;
    va_start(words, n);
    mx::rt::dsp_add_v(f, n, words);
    va_end(words);
}

} // extern "C"
