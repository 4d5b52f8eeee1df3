// The worked example (duvane_worked_example.h) is quoted in two files that
// cannot include it: the reference page's table and the cross-system runner
// test, which holds its 32-bit rounding. Both must say what the header says.
#include "duvane_worked_example.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<double> numbers_in(std::string text) {
    // The reference page writes minus as U+2212.
    for (std::size_t at; (at = text.find("\xE2\x88\x92")) != std::string::npos;)
        text.replace(at, 3, "-");
    std::vector<double> numbers;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (!word.empty() && word.back() == ',') word.pop_back();
        numbers.push_back(std::strtod(word.c_str(), nullptr));
    }
    return numbers;
}

TEST(DuvaneWorkedExample, ReferencePageTableAgrees) {
    const std::string page = read_file(MX_SOURCE_DIR "/docs/reference/duvane.md");
    const char* names[] = {"low-pass", "high-pass", "band-pass", "notch"};
    for (const duvane_worked_row& row : duvane_worked_example) {
        const std::regex line("\\| " + std::to_string(row.mode) + " " + names[row.mode] +
                              " \\| ([^|]*) \\|");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(page, m, line)) << "no table row for mode " << row.mode;
        const std::vector<double> got = numbers_in(m[1].str());
        ASSERT_EQ(got.size(), 4u) << m[1].str();
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(got[k], row.out[k]) << "mode " << row.mode << " sample " << k;
    }
}

// The runner prints samples with "%.17g"; a 32-bit chain's samples are floats.
TEST(DuvaneWorkedExample, CrossRunnerTestHoldsItsFloatRounding) {
    const std::string script = read_file(MX_SOURCE_DIR "/tests/cross/mxhost_duvane.sh");
    std::smatch block;
    ASSERT_TRUE(std::regex_search(script, block, std::regex("worked32=\\(([^)]*)\\)")));
    const std::regex quoted("\"([^\"]*)\"");
    const std::string rows = block[1].str();
    std::vector<std::string> got(std::sregex_token_iterator(rows.begin(), rows.end(), quoted, 1),
                                 std::sregex_token_iterator());
    ASSERT_EQ(got.size(), 4u);
    for (const duvane_worked_row& row : duvane_worked_example) {
        std::string want;
        for (int k = 0; k < 4; ++k) {
            char text[40];
            std::snprintf(text, sizeof text, "%.17g",
                          static_cast<double>(static_cast<float>(row.out[k])));
            want += (k ? " " : "") + std::string(text);
        }
        EXPECT_EQ(got[static_cast<std::size_t>(row.mode)], want) << "mode " << row.mode;
    }
}

} // namespace
