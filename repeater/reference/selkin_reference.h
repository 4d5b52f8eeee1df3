// selkin~ written the plain way: a per-sample state machine on plain fields,
// without runs, atomics or in-place care. It is what the repeat engine
// (selkin_engine.h) means; the engine is the same thing made fast, and the
// tests check it against this bit for bit. Linked only by tests.
#pragma once

#include <cstdint>
#include <vector>

template <class T> struct selkin_reference {
    std::int64_t repeat_count = 0, frames_left = 0, pass_through = 0, waiting = 0;
    double prev_in = 0.0, counter = 0.0;

    // The end marker: the number nearest to -0.1 in the sample width.
    static constexpr T end_marker = static_cast<T>(-0.1);

    void stop() { frames_left = 0, pass_through = 0, waiting = 0; }
    // "int" (and "float", once truncated).
    void arm(std::int64_t n) {
        if (n <= 0) return stop();
        repeat_count = n, frames_left = n, pass_through = 0, waiting = 1;
    }
    void bang() {
        if (repeat_count <= 0) return stop();
        frames_left = repeat_count, pass_through = 0, waiting = 1;
    }
    void powerlock() { pass_through = 1; }
    // What a 32-bit chain build does.
    void chain_reset() { prev_in = 0.0, counter = 0.0; }

    std::vector<T> block(const std::vector<T>& in) {
        std::vector<T> out(in.size());
        if (in.empty()) return out;
        if (pass_through) return in;
        T p = static_cast<T>(prev_in);
        double c = counter;
        bool counting = !waiting && frames_left > 0;
        bool done = !waiting && !counting;
        for (std::size_t k = 0; k < in.size(); ++k) {
            const T v = in[k];
            if (done) {
                out[k] = -1;
                continue;
            }
            if (waiting) {
                // The first sample below the one before it starts a frame.
                if (p > v) {
                    waiting = 0, c = 0, out[k] = static_cast<T>(c), c += 1, counting = true;
                } else {
                    out[k] = -1;
                }
                p = v;
                continue;
            }
            if (p > v && --frames_left == 0) {
                out[k] = end_marker, p = v, done = true;
                continue;
            }
            out[k] = static_cast<T>(c), c += 1, p = v;
        }
        prev_in = static_cast<double>(p);
        counter = c;
        return out;
    }
};
