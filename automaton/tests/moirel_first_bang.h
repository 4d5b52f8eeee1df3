// What a new moirels object prints on its first "bang": one list per cell and
// quantity ("kind row column value": kind 1 frequency, 2 amplitude), then 0.
// Cell 0 moves to 208 Hz, cells 1 and 2 to 100 Hz, every later cell i to the
// frequency its left neighbour had, 50 * i; every amplitude stays 100. The
// kernel test, the host test and the runner's test all compare with this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::int64_t moirel_first_bang_freq[25] = {
    208, 100, 100, 150, 200, 250, 300, 350,  400,  450,  500,  550, 600,
    650, 700, 750, 800, 850, 900, 950, 1000, 1050, 1100, 1150, 1200};
inline constexpr std::int64_t moirel_first_bang_amp = 100;

// The 51 messages as the host prints them.
inline std::vector<std::string> moirel_first_bang_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 25; ++i) {
        const std::string cell = std::to_string(i / 5) + " " + std::to_string(i % 5) + " ";
        lines.push_back("1 " + cell + std::to_string(moirel_first_bang_freq[i]));
        lines.push_back("2 " + cell + std::to_string(moirel_first_bang_amp));
    }
    lines.push_back("0");
    return lines;
}
