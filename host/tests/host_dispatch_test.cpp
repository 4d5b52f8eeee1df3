// Message dispatch through the host: selectors, inlets, argument conversion,
// refusals, outlets and assist.
#include "mx/host.h"
#include "probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

class Dispatch : public ::testing::Test {
  protected:
    mx::Patch patch;
    mx::Object* obj = patch.create("mxprobe~");
    t_probe* rec() { return static_cast<t_probe*>(patch.record_of(obj)); }

    bool last_console_error_contains(const std::string& text) {
        auto lines = mx::console_lines();
        return !lines.empty() && lines.back().error &&
               lines.back().text.find(text) != std::string::npos;
    }
};

struct TypedCase {
    const char* message;
    t_atom_long l;
    double f;
    const char* s;
};

TEST_F(Dispatch, ArgumentsConvertAsTheHostConverts) {
    constexpr auto max = std::numeric_limits<t_atom_long>::max();
    constexpr auto min = std::numeric_limits<t_atom_long>::min();
    const TypedCase cases[] = {
        {"set 3 2.5 foo", 3, 2.5, "foo"},
        {"set 3.9 2 bar", 3, 2.0, "bar"}, // float to int truncates, int to float widens
        {"set -3.9 -1 x", -3, -1.0, "x"},
        {"set", 0, 0.0, ""},              // missing arguments arrive as 0 / empty symbol
        {"set 1e300 0 a", max, 0.0, "a"}, // out of range saturates
        {"set -1e300 0 a", min, 0.0, "a"},
        {"set 7 1 a extra 9", 7, 1.0, "a"}, // extra arguments are ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_TRUE(patch.send(obj, 0, c.message));
        EXPECT_EQ(rec()->last_long, c.l);
        EXPECT_EQ(rec()->last_float, c.f);
        EXPECT_STREQ(rec()->last_sym->s_name, c.s);
    }
}

TEST_F(Dispatch, RefusedMessagesChangeNothingAndSayWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"set foo 1 a", "argument 1 must be a number"},
        {"set 1 2 3", "argument 3 must be a symbol"},
        {"nosuch 1", "no method for \"nosuch\""},
        {"dsp", "no method for \"dsp\""}, // host-only methods are out of reach
        {"assist 1 0", "no method for \"assist\""},
    };
    for (const auto& [message, why] : cases) {
        SCOPED_TRACE(message);
        long calls = rec()->calls;
        EXPECT_FALSE(patch.send(obj, 0, message));
        EXPECT_EQ(rec()->calls, calls);
        EXPECT_TRUE(last_console_error_contains(why));
    }
}

TEST_F(Dispatch, InletsDeliverAsTheirKindSays) {
    // Signal inlets pass every message to the object and tell which inlet it was.
    ASSERT_TRUE(patch.send(obj, 1, "5"));
    EXPECT_EQ(rec()->last_long, 5);
    EXPECT_EQ(rec()->last_inlet, 1);
    // A float to an object without a float method reaches its int method.
    ASSERT_TRUE(patch.send(obj, 0, "2.7"));
    EXPECT_EQ(rec()->last_long, 2);
    EXPECT_EQ(rec()->last_inlet, 0);
    // Number inlets: intin gives "in3", floatin "ft4", converting the number.
    ASSERT_TRUE(patch.send(obj, 3, "-2.5"));
    EXPECT_EQ(rec()->last_long, -2);
    EXPECT_EQ(rec()->last_inlet, 3);
    ASSERT_TRUE(patch.send(obj, 4, "7"));
    EXPECT_EQ(rec()->last_float, 7.0);
    EXPECT_EQ(rec()->last_inlet, 4);

    EXPECT_FALSE(patch.send(obj, 3, "bang"));
    EXPECT_TRUE(last_console_error_contains("inlet 3 takes only numbers"));
    EXPECT_FALSE(patch.send(obj, 2 + 3, "1"));
    EXPECT_TRUE(last_console_error_contains("no inlet 5"));
}

TEST_F(Dispatch, GimmeReceivesTheAtomsAsTyped) {
    ASSERT_TRUE(patch.send(obj, 0, "gimme 1 2.5 foo"));
    ASSERT_EQ(rec()->argc, 3);
    EXPECT_EQ(rec()->args[0].a_type, A_LONG);
    EXPECT_EQ(rec()->args[0].a_w.w_long, 1);
    EXPECT_EQ(rec()->args[1].a_type, A_FLOAT);
    EXPECT_EQ(rec()->args[1].a_w.w_float, 2.5);
    EXPECT_EQ(rec()->args[2].a_type, A_SYM);
    EXPECT_STREQ(rec()->args[2].a_w.w_sym->s_name, "foo");
}

TEST_F(Dispatch, OutletsDeliverBeforeTheCallReturns) {
    mx::Object* other = patch.create("mxprobe~");
    patch.connect(obj, 0, other, 0);
    std::vector<std::string> seen;
    patch.on_message(obj, 0, [&](const mx::Message& m) { seen.push_back(m.text()); });

    ASSERT_TRUE(patch.send(obj, 0, "bang"));
    ASSERT_EQ(seen, std::vector<std::string>{"1"});
    EXPECT_EQ(static_cast<t_probe*>(patch.record_of(other))->last_long, 1);

    ASSERT_TRUE(patch.send(obj, 0, "gimme 1 0 0 208"));
    EXPECT_EQ(seen.back(), "1 0 0 208");
}

TEST_F(Dispatch, ALoopOfMessageCordsIsStopped) {
    patch.connect(obj, 0, obj, 0); // every "echo" it sends comes back and is sent again
    patch.send(obj, 0, "echo 1 2");
    EXPECT_TRUE(last_console_error_contains("a loop of message cords was stopped"));
    EXPECT_EQ(rec()->calls, 257); // the first call and 256 nested deliveries
}

TEST_F(Dispatch, AssistWritesOnlyWhatTheObjectWrites) {
    auto in0 = patch.assist(obj, ASSIST_INLET, 0);
    EXPECT_TRUE(in0.written);
    EXPECT_EQ(in0.text, "probe in");
    EXPECT_FALSE(patch.assist(obj, ASSIST_INLET, 1).written);
    EXPECT_FALSE(patch.assist(obj, ASSIST_OUTLET, 0).written);
}

TEST(Create, CreationArgumentsConvertAndRefusalsThrow) {
    mx::Patch patch;
    auto* made = patch.create("mxprobe~ 2.9");
    EXPECT_EQ(static_cast<t_probe*>(patch.record_of(made))->created_with, 2);
    // A constructor that returns none makes no object.
    EXPECT_THROW(patch.create("mxprobe~ -1"), mx::HostError);
    // An argument that cannot convert is refused before the constructor runs.
    EXPECT_THROW(patch.create("mxprobe~ foo"), mx::HostError);
    auto lines = mx::console_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().error);
    EXPECT_NE(lines.back().text.find("argument 1 must be a number"), std::string::npos);
}

} // namespace
