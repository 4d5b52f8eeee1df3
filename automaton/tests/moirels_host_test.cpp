// moirels through the host: loading, dispatch, outlet delivery and assist.
// The printed lists against the kernel, from a freshly loaded generator, are
// in moirels_matches_kernel_test.cpp.
#include "moirel_first_bang.h"
#include "moirel_step.h"
#include "moirels.h"
#include "mx/host.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The 51 messages of a step from a default grid, as the kernel computes them.
std::vector<std::string> first_bang_texts() {
    moirel_cells c{};
    std::vector<std::string> texts;
    // Formats each list as its four numbers separated by spaces and the trailing int as its
    // number, for comparison with the recorded outlet texts.
    moirel_output out{[](void* ctx, std::int64_t kind, std::int64_t row, std::int64_t column,
                         std::int64_t value) {
                          static_cast<std::vector<std::string>*>(ctx)->push_back(
                              std::to_string(kind) + " " + std::to_string(row) + " " +
                              std::to_string(column) + " " + std::to_string(value));
                      },
                      [](void* ctx, std::int64_t value) {
                          static_cast<std::vector<std::string>*>(ctx)->push_back(
                              std::to_string(value));
                      },
                      &texts};
    moirel_cells_process(&c, out);
    return texts;
}

// A patch with one moirels object whose outlet is recorded.
class MoirelsHost : public ::testing::Test {
  protected:
    void SetUp() override { obj = make("moirels"); }
    mx::Object* make(const char* box) {
        mx::Object* o = patch.create(box);
        // The check runs when a message arrives, by which point SetUp has assigned obj, so only
        // the fixture's own object is recorded; objects made later need their own handler.
        patch.on_message(o, 0, [this, o](const mx::Message& m) {
            if (o == obj) received.push_back(m.text());
        });
        return o;
    }
    // Casts the host's record for o to t_moirel so tests can read x_state directly.
    t_moirel* record(mx::Object* o) { return static_cast<t_moirel*>(patch.record_of(o)); }

    mx::Patch patch;
    mx::Object* obj = nullptr;
    std::vector<std::string> received;
};

TEST_F(MoirelsHost, BangDeliversAllMessagesBeforeSendReturns) {
    patch.send(obj, 0, "bang");
    ASSERT_EQ(received.size(), 51u);
    // All 51 messages are recorded before send returns, and they match both a kernel step on a
    // default grid and the stored first-bang lines.
    EXPECT_EQ(received, first_bang_texts());
    EXPECT_EQ(received, moirel_first_bang_lines());
}

TEST(MoirelsHostDelivery, EachCellArrivesBeforeTheNextIsComputed) {
    mx::Patch patch;
    mx::Object* obj = patch.create("moirels");
    const moirel_cells& c = static_cast<t_moirel*>(patch.record_of(obj))->x_state;
    // While cell i's lists are out, cell i + 1 still holds its old frequency
    // (i + 2) * 50; from cell 3 on the new one, 50 * (i + 1), differs.
    std::vector<std::int64_t> next_cell_then;
    patch.on_message(obj, 0, [&](const mx::Message&) {
        // Message m belongs to cell m / 2, and the handler reads the live grid at that moment to
        // capture cell m / 2 + 1's frequency.
        const std::size_t i = next_cell_then.size() / 2;
        next_cell_then.push_back(i + 1 < moirel_cell_count ? c.cell_freq[i + 1] : -1);
    });
    patch.send(obj, 0, "bang");
    ASSERT_EQ(next_cell_then.size(), 51u);
    // Only the first 48 are checked: messages 48 and 49 belong to cell 24, which has no next cell,
    // and 50 is the closing int.
    for (std::size_t m = 0; m < 48; ++m)
        EXPECT_EQ(next_cell_then[m], static_cast<std::int64_t>(m / 2 + 2) * 50) << "message " << m;
}

TEST_F(MoirelsHost, OutputIsAPlainListAndAnInt) {
    std::vector<mx::Message> messages;
    patch.on_message(obj, 0, [&](const mx::Message& m) { messages.push_back(m); });
    patch.send(obj, 0, "bang");
    ASSERT_EQ(messages.size(), 51u);
    // Lists go out with the selector list and four Long atoms; the closing 0 goes out as an int.
    EXPECT_EQ(messages[0].selector, "list");
    ASSERT_EQ(messages[0].atoms.size(), 4u);
    for (const mx::Atom& a : messages[0].atoms)
        EXPECT_EQ(a.type, mx::Atom::Type::Long);
    EXPECT_EQ(messages[50].selector, "int");
    ASSERT_EQ(messages[50].atoms.size(), 1u);
    EXPECT_EQ(messages[50].atoms[0].l, 0);
}

TEST_F(MoirelsHost, CreationArgumentIsIgnored) {
    mx::Object* with_arg = patch.create("moirels 5");
    std::vector<std::string> other;
    patch.on_message(with_arg, 0, [&](const mx::Message& m) { other.push_back(m.text()); });
    // The second object still starts at limit 7, freq 50 and cell 24 at 1250, and its first bang
    // prints exactly what the argument-less object prints.
    const moirel_cells& c = record(with_arg)->x_state;
    EXPECT_EQ(c.limit, 7);
    EXPECT_EQ(c.freq, 50);
    EXPECT_EQ(c.cell_freq[24], 1250);
    patch.send(obj, 0, "bang");
    patch.send(with_arg, 0, "bang");
    EXPECT_EQ(other, received);
}

TEST_F(MoirelsHost, AssistTexts) {
    // Indices 0 and 3 get the same texts.
    for (long index : {0L, 3L}) {
        const auto in = patch.assist(obj, ASSIST_INLET, index);
        EXPECT_TRUE(in.written);
        EXPECT_EQ(in.text, "Messages in");
        const auto out = patch.assist(obj, ASSIST_OUTLET, index);
        EXPECT_TRUE(out.written);
        EXPECT_EQ(out.text, "result out");
    }
}

TEST_F(MoirelsHost, PlainNumberActsAsInt) {
    // A bound of 1 makes every draw 0, whatever the generator's state.
    patch.send(obj, 0, "1");
    const moirel_cells& c = record(obj)->x_state;
    for (int i = 0; i < moirel_cell_count; ++i) {
        // Seeding writes every cell's frequency and amplitude from draws, but it produces no
        // outlet output.
        EXPECT_EQ(c.cell_freq[i], 0) << "cell " << i;
        EXPECT_EQ(c.cell_amp[i], 0) << "cell " << i;
    }
    EXPECT_TRUE(received.empty()) << "seeding sends nothing";
}

TEST_F(MoirelsHost, EveryMessageReachesItsField) {
    const moirel_cells& c = record(obj)->x_state;
    patch.send(obj, 0, "damp 4.5");
    patch.send(obj, 0, "diffuse -2.5");
    patch.send(obj, 0, "freq 70");
    patch.send(obj, 0, "frate -3");
    patch.send(obj, 0, "limit 11");
    patch.send(obj, 0, "set 24 440");
    EXPECT_EQ(c.damp, 4.5);
    EXPECT_EQ(c.diffuse, -2.5);
    EXPECT_EQ(c.freq, 70);
    EXPECT_EQ(c.frate, -3);
    EXPECT_EQ(c.limit, 11);
    EXPECT_EQ(c.cell_freq[24], 440);
    patch.send(obj, 0, "rand 1 1");
    patch.send(obj, 0, "nrand 3 1 1");
    patch.send(obj, 0, "nnew 1 2 3");
    // Counting cells with amplitude 3 and frequency 140 confirms that nnew wrote exactly one cell,
    // with a frequency of 2 times the freq value of 70 set earlier.
    int with_amp_3 = 0;
    for (int i = 0; i < moirel_cell_count; ++i)
        with_amp_3 += c.cell_amp[i] == 3 && c.cell_freq[i] == 140;
    EXPECT_EQ(with_amp_3, 1) << "nnew set one cell to 2 units of 70, amplitude 3";
    EXPECT_TRUE(received.empty());
}

// Integers are 64-bit on every system (a long has 32 bits on Windows): values
// beyond 32 bits reach the fields whole.
TEST_F(MoirelsHost, IntegersBeyond32BitsArriveWhole) {
    const moirel_cells& c = record(obj)->x_state;
    struct Case {
        const char* message;
        const std::int64_t* field;
        std::int64_t expected;
    } cases[] = {
        {"limit 4294967301", &c.limit, 4294967301LL},   // 2^32 + 5
        {"limit 2147483653", &c.limit, 2147483653LL},   // 2^31 + 5
        {"limit 3000000000.5", &c.limit, 3000000000LL}, // a float, toward zero
        {"freq -5000000000", &c.freq, -5000000000LL},
        {"frate 9223372036854775807", &c.frate, 9223372036854775807LL}, // 2^63 - 1
        {"set 24 8589934597", &c.cell_freq[24], 8589934597LL},          // 2^33 + 5
        {"set 4294967296 7", &c.cell_freq[24], 8589934597LL},           // index 2^32: refused
    };
    // Cases run in order on one object, so the refused set leaves cell 24 at the value the
    // previous case wrote.
    for (const Case& k : cases) {
        patch.send(obj, 0, k.message);
        EXPECT_EQ(*k.field, k.expected) << k.message;
    }
    // Nothing landed in cell 0 by an index cut to its low 32 bits.
    EXPECT_EQ(c.cell_freq[0], 50);
}

TEST_F(MoirelsHost, NumbersConvertToTheDeclaredType) {
    // Floats where integers are declared, integers where floats are.
    const moirel_cells& c = record(obj)->x_state;
    patch.send(obj, 0, "set 3.7 440.9");
    // Index 3.7 truncates to cell 3 and 440.9 to 440; set leaves the amplitude at its default of
    // 100.
    EXPECT_EQ(c.cell_freq[3], 440);
    EXPECT_EQ(c.cell_amp[3], 100);
    patch.send(obj, 0, "frate 2.9");
    EXPECT_EQ(c.frate, 2);
    patch.send(obj, 0, "damp 3");
    EXPECT_EQ(c.damp, 3.0);
}

// Random messages with extreme arguments, integers and floats in any slot,
// each followed by a "bang": the output always has its shape and its clamps.
TEST(MoirelsHostFuzz, ExtremeArgumentsKeepOutputInRange) {
    // One object receives 1500 random messages of 0 to 3 atoms each, mixing extreme integers and
    // floats. HostError refusals are allowed, but the bang that follows each one must still yield
    // 50 four-atom lists in cell order within the clamps, then a 0.
    mx::Patch patch;
    mx::Object* obj = patch.create("moirels");
    std::vector<mx::Message> out;
    patch.on_message(obj, 0, [&](const mx::Message& m) { out.push_back(m); });
    const t_atom_long ints[] = {
        std::numeric_limits<t_atom_long>::min(), -1, 0, 1, 2, 7, 24, 100, 128, 2000000,
        std::numeric_limits<t_atom_long>::max()};
    const double floats[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             0.0,
                             -0.0,
                             1e-300,
                             1e300,
                             -2.5,
                             3.0};
    const char* selectors[] = {"int",   "set",   "damp",  "diffuse", "freq", "rand",
                               "nrand", "frate", "limit", "nnew",    "list"};
    std::mt19937_64 rng(77);
    int accepted = 0;
    for (int round = 0; round < 1500; ++round) {
        mx::Message m;
        m.selector = selectors[rng() % std::size(selectors)];
        const std::size_t count = rng() % 4;
        for (std::size_t k = 0; k < count; ++k) {
            if (rng() % 2)
                m.atoms.push_back(mx::Atom::of(ints[rng() % std::size(ints)]));
            else
                m.atoms.push_back(mx::Atom::of(floats[rng() % std::size(floats)]));
        }
        try {
            patch.send(obj, 0, m);
            ++accepted;
        } catch (const mx::HostError&) { // refusals (bad argument counts) are fine
        }
        out.clear();
        patch.send(obj, 0, "bang");
        ASSERT_EQ(out.size(), 51u) << "after " << m.text();
        // List n belongs to cell n / 2: even n carry kind 1 and odd n kind 2, with row and column
        // taken from the cell index.
        for (std::size_t n = 0; n < 50; ++n) {
            ASSERT_EQ(out[n].atoms.size(), 4u);
            const t_atom_long kind = out[n].atoms[0].l;
            const t_atom_long value = out[n].atoms[3].l;
            ASSERT_EQ(kind, n % 2 == 0 ? 1 : 2);
            ASSERT_EQ(out[n].atoms[1].l, static_cast<t_atom_long>(n / 2 / 5));
            ASSERT_EQ(out[n].atoms[2].l, static_cast<t_atom_long>(n / 2 % 5));
            if (kind == 1) {
                ASSERT_GE(value, 10) << "after " << m.text();
                ASSERT_LE(value, 20000) << "after " << m.text();
            } else {
                ASSERT_GE(value, 0) << "after " << m.text();
                ASSERT_LE(value, 127) << "after " << m.text();
            }
        }
        ASSERT_EQ(out[50].text(), "0");
    }
    // Without this, a run where every message was refused would pass while exercising no method.
    EXPECT_GT(accepted, 300) << "most rounds should reach a method";
}

} // namespace
