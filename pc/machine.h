// The PC the DOS programs run on: interrupts, conventional memory, far
// calls and the end of the run. Program code reaches the machine only
// through this header and the service headers beside it.
#pragma once

#include <cstdint>
#include <functional>

#include "pc/regs.h"

namespace pc {

// Raises software interrupt `number` with the given registers.
// Interrupts 10h (video), 13h (disk), 16h (keyboard), 21h (DOS) and
// 2Fh (multiplex) are served; any other number returns with carry set.
void interrupt(uint8_t number, Regs& regs);

// Tests put a scripted BIOS or driver in front of a service. The handler
// replaces the machine's own until it is removed with an empty function;
// the previous handler is returned so a fake can pass calls through.
using InterruptHandler = std::function<void(Regs&)>;
InterruptHandler hookInterrupt(uint8_t number, InterruptHandler handler);

// The first megabyte as real mode sees it. The interrupt vector table sits
// at 0000:0000 and the colour text page at B800:0000; device headers of
// the machine's drivers live in it too.
constexpr uint32_t memorySize = 0x110000;
uint8_t* memory();
uint8_t* farPointer(uint16_t segment, uint16_t offset);
inline uint32_t makeFar(uint16_t segment, uint16_t offset) {
    return (uint32_t(segment) << 16) | offset;
}

// A block of conventional memory of the program's own (its data segment or
// a driver's), for buffers whose far address a service reads from memory,
// such as the buffer in a disk address packet. Never freed.
struct LowBlock {
    uint16_t segment;
    uint16_t offset;
    uint8_t* pointer;
};
LowBlock allocateLow(uint16_t bytes);

// A service's buffer argument: the host pointer when the caller passed one
// in `Regs::ptr` / `Regs::esPtr`, else the memory at segment:offset.
inline void* bufferAt(void* hostPointer, uint16_t segment, uint16_t offset) {
    return hostPointer ? hostPointer : farPointer(segment, offset);
}

// Code that can be reached by a far call or through an interrupt vector.
// `farEntry` gives a routine an address of its own (the same one every time
// for the same routine); `farCall` runs whatever sits at an address and
// returns 0 when nothing does.
using FarRoutine = void (*)(Regs&);
uint32_t farEntry(FarRoutine routine);
void placeFarEntry(uint32_t address, std::function<void(Regs&)> routine);
int farCall(uint16_t segment, uint16_t offset, Regs& regs);

// Ends the run: the hooks registered with `atExit` run in reverse order
// (the screen file is written, the terminal restored), then the process
// exits with `code`.
[[noreturn]] void exitProgram(int code);
void atExit(void (*hook)());

}  // namespace pc
