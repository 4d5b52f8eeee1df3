// Time of one step for ordinary and for the most expensive parameters.
#include "moirel_step.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace {

// No-op sinks for both output callbacks, so nothing is printed or stored during the timed step.
void ignore_list(void*, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {}
void ignore_int(void*, std::int64_t) {}

// Reports the mean time per call over `steps` calls on one record whose limit is set once.
void measure(const char* name, std::int64_t limit, std::int64_t base, int steps) {
    moirel_cells c{};
    moirel_cells_init(&c);
    c.limit = limit;
    const moirel_output out{&ignore_list, &ignore_int, nullptr};
    double total = 0.0;
    // With a nonzero base the cells are refilled before each call, so every timed step starts from
    // the same values; with base 0 each step continues from the previous result.
    for (int s = 0; s < steps; ++s) {
        if (base != 0) // huge rising cells, each 10^7 above its left neighbour
            for (int i = 0; i < moirel_cell_count; ++i)
                c.cell_freq[i] = base + i * 10000000;
        // Only the step call lies between the two clock reads; the refill is not timed.
        const auto t0 = std::chrono::steady_clock::now();
        moirel_cells_step(&c, out);
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                     .count();
    }
    std::printf("%-44s %12.1f us/step\n", name, total / steps);
}

} // namespace

int main() {
    measure("defaults (limit 7)", 7, 0, 20000);
    measure("limit 4097 (longest walk)", 4097, 0, 200);
    measure("limit 2000001, huge odd cells (walk)", 2000001, 0x5555555555555555, 3);
    measure("limit 2000002, huge odd cells (wrapped)", 2000002, 0x5555555555555555, 3);
    measure("limit 2^63-1, huge odd cells (wrapped)", INT64_MAX, 0x5555555555555555, 3);
    measure("limit 2^63-1, ordinary cells", INT64_MAX, 0, 2000);
    return 0;
}
