#include "tivok_chip.h"

#include "tivok_divisor.h"

void tivok_chip_init(tivok_chip* s, double host_sample_rate) {
    s->sample_rate.store(tivok_sample_rate_or_default(host_sample_rate), std::memory_order_relaxed);
    s->playback_rate.store(1.0, std::memory_order_relaxed);
    Tia_sound_reset(&s->tia, 256);
    Tia_handover_init(&s->handover, &s->tia);
}

void tivok_chip_write(tivok_chip* s, std::uint16_t reg, std::int64_t value) {
    // Only the low 8 bits reach the register; the write then masks them to
    // the register's width.
    const auto low8 = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) & 0xFFu);
    Tia_handover_write(&s->handover, reg, low8);
}

void tivok_chip_process(tivok_chip* s, double* out, block_length n) {
    // Writes made since the last block take effect now, all of them, in order.
    Tia_handover_apply(&s->handover, &s->tia);
    s->tia.divisor = tivok_divisor(s->sample_rate.load(std::memory_order_relaxed),
                                   s->playback_rate.load(std::memory_order_relaxed));
    Tia_sound_process(&s->tia, out, n);
}
