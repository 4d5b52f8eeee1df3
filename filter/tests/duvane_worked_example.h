// The filter's worked example: duvane~ 1000 0.5 at 44100 Hz, an impulse in
// (1, then zeros), the first four output samples of each response, exact in
// 64 bits. The 32-bit chain gives these values rounded to float.
#pragma once

#include <cstdint>

struct duvane_worked_row {
    std::int32_t mode;
    double out[4];
};

inline constexpr double duvane_worked_cutoff = 1000.0;
inline constexpr double duvane_worked_q = 0.5;
inline constexpr double duvane_worked_rate = 44100.0;

inline constexpr duvane_worked_row duvane_worked_example[4] = {
    {0, {0.002346553600017526, 0.01261049820566117, 0.026285959357116584, 0.04084679171081388}},
    {1, {0.44409463105312946, 0.19701798838038168, 0.05907821685966992, -0.018924206854365654}},
    {2, {0.0645762991997495, 0.09356605773979959, 0.10265098685013495, 0.10044150170491009}},
    {3, {0.44644118465314697, 0.20962848658604286, 0.0853641762167865, 0.021922584856448227}},
};
