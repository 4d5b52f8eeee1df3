// A bundle with a thread-local variable, which the loader refuses.
thread_local int calls;

extern "C" __attribute__((visibility("default"))) void ext_main() {
    ++calls;
}
