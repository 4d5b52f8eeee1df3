// The register write: masking, reload values and the counter rule.
#include "tia_sound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

Tia_sound_state fresh() {
    Tia_sound_state st{};
    Tia_sound_reset(&st, 256);
    return st;
}

// At tone control 0 the channel is stopped, so the volume, 15 stored times 8 as 120, goes into the
// output level at once.
TEST(TiaRegister, VolumeAtToneZeroSetsLevelAtOnce) {
    Tia_sound_state st = fresh();
    Update_tia_sound(&st, TIA_AUDV0, 15);
    EXPECT_EQ(st.vol_ctl[0], 120);
    EXPECT_EQ(st.out_level[0], 120);
    EXPECT_EQ(st.div_reload[0], 0);
    EXPECT_EQ(st.div_count[0], 0);
    EXPECT_EQ(st.out_level[1], 0); // the other channel is untouched
    EXPECT_EQ(st.vol_ctl[1], 0);
}

// A write that changes the reload starts a stopped counter (count 0) at the new reload, while a
// running one keeps its count. Under tone 0 the frequency is only held: setting tone 4 later gives
// reload 9 + 1 = 10.
TEST(TiaRegister, RunningCounterIsLeftToRunOut) {
    Tia_sound_state st = fresh();
    Update_tia_sound(&st, TIA_AUDC0, 4); // stopped channel starts: count = reload
    EXPECT_EQ(st.div_reload[0], 1);
    EXPECT_EQ(st.div_count[0], 1);
    Update_tia_sound(&st, TIA_AUDF0, 9); // running: only the reload changes
    EXPECT_EQ(st.div_reload[0], 10);
    EXPECT_EQ(st.div_count[0], 1);

    Tia_sound_state other = fresh();
    Update_tia_sound(&other, TIA_AUDF0, 9);
    EXPECT_EQ(other.div_reload[0], 0); // tone 0: still stopped
    Update_tia_sound(&other, TIA_AUDC0, 4);
    EXPECT_EQ(other.div_reload[0], 10);
    EXPECT_EQ(other.div_count[0], 10);
}

// Returning to tone 0 stops the counter whatever its count and sets the level from volume 9, as 9
// * 8 = 72. Clearing out_level first shows that this write set it.
TEST(TiaRegister, StoppingARunningChannel) {
    Tia_sound_state st = fresh();
    Update_tia_sound(&st, TIA_AUDV1, 9);
    Update_tia_sound(&st, TIA_AUDF1, 5);
    Update_tia_sound(&st, TIA_AUDC1, 4);
    st.div_count[1] = 3; // mid-run
    st.out_level[1] = 0;
    Update_tia_sound(&st, TIA_AUDC1, 0);
    EXPECT_EQ(st.div_reload[1], 0);
    EXPECT_EQ(st.div_count[1], 0);
    EXPECT_EQ(st.out_level[1], 72);
}

// Tones 4 and 5 both give reload 3 + 1 = 4, so neither write changes the reload and the count
// stays at 2.
TEST(TiaRegister, SameDividerOrSameValueChangesNothing) {
    Tia_sound_state st = fresh();
    Update_tia_sound(&st, TIA_AUDF0, 3);
    Update_tia_sound(&st, TIA_AUDC0, 4);
    st.div_count[0] = 2;
    st.out_level[0] = 0;
    Update_tia_sound(&st, TIA_AUDV0, 10);
    Update_tia_sound(&st, TIA_AUDC0, 5); // same divider as 4
    Update_tia_sound(&st, TIA_AUDF0, 3); // same value
    EXPECT_EQ(st.div_reload[0], 4);
    EXPECT_EQ(st.div_count[0], 2);
    EXPECT_EQ(st.out_level[0], 0); // tone control not 0: the level is the generator's

    // Under tone 0 any channel write, even one that changes no value, sets the level from the
    // volume again: 6 * 8 = 48.
    Tia_sound_state z = fresh();
    z.out_level[0] = 0;
    Update_tia_sound(&z, TIA_AUDV0, 6);
    z.out_level[0] = 5;                 // pretend something else wrote it
    Update_tia_sound(&z, TIA_AUDF0, 0); // same value, but tone 0 copies the volume
    EXPECT_EQ(z.out_level[0], 48);
}

struct ReloadCase {
    int tone, freq, reload;
};

// Tone 0 stops the channel, 1 to 11 give freq + 1, and 12 to 15 give three times that, so tone 15
// at freq 31 gives 3 * 32 = 96. Writing the frequency first makes the count equal the reload.
TEST(TiaRegister, ReloadValueForEveryToneControl) {
    const ReloadCase cases[] = {{0, 7, 0},   {1, 0, 1},    {3, 31, 32}, {4, 0, 1},
                                {8, 10, 11}, {11, 31, 32}, {12, 0, 3},  {13, 4, 15},
                                {14, 9, 30}, {15, 31, 96}, {7, 31, 32}, {9, 1, 2},
                                {10, 2, 3},  {5, 5, 6},    {6, 6, 7},   {2, 3, 4}};
    for (const auto& k : cases) {
        Tia_sound_state st = fresh();
        Update_tia_sound(&st, TIA_AUDF1, static_cast<std::uint8_t>(k.freq));
        Update_tia_sound(&st, TIA_AUDC1, static_cast<std::uint8_t>(k.tone));
        EXPECT_EQ(st.div_reload[1], k.reload) << "tone " << k.tone << " freq " << k.freq;
        EXPECT_EQ(st.div_count[1], k.reload) << "tone " << k.tone << " freq " << k.freq;
    }
}

struct MaskCase {
    std::uint16_t reg;
    std::uint8_t value;
    int tone, freq, vol;
};

// Tone keeps 4 bits, frequency 5, and volume 4, stored times 8. So 17 gives tone 1 or volume 8,
// and 0xFF gives tone 15 or volume 120.
TEST(TiaRegister, ValuesAreMaskedToRegisterWidth) {
    const MaskCase cases[] = {
        {TIA_AUDC0, 17, 1, 0, 0}, {TIA_AUDC0, 0xFF, 15, 0, 0}, // 17 and -1
        {TIA_AUDC0, 16, 0, 0, 0}, {TIA_AUDF0, 33, 0, 1, 0},    {TIA_AUDF0, 32, 0, 0, 0},
        {TIA_AUDV0, 16, 0, 0, 0}, {TIA_AUDV0, 17, 0, 0, 8},    {TIA_AUDV0, 0xFF, 0, 0, 120},
    };
    for (const auto& k : cases) {
        Tia_sound_state st = fresh();
        Update_tia_sound(&st, k.reg, k.value);
        EXPECT_EQ(st.tone_ctl[0], k.tone) << int(k.reg) << " " << int(k.value);
        EXPECT_EQ(st.freq_ctl[0], k.freq) << int(k.reg) << " " << int(k.value);
        EXPECT_EQ(st.vol_ctl[0], k.vol) << int(k.reg) << " " << int(k.value);
    }
}

// Numbers that are none of the six audio registers change no byte of the state.
TEST(TiaRegister, OtherRegisterNumbersChangeNothing) {
    Tia_sound_state st = fresh();
    Update_tia_sound(&st, TIA_AUDV0, 3);
    const Tia_sound_state before = st;
    for (int reg : {0, 20, 27, 0x115, 0xFFFF})
        Update_tia_sound(&st, static_cast<std::uint16_t>(reg), 0xFF);
    EXPECT_EQ(std::memcmp(&st, &before, sizeof st), 0);
}

// Filling with 0xAB first makes any field that init leaves unset show up as nonzero.
TEST(TiaRegister, ResetClearsEverythingAndFillsTableWithBits) {
    Tia_sound_state st;
    std::memset(&st, 0xAB, sizeof st);
    Tia_sound_init(&st, 44100, 44100);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(st.poly4_pos[c] | st.poly5_pos[c] | st.poly9_pos[c] | st.div_count[c] |
                      st.div_reload[c] | st.tone_ctl[c] | st.freq_ctl[c] | st.vol_ctl[c] |
                      st.out_level[c],
                  0);
    }
    EXPECT_EQ(st.sample_acc, 0);
    int ones = 0;
    for (auto b : st.poly9_table) {
        ASSERT_LE(b, 1);
        ones += b;
    }
    EXPECT_GT(ones, 0); // 511 fair draws: all-equal would be a broken fill
    EXPECT_LT(ones, TIA_POLY9_SIZE);
}

// Entries are std::rand() & 1 from index 0 upward, so reseeding with 1234 reproduces them entry
// for entry.
TEST(TiaRegister, ResetFillsTableFromRandInIndexOrder) {
    std::srand(1234);
    int expect[TIA_POLY9_SIZE];
    for (int& e : expect)
        e = std::rand() & 1;
    std::srand(1234);
    Tia_sound_state st{};
    Tia_sound_init(&st, 1, 1);
    for (int i = 0; i < TIA_POLY9_SIZE; ++i)
        ASSERT_EQ(st.poly9_table[i], expect[i]) << i;
}

// The divisor is the first argument * 256 / the second, truncated to 16 bits: 65535 * 256 =
// 16776960 leaves 65280, and a second argument of 0 gives 0.
TEST(TiaRegister, InitDivisor) {
    struct {
        std::uint16_t step, out, divisor;
    } cases[] = {{44100, 44100, 256}, {48000, 24000, 512}, {65535, 1, 65280},
                 {22050, 44100, 128}, {1, 3, 85},          {31400, 0, 0}};
    for (const auto& k : cases) {
        Tia_sound_state st{};
        Tia_sound_init(&st, k.step, k.out);
        EXPECT_EQ(st.divisor, k.divisor) << k.step << " / " << k.out;
    }
}

} // namespace
