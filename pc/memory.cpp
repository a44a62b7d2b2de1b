#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "pc/machine.h"

namespace pc {

namespace {

// Routines given an address by farEntry sit in the BIOS area at F000h,
// four bytes apart, like the stubs a real BIOS keeps there.
constexpr uint16_t entrySegment = 0xF000;
constexpr uint16_t firstEntryOffset = 0x1000;

struct FarTable {
    std::map<uint32_t, std::function<void(Regs&)>> routines;  // by linear address
    std::map<FarRoutine, uint32_t> addresses;
    uint16_t nextOffset = firstEntryOffset;
};

FarTable& farTable() {
    static FarTable table;
    return table;
}

uint32_t linear(uint32_t far) {
    return ((far >> 16) << 4) + (far & 0xFFFF);
}

}  // namespace

uint8_t* memory() {
    // Zero from the start and never constructed, so reaching it costs
    // nothing at each far pointer.
    alignas(16) static uint8_t bytes[memorySize];
    return bytes;
}

uint8_t* farPointer(uint16_t segment, uint16_t offset) {
    return memory() + (uint32_t(segment) << 4) + offset;
}

LowBlock allocateLow(uint16_t bytes) {
    // Programs load above DOS at 0700h; blocks are paragraph-aligned.
    static uint32_t nextParagraph = 0x0700;
    uint32_t paragraphs = (uint32_t(bytes) + 15) / 16;
    if (paragraphs == 0) paragraphs = 1;
    if (nextParagraph + paragraphs > 0xA000) std::abort();  // conventional memory is a fixed size
    LowBlock block{uint16_t(nextParagraph), 0, farPointer(uint16_t(nextParagraph), 0)};
    nextParagraph += paragraphs;
    return block;
}

uint32_t farEntry(FarRoutine routine) {
    FarTable& table = farTable();
    auto found = table.addresses.find(routine);
    if (found != table.addresses.end()) return found->second;
    uint32_t address = makeFar(entrySegment, table.nextOffset);
    table.nextOffset = uint16_t(table.nextOffset + 4);
    table.addresses[routine] = address;
    table.routines[linear(address)] = routine;
    return address;
}

void placeFarEntry(uint32_t address, std::function<void(Regs&)> routine) {
    farTable().routines[linear(address)] = std::move(routine);
}

int farCall(uint16_t segment, uint16_t offset, Regs& regs) {
    auto& routines = farTable().routines;
    auto found = routines.find(linear(makeFar(segment, offset)));
    if (found == routines.end()) return 0;
    found->second(regs);
    return 1;
}

namespace {

std::vector<void (*)()>& exitHooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}

}  // namespace

void atExit(void (*hook)()) {
    exitHooks().push_back(hook);
}

void exitProgram(int code) {
    auto& hooks = exitHooks();
    while (!hooks.empty()) {
        void (*hook)() = hooks.back();
        hooks.pop_back();
        hook();
    }
    std::fflush(nullptr);
    std::exit(code);
}

}  // namespace pc
