// Unicode.dat for the tests: a table in memory, served through DOS's seek
// and read as the program's own file would be.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "fs/name_conversion.h"
#include "pc/machine.h"

// Open while it lives: unicodeHandle names it.
class TableFile {
public:
    explicit TableFile(std::vector<uint8_t> table) : bytes(std::move(table)) {
        previous = pc::hookInterrupt(0x21, [this](pc::Regs& r) { serve(r); });
        unicodeHandle = 7;
    }
    ~TableFile() {
        unicodeHandle = 0;
        pc::hookInterrupt(0x21, previous);
    }
    void serve(pc::Regs& r) {
        if (r.bx != 7 || (r.ah() != 0x42 && r.ah() != 0x3F)) {
            if (previous) previous(r);
            return;
        }
        r.carry = false;
        if (r.ah() == 0x42) {
            position = (uint32_t(r.cx) << 16) | r.dx;
            r.ax = r.dx;
            return;
        }
        uint16_t n = 0;
        auto* out = static_cast<uint8_t*>(r.ptr);
        while (n < r.cx && position < bytes.size()) out[n++] = bytes[position++];
        r.ax = n;
    }
    std::vector<uint8_t> bytes;
    uint32_t position = 0;
    pc::InterruptHandler previous;
};

