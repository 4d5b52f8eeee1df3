// Message dispatch through the host: selectors, inlets, argument conversion,
// refusals, outlets and assist.
#include "mx/host.h"
#include "probe.h"
#include "test_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

class Dispatch : public ::testing::Test {
  protected:
    mx::Patch patch{test_search_path()};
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
        patch.send(obj, 0, c.message);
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
        EXPECT_THROW(patch.send(obj, 0, message), mx::HostError);
        EXPECT_EQ(rec()->calls, calls);
        EXPECT_TRUE(last_console_error_contains(why));
    }
}

TEST_F(Dispatch, InletsDeliverAsTheirKindSays) {
    // Signal inlets pass every message to the object and tell which inlet it was.
    patch.send(obj, 1, "5");
    EXPECT_EQ(rec()->last_long, 5);
    EXPECT_EQ(rec()->last_inlet, 1);
    // A float to an object without a float method reaches its int method.
    patch.send(obj, 0, "2.7");
    EXPECT_EQ(rec()->last_long, 2);
    EXPECT_EQ(rec()->last_inlet, 0);
    // Number inlets: intin gives "in3", floatin "ft4", converting the number.
    patch.send(obj, 3, "-2.5");
    EXPECT_EQ(rec()->last_long, -2);
    EXPECT_EQ(rec()->last_inlet, 3);
    patch.send(obj, 4, "7");
    EXPECT_EQ(rec()->last_float, 7.0);
    EXPECT_EQ(rec()->last_inlet, 4);

    EXPECT_THROW(patch.send(obj, 3, "bang"), mx::HostError);
    EXPECT_TRUE(last_console_error_contains("inlet 3 takes only numbers"));
    EXPECT_THROW(patch.send(obj, 2 + 3, "1"), mx::HostError);
    EXPECT_TRUE(last_console_error_contains("no inlet 5"));
}

TEST_F(Dispatch, GimmeReceivesTheAtomsAsTyped) {
    patch.send(obj, 0, "gimme 1 2.5 foo");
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

    patch.send(obj, 0, "bang");
    ASSERT_EQ(seen, std::vector<std::string>{"1"});
    EXPECT_EQ(static_cast<t_probe*>(patch.record_of(other))->last_long, 1);

    patch.send(obj, 0, "gimme 1 0 0 208");
    EXPECT_EQ(seen.back(), "1 0 0 208");
}

TEST_F(Dispatch, ALoopOfMessageCordsIsStopped) {
    patch.connect(obj, 0, obj, 0); // every "echo" it sends comes back and is sent again
    patch.send(obj, 0, "echo 1 2");
    EXPECT_TRUE(last_console_error_contains("a loop of message cords was stopped"));
    EXPECT_EQ(rec()->calls, 257); // the first call and 256 nested deliveries
}

// Two paths from the probe back into itself double the deliveries at every
// level: the first time the loop is too deep, the whole cascade stops, with
// one console error, and the next message is delivered as usual.
TEST_F(Dispatch, ALoopThatFansOutIsStoppedOnce) {
    mx::Object* left = patch.create("mxprobe~");
    mx::Object* right = patch.create("mxprobe~");
    patch.connect(obj, 0, left, 0);
    patch.connect(obj, 0, right, 0);
    patch.connect(left, 0, obj, 0);
    patch.connect(right, 0, obj, 0);
    mx::console_clear();
    patch.send(obj, 0, "echo 1");
    auto lines = mx::console_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].error);
    EXPECT_EQ(lines[0].text, "mxprobe~: stack overflow: a loop of message cords was stopped "
                             "after 256 nested deliveries");
    // The calls still under way when it stopped each end at once.
    auto calls = [&](mx::Object* o) { return static_cast<t_probe*>(patch.record_of(o))->calls; };
    EXPECT_LE(calls(obj) + calls(left) + calls(right), 2 * 257);

    mx::Object* fresh = patch.create("mxprobe~");
    patch.connect(fresh, 0, left, 3);
    mx::console_clear();
    patch.send(fresh, 0, "bang");
    EXPECT_TRUE(mx::console_lines().empty());
    EXPECT_EQ(static_cast<t_probe*>(patch.record_of(left))->last_long, 1);
}

// Twenty levels of two probes, each cord into both of the next level: 2^21
// deliveries from one message, no loop and never deep. The total stops it.
TEST_F(Dispatch, AWideCascadeIsStoppedByItsTotal) {
    std::vector<mx::Object*> level{obj};
    for (int depth = 0; depth < 20; ++depth) {
        std::vector<mx::Object*> next{patch.create("mxprobe~"), patch.create("mxprobe~")};
        for (mx::Object* from : level)
            for (mx::Object* to : next)
                patch.connect(from, 0, to, 0);
        level = next;
    }
    mx::console_clear();
    patch.send(obj, 0, "echo 1");
    auto lines = mx::console_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "mxprobe~: a cascade of message cords was stopped after 1000000 "
                             "deliveries from one message");
}

// A long chain without a loop is stopped by its depth and not called a loop.
TEST_F(Dispatch, ADeepChainIsNotCalledALoop) {
    mx::Object* previous = obj;
    for (int i = 0; i < 300; ++i) {
        mx::Object* next = patch.create("mxprobe~");
        patch.connect(previous, 0, next, 0);
        previous = next;
    }
    mx::console_clear();
    patch.send(obj, 0, "echo 1");
    auto lines = mx::console_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text,
              "mxprobe~: stack overflow: a chain of message cords more than 256 deep was stopped");
}

// However much is posted, the console keeps the latest 10,000 lines, each
// at most 1024 bytes long.
TEST_F(Dispatch, ConsoleHistoryStaysBounded) {
    for (int i = 0; i < 25000; ++i)
        EXPECT_THROW(patch.send(obj, 0, "nosuch" + std::to_string(i)), mx::HostError);
    auto lines = mx::console_lines();
    ASSERT_EQ(lines.size(), 10000u);
    EXPECT_EQ(lines.front().text, "mxprobe~: no method for \"nosuch15000\"");
    EXPECT_EQ(lines.back().text, "mxprobe~: no method for \"nosuch24999\"");
    // A huge line is kept cut short (a sink would see it whole).
    std::string error;
    try {
        patch.send(obj, 0, std::string(100000, 'x'));
    } catch (const mx::HostError& e) {
        error = e.what();
    }
    // The error names the message cut short too.
    EXPECT_EQ(error,
              "mxprobe~ refused \"" + std::string(64, 'x') + "...\" at inlet 0 (see the console)");
    const std::string kept = mx::console_lines().back().text;
    EXPECT_EQ(kept.size(), 1024u + 3u);
    EXPECT_EQ(kept.substr(kept.size() - 6), "xxx...");
}

TEST_F(Dispatch, AssistWritesOnlyWhatTheObjectWrites) {
    auto in0 = patch.assist(obj, ASSIST_INLET, 0);
    EXPECT_TRUE(in0.written);
    EXPECT_EQ(in0.text, "probe in");
    EXPECT_FALSE(patch.assist(obj, ASSIST_INLET, 1).written);
    EXPECT_FALSE(patch.assist(obj, ASSIST_OUTLET, 0).written);
}

TEST(Create, CreationArgumentsConvertAndRefusalsThrow) {
    mx::Patch patch{test_search_path()};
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
