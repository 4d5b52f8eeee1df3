// moirels through the host prints exactly the lists the kernel's step gives
// after the same messages. Each case runs in a fresh mxhost process, so that
// the module's generator starts from its load state, as the kernel's does
// here with a new moirel_random.
#include "chain_matrix.h"
#include "moirel_step.h"
#include "run_mxhost.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A message box's text into object "a" or "b".
struct Send {
    char object;
    const char* text;
};

struct Case {
    const char* name;
    const char* box_b; // arguments of the second object's box
    std::vector<Send> sends;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Object b's box gets box_b as its arguments. In the two-object case, a's seed and b's nnew both
// draw from one generator, so the kernel side must replay the sends in the same order.
const Case cases[] = {
    {"defaults_three_generations", "", {{'a', "bang"}, {'a', "bang"}, {'a', "bang"}}},
    {"two_objects_draw_from_one_generator",
     "7",
     {{'a', "100"}, {'b', "nnew 1 3 77"}, {'a', "bang"}, {'b', "bang"}}},
    {"parameters_then_seeding",
     "",
     {{'a', "damp 1.5"},
      {'a', "diffuse 4."},
      {'a', "freq 30"},
      {'a', "frate 3"},
      {'a', "limit 11"},
      {'a', "rand 60 90"},
      {'a', "bang"},
      {'b', "nrand 10 50 60"},
      {'b', "set 3 900"},
      {'b', "nnew 0 2 50"},
      {'b', "bang"},
      {'a', "bang"}}},
    {"extreme_arguments",
     "",
     {{'a', "limit 2"},
      {'a', "damp 0."},
      {'a', "frate 0"},
      {'a', "-5"},
      {'a', "bang"},
      {'b', "freq -9223372036854775807"},
      {'b', "nnew 5 9223372036854775807 -40"},
      {'b', "diffuse -0.5"},
      {'b', "bang"},
      {'b', "bang"}}},
};

// Splits on whitespace, so repeated spaces yield no empty words.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}

// What the binding does with a message, on the kernel.
void send_to_kernel(moirel_cells* c, moirel_random* r, const std::string& text,
                    std::vector<std::string>& printed, const std::string& name) {
    const std::vector<std::string> w = words(text);
    // Arguments are parsed by word position; selectors the module refuses never appear in these
    // scripts.
    const auto i = [&](std::size_t k) { return std::stoll(w[k]); };
    const auto f = [&](std::size_t k) { return std::stod(w[k]); };
    const std::string& s = w[0];
    if (s == "bang") {
        struct context {
            const std::string* name;
            std::vector<std::string>* lines;
        } ctx{&name, &printed};
        // Lines take the form the host prints: the object's letter, " 0: ", then the four list
        // values or the single int.
        moirel_output out{[](void* p, std::int64_t kind, std::int64_t row, std::int64_t column,
                             std::int64_t value) {
                              auto* x = static_cast<context*>(p);
                              x->lines->push_back(*x->name + " 0: " + std::to_string(kind) + " " +
                                                  std::to_string(row) + " " +
                                                  std::to_string(column) + " " +
                                                  std::to_string(value));
                          },
                          [](void* p, std::int64_t value) {
                              auto* x = static_cast<context*>(p);
                              x->lines->push_back(*x->name + " 0: " + std::to_string(value));
                          },
                          &ctx};
        moirel_cells_process(c, out);
    } else if (s == "damp") {
        c->damp = f(1);
    } else if (s == "diffuse") {
        c->diffuse = f(1);
    } else if (s == "freq") {
        c->freq = i(1);
    } else if (s == "frate") {
        c->frate = i(1);
    } else if (s == "limit") {
        c->limit = i(1);
    } else if (s == "rand") {
        moirel_cells_rand(c, r, i(1), i(2));
    } else if (s == "nrand") {
        moirel_cells_nrand(c, r, i(1), i(2), i(3));
    } else if (s == "nnew") {
        moirel_cells_nnew(c, r, i(1), i(2), i(3));
    } else if (s == "set") {
        moirel_cells_set(c, i(1), i(2));
    } else {
        // Any word that is not a selector is taken as an integer seed, as with "100" and "-5" in
        // the cases.
        moirel_cells_int(c, r, i(0));
    }
}

using MoirelsMatchesKernel = MxhostParamTest<Case>;

TEST_P(MoirelsMatchesKernel, PrintedListsAreTheKernelsSteps) {
    ASSERT_TRUE(module_built("moirels"));
#if defined(MX_TEST_BUNDLE_DIR)
    // When the bundle directory is known, first confirm that mxhost lists moirels from that
    // bundle, so the comparison runs against the built module.
    const MxhostResult served =
        run("new a moirels\n", "--list-modules " + chain_matrix::mxhost_arguments());
    ASSERT_EQ(served.out, "moirels\t" MX_TEST_BUNDLE_DIR "/moirels.mxo\n") << served.err;
#endif
    const Case& c = GetParam();
    // Both objects are created and their outlet 0 printed before any send, so every step appears
    // in the host's output.
    std::string script =
        std::string("new a moirels\nnew b moirels ") + c.box_b + "\nprint a 0\nprint b 0\n";
    for (const Send& s : c.sends)
        script += std::string("send ") + s.object + " 0 " + s.text + "\n";
    const MxhostResult r = run(script, chain_matrix::mxhost_arguments());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> printed;
    // Lines starting with "console: " are not outlet prints and are dropped before comparing.
    for (const std::string& line : r.out_lines())
        if (line.rfind("console: ", 0) != 0) printed.push_back(line);

    moirel_random generator; // as the module is loaded
    // One generator serves both grids and is used in send order, matching both objects drawing
    // from one module's generator.
    moirel_cells a{}, b{};
    std::vector<std::string> expected;
    for (const Send& s : c.sends)
        send_to_kernel(s.object == 'a' ? &a : &b, &generator, s.text, expected,
                       std::string(1, s.object));
    EXPECT_EQ(printed, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoirelsMatchesKernel, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                             return std::string(param_info.param.name);
                         });

} // namespace
