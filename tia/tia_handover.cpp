/*
 * Passes register writes from a message thread to the audio thread through three slots and an
 * atomic mailbox byte that holds a slot index and a fresh bit. The writer keeps shadow registers
 * and folds each write into the slot it takes from the mailbox. Register fields are copied whole,
 * but the count and level, which the generator changes meanwhile, are kept as maps: set, start if
 * stopped, or keep. Tia_handover_init comes first, and Tia_handover_apply swaps out a fresh slot
 * and applies it to the state.
 */
#include "tia_handover.h"

namespace {

// START fills only a stopped counter (0), and a running one keeps its count.
std::uint8_t apply_map(Tia_field_map m, std::uint8_t current) {
    switch (m.kind) {
    case TIA_MAP_SET:
        return m.value;
    case TIA_MAP_START:
        return current == 0 ? m.value : current;
    default:
        return current;
    }
}

// `m` followed by start(n), n != 0 (see the table in the header).
Tia_field_map then_start(Tia_field_map m, std::uint8_t n) {
    // Set 0 then start 5 is set 5, and keep then start 5 is start 5. A start already leaves a
    // nonzero count, so it stands.
    switch (m.kind) {
    case TIA_MAP_SET:
        return {TIA_MAP_SET, m.value == 0 ? n : m.value};
    case TIA_MAP_START:
        return m;
    default:
        return {TIA_MAP_START, n};
    }
}

void copy_shadow(Tia_pending_writes* p, const Tia_handover* h, int c) {
    p->tone_ctl[c] = h->shadow_tone[c];
    p->freq_ctl[c] = h->shadow_freq[c];
    p->vol_ctl[c] = h->shadow_vol[c];
    p->div_reload[c] = h->shadow_reload[c];
}

// Folding: start an empty fold from the message side's registers, fold one
// write into it, apply a fold to the generator's state.
void Tia_pending_start(Tia_pending_writes* p, const Tia_handover* h) {
    for (int c = 0; c < 2; ++c) {
        copy_shadow(p, h, c);
        p->div_count[c] = {TIA_MAP_KEEP, 0};
        p->out_level[c] = {TIA_MAP_KEEP, 0};
    }
}

// Follows the register write's rule against the shadows: tone 0 sets the level on every write, a
// reload changed to 0 stops the counter, and any other change starts it if stopped.
void Tia_pending_fold(Tia_pending_writes* p, Tia_handover* h, std::uint16_t reg,
                      std::uint8_t value) {
    const int c = Tia_register_channel(reg);
    if (c < 0) return;
    Tia_store_register(reg, value, &h->shadow_tone[c], &h->shadow_freq[c], &h->shadow_vol[c]);
    const std::uint8_t r = h->shadow_reload[c];
    const std::uint8_t n = Tia_reload_value(h->shadow_tone[c], h->shadow_freq[c]);

    if (h->shadow_tone[c] == 0) p->out_level[c] = {TIA_MAP_SET, h->shadow_vol[c]};
    if (n != r) {
        p->div_count[c] = n == 0 ? Tia_field_map{TIA_MAP_SET, 0} : then_start(p->div_count[c], n);
        h->shadow_reload[c] = n;
    }
    copy_shadow(p, h, c);
}

void Tia_pending_apply(const Tia_pending_writes* p, Tia_sound_state* st) {
    for (int c = 0; c < 2; ++c) {
        st->tone_ctl[c] = p->tone_ctl[c];
        st->freq_ctl[c] = p->freq_ctl[c];
        st->vol_ctl[c] = p->vol_ctl[c];
        st->div_reload[c] = p->div_reload[c];
        st->div_count[c] = apply_map(p->div_count[c], st->div_count[c]);
        st->out_level[c] = apply_map(p->out_level[c], st->out_level[c]);
    }
}

} // namespace

void Tia_handover_init(Tia_handover* h, const Tia_sound_state* st) {
    for (int c = 0; c < 2; ++c) {
        h->shadow_tone[c] = st->tone_ctl[c];
        h->shadow_freq[c] = st->freq_ctl[c];
        h->shadow_vol[c] = st->vol_ctl[c];
        h->shadow_reload[c] = st->div_reload[c];
    }
    for (auto& s : h->slot)
        Tia_pending_start(&s, h);
    h->writer_slot = 0;
    h->middle.store(1, std::memory_order_relaxed);
    h->reader_slot = 2;
}

void Tia_handover_write(Tia_handover* h, std::uint16_t reg, std::uint8_t value) {
    if (Tia_register_channel(reg) < 0) return;
    // Take the mailbox's record back; park our spare there meanwhile (not
    // fresh, so the audio side ignores it if it swaps now).
    const std::uint8_t prev = h->middle.exchange(h->writer_slot, std::memory_order_acq_rel);
    Tia_pending_writes* p = &h->slot[prev & TIA_HANDOVER_INDEX];
    // Without the fresh bit the record was already applied, so the fold restarts from the shadows.
    if (!(prev & TIA_HANDOVER_FRESH)) Tia_pending_start(p, h); // already applied: new fold
    Tia_pending_fold(p, h, reg, value);
    const std::uint8_t spare = h->middle.exchange(
        static_cast<std::uint8_t>((prev & TIA_HANDOVER_INDEX) | TIA_HANDOVER_FRESH),
        std::memory_order_acq_rel);
    h->writer_slot = static_cast<std::uint8_t>(spare & TIA_HANDOVER_INDEX);
}

bool Tia_handover_apply(Tia_handover* h, Tia_sound_state* st) {
    // The relaxed peek only skips the swap when nothing is new, and the acq_rel exchange is what
    // makes the fold visible.
    if (!(h->middle.load(std::memory_order_relaxed) & TIA_HANDOVER_FRESH)) return false;
    const std::uint8_t got = h->middle.exchange(h->reader_slot, std::memory_order_acq_rel);
    h->reader_slot = static_cast<std::uint8_t>(got & TIA_HANDOVER_INDEX);
    if (!(got & TIA_HANDOVER_FRESH)) return false; // the writer took it back meanwhile
    Tia_pending_apply(&h->slot[h->reader_slot], st);
    return true;
}
