// The audio library's operations: signal classes, signal inlets and the
// 32-bit chain's dsp_add.
#include "host_operations.h"
#include "runtime.h"

extern "C" {

void class_dspinit(t_class* c) {
    if (c) c->is_signal = true;
}

void z_dsp_setup(t_pxobject* x, long nsignals) {
    mx::rt::object_dsp_setup(x, nsignals);
}

void z_dsp_free(void*) {
    // The host releases the record itself after the free routine returns; a
    // signal object holds nothing else of the host's.
}

float sys_getsr(void) {
    return static_cast<float>(mx::rt::host_sample_rate());
}

void dsp_addv(t_perfroutine f, int n, void** words) {
    mx::rt::chain_add32(f, n, words);
}

} // extern "C"

// The audio library hands its operations to the object library as it loads.
namespace {
[[maybe_unused]] const bool g_operations_registered = [] {
    mx::rt::register_audio_operations(mx::rt::audio_operations());
    return true;
}();
} // namespace
