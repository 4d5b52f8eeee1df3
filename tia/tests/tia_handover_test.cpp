// Register writes handed from a message thread to the generator's thread:
// the fold of any run of writes equals applying them one by one, and with a
// real second thread every write lands, whole and in order, between calls.
#include "tia_handover.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

struct Write {
    std::uint16_t reg;
    std::uint8_t value;
};

// Mostly sound registers, some other numbers; tone controls favour the
// values whose dividers differ (0, tripled and plain).
Write random_write(std::mt19937& rng) {
    Write w;
    w.reg = rng() % 20 == 0 ? static_cast<std::uint16_t>(rng() % 64)
                            : static_cast<std::uint16_t>(TIA_AUDC0 + rng() % 6);
    w.value = rng() % 3 == 0 ? static_cast<std::uint8_t>(rng() % 3 * 6)
                             : static_cast<std::uint8_t>(rng());
    return w;
}

bool same_state(const Tia_sound_state& a, const Tia_sound_state& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

Tia_sound_state fresh() {
    Tia_sound_state st{};
    std::srand(5);
    Tia_sound_reset(&st, 256);
    return st;
}

void start(Tia_handover* h, const Tia_sound_state& st) {
    new (&h->middle) std::atomic<std::uint8_t>(0);
    Tia_handover_init(h, &st);
}

// One thread, random interleaving of writes and generator calls: the state
// and output through the hand-over equal those of writes applied at once.
TEST(TiaHandover, FoldEqualsWritesInOrder) {
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 300; ++trial) {
        Tia_sound_state direct = fresh();
        Tia_sound_state handed = direct;
        Tia_handover h;
        start(&h, handed);
        for (int round = 0; round < 40; ++round) {
            // Long runs of writes too, so folds cover starts, stops and restarts.
            const int writes = static_cast<int>(rng() % (round % 5 == 0 ? 60 : 5));
            for (int i = 0; i < writes; ++i) {
                const Write w = random_write(rng);
                Update_tia_sound(&direct, w.reg, w.value);
                Tia_handover_write(&h, w.reg, w.value);
            }
            Tia_handover_apply(&h, &handed);
            ASSERT_TRUE(same_state(direct, handed)) << "trial " << trial << " round " << round;
            const auto n = static_cast<std::uint16_t>(rng() % 50);
            direct.divisor = handed.divisor = static_cast<std::uint16_t>(rng() % 1024);
            std::vector<double> a(n), b(n);
            Tia_process(&direct, a.data(), n);
            Tia_process(&handed, b.data(), n);
            ASSERT_EQ(a, b);
        }
    }
}

// Every generator-owned starting point: counters 0..96 and levels, against
// short runs of writes that stop, start and retune the channel.
TEST(TiaHandover, FoldIsExactFromAnyCounterAndLevel) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 20000; ++trial) {
        Tia_sound_state direct = fresh();
        for (int i = 0; i < 3; ++i) {
            const Write w = random_write(rng);
            Update_tia_sound(&direct, w.reg, w.value);
        }
        for (int c = 0; c < 2; ++c) {
            // Any counter, even ones the generator would not leave.
            direct.div_count[c] = static_cast<std::uint8_t>(rng() % 97);
            direct.out_level[c] = static_cast<std::uint8_t>(rng() % 2 ? direct.vol_ctl[c] : 0);
        }
        Tia_sound_state handed = direct;
        Tia_handover h;
        start(&h, handed);
        const int writes = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < writes; ++i) {
            const Write w = random_write(rng);
            Update_tia_sound(&direct, w.reg, w.value);
            Tia_handover_write(&h, w.reg, w.value);
        }
        Tia_handover_apply(&h, &handed);
        ASSERT_TRUE(same_state(direct, handed)) << trial;
    }
}

TEST(TiaHandover, ThousandsOfWritesWhileAudioIsOffAllApplyAtOnce) {
    std::mt19937 rng(3);
    Tia_sound_state direct = fresh();
    Tia_sound_state handed = direct;
    Tia_handover h;
    start(&h, handed);
    for (int i = 0; i < 50000; ++i) {
        const Write w = random_write(rng);
        Update_tia_sound(&direct, w.reg, w.value);
        Tia_handover_write(&h, w.reg, w.value);
    }
    EXPECT_TRUE(Tia_handover_apply(&h, &handed));
    EXPECT_TRUE(same_state(direct, handed));
    EXPECT_FALSE(Tia_handover_apply(&h, &handed)); // nothing left over
    EXPECT_TRUE(same_state(direct, handed));
}

TEST(TiaHandover, NothingPendingChangesNothing) {
    Tia_sound_state st = fresh();
    Update_tia_sound(&st, TIA_AUDC0, 4);
    st.div_count[0] = 1;
    st.out_level[0] = 0;
    Tia_handover h;
    start(&h, st);
    const Tia_sound_state before = st;
    EXPECT_FALSE(Tia_handover_apply(&h, &st));
    Tia_handover_write(&h, 27, 9); // not a sound register
    EXPECT_FALSE(Tia_handover_apply(&h, &st));
    EXPECT_TRUE(same_state(before, st));
}

// The registers of both channels, as a message sequence leaves them.
using Registers = std::array<std::uint8_t, 8>;
Registers registers_of(const Tia_sound_state& st) {
    return {st.tone_ctl[0], st.freq_ctl[0], st.vol_ctl[0], st.div_reload[0],
            st.tone_ctl[1], st.freq_ctl[1], st.vol_ctl[1], st.div_reload[1]};
}

// A message thread sends many writes while an audio thread runs vectors.
// After every vector the registers must be those after some prefix of the
// messages (whole writes only), the prefixes never going back; at the end
// they are those of all messages in order.
TEST(TiaHandover, SecondThreadWritesLandWholeAndInOrder) {
    constexpr int count = 40000;
    std::mt19937 rng(77);
    std::vector<Write> writes;
    for (int i = 0; i < count; ++i)
        writes.push_back(random_write(rng));

    Tia_sound_state reference = fresh();
    std::vector<Registers> prefix{registers_of(reference)};
    for (const Write& w : writes) {
        Update_tia_sound(&reference, w.reg, w.value);
        prefix.push_back(registers_of(reference));
    }

    Tia_sound_state audio = fresh();
    Tia_handover h;
    start(&h, audio);
    std::atomic<bool> done{false};

    std::thread messages([&] {
        for (int i = 0; i < count; ++i) {
            Tia_handover_write(&h, writes[static_cast<std::size_t>(i)].reg,
                               writes[static_cast<std::size_t>(i)].value);
            if (i % 512 == 0) std::this_thread::yield();
        }
        done.store(true, std::memory_order_release);
    });

    std::size_t at = 0;
    bool ordered = true;
    long vectors = 0;
    double out[64];
    auto check = [&] {
        const Registers now = registers_of(audio);
        while (at < prefix.size() && prefix[at] != now)
            ++at;
        if (at == prefix.size()) ordered = false;
    };
    for (;;) {
        const bool last = done.load(std::memory_order_acquire);
        Tia_handover_apply(&h, &audio);
        check();
        if (!ordered || last) break;
        Tia_process(&audio, out, 64);
        ++vectors;
    }
    messages.join();
    Tia_handover_apply(&h, &audio); // nothing may remain once the sender is done
    ASSERT_TRUE(ordered) << "registers matched no later prefix after vector " << vectors;
    EXPECT_EQ(registers_of(audio), prefix.back());
    for (int c = 0; c < 2; ++c) {
        // Derived values consistent with the final registers.
        EXPECT_EQ(audio.div_count[c] == 0, audio.div_reload[c] == 0);
        if (audio.tone_ctl[c] == 0) {
            EXPECT_EQ(audio.out_level[c], audio.vol_ctl[c]);
        }
        EXPECT_LE(audio.div_count[c], audio.div_reload[c] == 0 ? 0 : 96);
    }
}

} // namespace
