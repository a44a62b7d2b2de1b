/*
 * Fills a disk address packet or a parameter buffer, raises interrupt 13h and copies the answer
 * out. Sector data passes through one low-memory block shared by all reads, so each read
 * overwrites the one before.
 */
#include "bios_reads.h"

#include <cstring>

#include "pc/machine.h"

namespace testing_support {

namespace {

constexpr uint16_t maxSectors = 64;

// Allocated at the first read and then kept; 64 * 512 = 32768 bytes still fit the 16-bit size.
const pc::LowBlock& buffer() {
    static const pc::LowBlock block = pc::allocateLow(uint16_t(maxSectors * 512));
    return block;
}

}  // namespace

uint8_t biosRead(uint8_t drive, uint64_t lba, uint16_t count, uint8_t* out) {
    if (count == 0 || count > maxSectors) return 0x01;
    const pc::LowBlock& low = buffer();
    uint8_t packet[16] = {0x10, 0};
    std::memcpy(packet + 2, &count, 2);
    std::memcpy(packet + 4, &low.offset, 2);
    std::memcpy(packet + 6, &low.segment, 2);
    std::memcpy(packet + 8, &lba, 8);
    pc::Regs r;
    r.ax = 0x4200;
    r.setDl(drive);
    r.ptr = packet;
    pc::interrupt(0x13, r);
    // Copied even when the read failed, so `out` needs room for all `count` sectors.
    std::memcpy(out, low.pointer, size_t(count) * 512);
    return r.carry ? r.ah() : 0;
}

uint64_t biosSectors(uint8_t drive) {
    uint8_t parameters[26] = {26, 0};
    pc::Regs r;
    r.ax = 0x4800;
    r.setDl(drive);
    r.ptr = parameters;
    pc::interrupt(0x13, r);
    if (r.carry) return 0;
    uint64_t total = 0;
    std::memcpy(&total, parameters + 16, 8);
    return total;
}

}  // namespace testing_support
