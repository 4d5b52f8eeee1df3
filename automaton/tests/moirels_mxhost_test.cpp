// moirels through the real mxhost runner: a new process, so the module's
// generator starts at its load state, and the printed lines must equal what
// the kernel computes from that state.
#include "moirel_step.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes the script to a temporary file, runs MXHOST_BIN on it through popen and returns its
// output split at each newline; any text after the last newline is not returned, and the file is
// removed afterwards.
std::vector<std::string> run_mxhost(const std::string& script) {
    // The seed and the test name go into the file name, so different tests, or runs with different
    // seeds, do not write to the same file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("moirels_mxhost_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".mxs");
    std::ofstream(path) << script;
    // MXHOST_PATH is removed from the runner's environment, and 2>&1 sends stderr into the same
    // lines as stdout.
    const std::string command =
        std::string("env -u MXHOST_PATH ") + MXHOST_BIN + " " + path.string() + " 2>&1";
    std::vector<std::string> lines;
    // If popen fails, the result is empty, and the size assertion in the test then fails.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::string line;
        for (int ch; (ch = std::fgetc(pipe)) != EOF;) {
            if (ch == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(ch);
            }
        }
        // A nonzero exit status fails the test, but the lines read so far are still returned.
        EXPECT_EQ(pclose(pipe), 0);
    }
    std::filesystem::remove(path);
    return lines;
}

// The lines "NAME 0: ..." that a step of `c` prints.
void print_step(moirel_cells* c, const std::string& name, std::vector<std::string>& lines) {
    // Both callbacks receive this context through a void pointer; the lambdas capture nothing, so
    // they convert to plain function pointers.
    struct context {
        const std::string* name;
        std::vector<std::string>* lines;
    } ctx{&name, &lines};
    moirel_output out{
        [](void* p, std::int64_t kind, std::int64_t row, std::int64_t column, std::int64_t value) {
            auto* x = static_cast<context*>(p);
            x->lines->push_back(*x->name + " 0: " + std::to_string(kind) + " " +
                                std::to_string(row) + " " + std::to_string(column) + " " +
                                std::to_string(value));
        },
        [](void* p, std::int64_t value) {
            auto* x = static_cast<context*>(p);
            x->lines->push_back(*x->name + " 0: " + std::to_string(value));
        },
        &ctx};
    moirel_cells_step(c, out);
}

TEST(MoirelsMxhost, TwoObjectsDrawFromOneFreshGenerator) {
    const std::vector<std::string> got = run_mxhost("new a moirels\n"
                                                    "new b moirels 7\n"
                                                    "print a 0\n"
                                                    "print b 0\n"
                                                    "send a 0 100\n"
                                                    "send b 0 nnew 1 3 77\n"
                                                    "send a 0 bang\n"
                                                    "send b 0 bang\n");
    // The same messages on the kernel, from the generator as loaded.
    moirel_rand_reset();
    moirel_cells a{}, b{};
    moirel_cells_init(&a);
    moirel_cells_init(&b);
    // These calls match the script: "send a 0 100" and "send b 0 nnew 1 3 77", made in the same
    // order so the shared generator is drawn in the same sequence.
    moirel_cells_int(&a, 100);
    moirel_cells_nnew(&b, 1, 3, 77); // the 51st draw: a drew the first 50
    std::vector<std::string> expected{"console: moirels by tobrin"};
    print_step(&a, "a", expected);
    print_step(&b, "b", expected);
    // 103 is 1 console line plus 51 lines from each of the two steps: 1 + 2 × 51.
    ASSERT_EQ(got.size(), 103u);
    EXPECT_EQ(got, expected);
    // rfind with position 0 tests for a prefix: a's first output must have kind 1 at row 0, column
    // 0.
    EXPECT_EQ(got[1].rfind("a 0: 1 0 0 ", 0), 0u);
    EXPECT_NE(got[2], "a 0: 2 0 0 100") << "seeded, not the default grid";
}

} // namespace
