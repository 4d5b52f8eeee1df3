// Helpers shared by the kernel tests: an independent model of the module's
// generator and a recorder for the output of a step.
#pragma once

#include "moirel_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The generator written out again from its definition, so tests can predict
// draws without touching the module's state.
struct reference_generator {
    std::uint32_t next = 1; // only the low 32 bits matter
    std::int64_t draw() {
        next = next * 1103515245u + 12345u;
        return (next >> 16) & 0x7FFF;
    }
};

struct step_message {
    bool is_list = true;
    std::int64_t kind = 0, row = 0, column = 0, value = 0;
    bool operator==(const step_message&) const = default;
    friend void PrintTo(const step_message& m, std::ostream* os) {
        if (m.is_list)
            *os << m.kind << " " << m.row << " " << m.column << " " << m.value;
        else
            *os << m.value;
    }
};

struct step_recorder {
    std::vector<step_message> messages;

    moirel_output output() {
        return moirel_output{
            [](void* ctx, std::int64_t kind, std::int64_t row, std::int64_t column,
               std::int64_t value) {
                static_cast<step_recorder*>(ctx)->messages.push_back(
                    {true, kind, row, column, value});
            },
            [](void* ctx, std::int64_t value) {
                static_cast<step_recorder*>(ctx)->messages.push_back({false, 0, 0, 0, value});
            },
            this};
    }
};

// Names parameterised cases after their `name` field.
struct case_name {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& p) const {
        return p.param.name;
    }
};
