// A bundle that imports two functions no host provides: the loader must
// refuse it, naming both, before any of its code runs. Its initialiser would
// register the class "mxunknown_ran" if it ever ran.
#include "fixture_host.h"

extern "C" {
void mx_no_such_operation();
int mx_nor_this_one(int);
}

namespace {
struct RegistersWhenRun {
    RegistersWhenRun() {
        class_register(gensym("box"), class_new("mxunknown_ran", nullptr, nullptr, 16, nullptr, 0));
    }
} registers_when_run;
} // namespace

extern "C" __attribute__((visibility("default"))) void ext_main() {
    mx_no_such_operation();
    mx_nor_this_one(1);
}
