// A 64-bit count in a 32-bit field that cannot hold every value: the
// field's largest value stands for all that do not fit, as in the dump's
// records and the volume's 32-bit file fields.
#pragma once

#include <cstdint>

constexpr uint32_t capped32(uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(value); }
