// The register file a DOS program hands to an interrupt or a far call.
//
// Real mode passes buffers as segment:offset pairs. Program buffers live in
// host memory here, so a pair that names a program buffer travels as a host
// pointer: `ptr` stands for DS:DX / DS:SI and `esPtr` for ES:BX / ES:DI.
// The 16-bit `ds` and `es` fields are still there for the calls whose
// segment is a value of its own (interrupt vectors, device addresses).
#pragma once

#include <cstdint>

namespace pc {

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    void* ptr = nullptr;    // DS:DX or DS:SI
    void* esPtr = nullptr;  // ES:BX or ES:DI
    bool carry = false;
    bool zero = false;      // ZF: int 16h function 01h sets it when no key waits

    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t al() const { return uint8_t(ax); }
    uint8_t bh() const { return uint8_t(bx >> 8); }
    uint8_t bl() const { return uint8_t(bx); }
    uint8_t ch() const { return uint8_t(cx >> 8); }
    uint8_t cl() const { return uint8_t(cx); }
    uint8_t dh() const { return uint8_t(dx >> 8); }
    uint8_t dl() const { return uint8_t(dx); }

    void setAh(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
    void setAl(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    void setBh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
    void setBl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
    void setCh(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
    void setCl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
    void setDh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
    void setDl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
};

}  // namespace pc
