// The terminal front end: shows the text page the way a PC's screen does
// and turns terminal keys into BIOS key codes. It starts the first time a
// program reads the keyboard without a key script, so programs that never
// use the screen or the keyboard leave the terminal alone.
#pragma once

#include <cstdint>

namespace pc {

// False when standard input is no terminal.
bool startTerminal();
bool terminalActive();

// Shows the changed cells of the text page and the cursor.
void showTextPage();

// Function 00h: shows the page and waits for a key.
uint16_t waitTerminalKey();
// Function 01h: the key waiting, if any, left in the buffer; the page is
// shown now and then so that progress can be seen.
bool peekTerminalKey(uint16_t& code);

// Gives the terminal back; also run on every way out of the program. An
// orderly end leaves the rows above the cursor on the terminal, as DOS
// leaves the program's last screen above its prompt.
void stopTerminal();

// The BIOS code of a key as curses delivers it (`isKeyCode`: a KEY_ value,
// else a character); 0 for keys a PC keyboard would not give.
uint16_t biosCodeOfCursesKey(int key, bool isKeyCode);

}  // namespace pc
