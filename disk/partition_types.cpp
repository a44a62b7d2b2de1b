/*
 * Turns a partition type byte into the file system code the letter scan compares and into a name
 * for display; both switches know the same bytes.
 */
#include "disk/partitions.h"

// Callers test `>= fsFat12` for a volume worth a letter.
uint8_t fsCode(uint8_t type) {
    switch (type) {
    case 0x01: return fsFat12;
    case 0x04:
    case 0x06:
    case 0x0E: return fsFat16;
    case 0x0B:
    case 0x0C: return fsFat32;
    case 0x07: return fsNtfs;
    case 0x05:
    case 0x0F: return fsExtended;
    default: return fsNone;
    }
}

const char* typeName(uint8_t type) {
    switch (type) {
    case 0x01: return "FAT12";
    case 0x04: return "FAT16";
    case 0x05: return "Extended";
    case 0x06: return "FAT16 (BIG)";
    case 0x07: return "NTFS";
    case 0x0B: return "FAT32";
    case 0x0C: return "FAT32 (LBA)";
    case 0x0E: return "FAT16 (BIG LBA)";
    case 0x0F: return "Extended (LBA)";
    default: return "Unknown";
    }
}
