// One-line input dialogs built on the line editor.
#pragma once

#include <cstdint>

#include "base/string.h"

// Up to ten digits; the number typed, or `initial` after Esc. Enter on an
// empty field is ignored; more than 4294967295 gives 4294967295.
uint32_t inputNumber(const String& title, const String& prompt, uint8_t windowColour,
                     uint8_t fieldColour, uint8_t cursorColour, uint32_t initial, uint16_t helpTopic);

// A DOS 8.3 name, case as typed; the empty String after Esc. Enter is
// taken only on a valid name.
String inputFileName(const String& title, const String& prompt, uint8_t windowColour,
                     uint8_t fieldColour, uint8_t cursorColour, const String& initial,
                     uint16_t helpTopic);

// Not empty, and either at most 8 characters without a point, or at most 8
// before the first point and at most 3, with no further point, after it.
bool isDosFileName(const String& name);

// The characters a DOS file name may hold, as the file-name input takes
// them: printable ASCII but for the space and the separators and
// wildcards of paths and command lines.
bool isFileNameCharacter(uint16_t key);
