// The diagnostic dump A:\TEST_HDD.DAT of the disk tables and key sectors.
#pragma once

// False when the dump could not be written whole (its error is printed).
bool writeTestDump();
