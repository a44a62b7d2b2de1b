/*
 * Gives the drawing code a byte pointer to video memory.
 */
#include "ui/screen.h"

#include "pc/machine.h"

uint8_t* screenPage() { return pc::farPointer(0xB800, 0); }
