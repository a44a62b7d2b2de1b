// The BIOS keyboard as the program's loops read it, and the F1 hook that
// lets any loop with a help topic show its help.
#pragma once

#include <cstdint>

// Key codes as readKey gives them: the character when the BIOS reports
// one, else scan code * 256.
constexpr uint16_t keyBackspace = 8;
constexpr uint16_t keyTab = 9;
constexpr uint16_t keyEnter = 13;
constexpr uint16_t keyEsc = 27;
constexpr uint16_t keyF1 = 0x3B00;
constexpr uint16_t keyHome = 0x4700;
constexpr uint16_t keyUp = 0x4800;
constexpr uint16_t keyPgUp = 0x4900;
constexpr uint16_t keyLeft = 0x4B00;
constexpr uint16_t keyRight = 0x4D00;
constexpr uint16_t keyEnd = 0x4F00;
constexpr uint16_t keyDown = 0x5000;
constexpr uint16_t keyPgDn = 0x5100;
constexpr uint16_t keyDelete = 0x5300;
constexpr uint16_t keyShiftTab = 0x0F00;
constexpr uint16_t keyCtrlPgDn = 0x7600;
constexpr uint16_t keyCtrlPgUp = 0x8400;

// Called by readKey with the loop's topic when F1 is read; null until the
// help is installed.
extern void (*helpHook)(uint16_t topic);

// 1 when a key is waiting; the key stays in the buffer.
uint8_t keyPressed();

// Waits for a key (topic 0: F1 shows no help). F1 is returned as 3B00h
// after its help, and loops ignore it.
uint16_t readKey(uint16_t helpTopic);

// 2 for Y or y, 1 for N or n, 0 for Esc; every other key is ignored.
uint8_t readYesNoKey(uint16_t helpTopic);

// The full BIOS code of the next key (scan code * 256 + character),
// bypassing the F1 hook.
uint16_t readBiosKey();
