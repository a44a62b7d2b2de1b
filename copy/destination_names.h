// The names a copy gives what it writes: each entry's whole long name
// where the destination drive keeps long names (in every character where
// the machine takes UTF-16 names), its 8.3 name where the drive has only
// those or refuses the long one; and the paths in the spelling the drive's
// form takes (dos_file_layer's PathForm).
#pragma once

#include <cstdint>

#include "base/string.h"
#include "fs/dir_item.h"

// Starts writing onto the drive of `destination` (DOS characters, as the
// destination dialog gives it): the file layer takes the richest form the
// drive has, and the destination comes back spelled in it.
String enterDestinationForm(const String& destination);
// Back to the 8.3 form every DOS has.
void leaveDestinationForm();

// Whether `name`, made in a folder, stays an entry of that folder: no
// separator, drive colon or control character, not "." or "..". A name
// from the volume that does not is never given to DOS.
bool staysInItsFolder(const String& name);

// The name an entry comes back under in the form: its whole long name
// where the form keeps all of it, else `shortName`, in the form's spelling;
// in the long-name forms, a name DOS would take for a device ("aux.txt")
// with a '_' before it.
String entryComponent(const LongName& longName, const String& shortName);
// `shortName` in the form's spelling: the name an entry falls back to when
// the drive refuses its long one.
String shortComponent(const String& shortName);

// The long name as the screen shows it: DOS characters, '?' for what they
// lack; empty for none.
String shownLongName(const LongName& longName);

// A path spelled in the form as the screen shows it, within `width`.
String shownPath(const String& path, uint16_t width);

// Whether the form's DOS may be given `name` as a file or folder name: an
// 8.3 name for the 8.3 form; the long-name forms leave it to DOS, which
// refuses what it cannot hold.
bool formTakesName(const String& name);

// Whether DOS takes `name` as one 8.3 file or folder name: a base of 1 to
// 8 characters, optionally a point and 1 to 3 more, nothing DOS refuses,
// and no device name, which DOS would open instead of making the entry.
bool isDosName(const String& name);

// The last component of a path.
String lastComponent(const String& path);
