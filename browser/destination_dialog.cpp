#include "browser/destination_dialog.h"

// Not there yet: every copy is cancelled.
String chooseDestination(const String&, uint16_t) { return String(); }
