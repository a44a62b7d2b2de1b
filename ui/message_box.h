// Framed, centred boxes that wait for the user: a message closed by any
// key and a question answered with Y, N or Esc.
#pragma once

#include <cstdint>

#include "base/string.h"

// Shows the message followed by " Press any key ..." and returns after one
// key. Messages are at most 56 characters.
void messageBox(const String& title, const String& message, uint8_t colour, uint16_t helpTopic);

// Shows the question followed by " [Y/N]"; 2 for Y, 1 for N, 0 for Esc.
uint8_t askYesNo(const String& title, const String& question, uint8_t colour, uint16_t helpTopic);
