// The diagnostic dump A:\TEST_HDD.DAT of the disk tables and key sectors.
#pragma once

void writeTestDump();
