// Partition type GUIDs and the names the main screen gives them.
#include "base/memory.h"
#include "disk/gpt.h"

namespace {

// Takes either case, 'C' giving 67 - 65 + 10 = 12. Nothing rejects other characters, so a GUID's
// text may hold only hex digits and dashes.
constexpr uint8_t hexValue(char c) {
    return uint8_t(c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c - 'a' + 10);
}

// A GUID as the tables store it, from its usual text form: the first three
// groups little-endian, the last two as written.
struct Guid {
    uint8_t bytes[16];
    // Expects exactly 32 hex digits. Fewer leave the tail bytes zero; more would index past
    // `parsed`, which the compiler refuses when it evaluates a constexpr table such as knownTypes.
    constexpr explicit Guid(const char* text) : bytes() {
        // Stored byte i comes from byte order[i] of the text: C12A7328-F81F is stored as 28 73 2A
        // C1 1F F8.
        constexpr int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        int digit = 0;
        uint8_t parsed[16] = {};
        for (const char* c = text; *c; ++c) {
            if (*c == '-') continue;
            // The first digit of a pair moves up as the second arrives: C leaves 0Ch, then 1 makes
            // C1h.
            parsed[digit / 2] = uint8_t(parsed[digit / 2] << 4 | hexValue(*c));
            ++digit;
        }
        for (int i = 0; i < 16; ++i) bytes[i] = parsed[order[i]];
    }
};

struct KnownType {
    Guid guid;
    GptKind kind;
};

// Several GUIDs may share a kind, as the three for gptLinuxRoot do. The GUIDs all differ, so the
// order of the rows does not matter.
constexpr KnownType knownTypes[] = {
    {Guid("C12A7328-F81F-11D2-BA4B-00A0C93EC93B"), gptEfiSystem},
    {Guid("E3C9E316-0B5C-4DB8-817D-F92DF00215AE"), gptMsReserved},
    {Guid("EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"), gptBasicData},
    {Guid("DE94BBA4-06D1-4D40-A16A-BFD50179D6AC"), gptRecovery},
    {Guid("5808C8AA-7E8F-42E0-85D2-E1E90434CFB3"), gptLdmMetadata},
    {Guid("AF9B60A0-1431-4F62-BC68-3311714A69AD"), gptLdmData},
    {Guid("E75CAF8F-F680-4CEE-AFA3-B001E56EFC2D"), gptStorageSpaces},
    {Guid("21686148-6449-6E6F-744E-656564454649"), gptBiosBoot},
    {Guid("0FC63DAF-8483-4772-8E79-3D69D8477DE4"), gptLinuxData},
    {Guid("0657FD6D-A4AB-43C4-84E5-0933C84B4F4F"), gptLinuxSwap},
    {Guid("44479540-F297-41B2-9AF7-D131D5F0458A"), gptLinuxRoot},
    {Guid("4F68BCE3-E8CD-4DB1-96E7-FBCAF984B709"), gptLinuxRoot},
    {Guid("B921B045-1DF0-41C3-AF44-4C6F280D3FAE"), gptLinuxRoot},
    {Guid("933AC7E1-2EB4-4F13-B844-0E14E2AEF915"), gptLinuxHome},
    {Guid("E6D6D379-F507-44C2-A23C-238F2A3DF928"), gptLinuxLvm},
    {Guid("A19D880F-05FC-4D3B-A006-743F0F84911E"), gptLinuxRaid},
    {Guid("48465300-0000-11AA-AA11-00306543ECAC"), gptAppleHfs},
    {Guid("7C3457EF-0000-11AA-AA11-00306543ECAC"), gptAppleApfs},
};

struct Names {
    const char* tree;  // fits the tree's 15 cells after the branch
    const char* full;
};

// Indexed by GptKind, so the rows must keep the enum's order. A kind added without its row would
// leave null names at the end.
constexpr Names names[gptKindCount] = {
    {"Unknown", "Unknown"},
    {"EFI system", "EFI system"},
    {"MS reserved", "Microsoft reserved"},
    {"Basic data", "Basic data"},
    {"Recovery", "Windows recovery"},
    {"LDM metadata", "LDM metadata"},
    {"LDM data", "LDM data"},
    {"Storage Spaces", "Storage Spaces"},
    {"BIOS boot", "BIOS boot"},
    {"Linux data", "Linux data"},
    {"Linux swap", "Linux swap"},
    {"Linux root", "Linux root"},
    {"Linux home", "Linux home"},
    {"Linux LVM", "Linux LVM"},
    {"Linux RAID", "Linux RAID"},
    {"Apple HFS+", "Apple HFS+"},
    {"Apple APFS", "Apple APFS"},
};

}  // namespace

// Compares 16 bytes just as they lie in the table entry, since Guid already holds stored order. A
// type not listed gives gptUnknown, and readEntries still keeps that partition.
GptKind gptKindOf(const uint8_t* typeGuid) {
    for (const KnownType& t : knownTypes) {
        if (compareBytes(t.guid.bytes, typeGuid, 16) == 0) return t.kind;
    }
    return gptUnknown;
}

// A kind outside the enum, 17 or more, falls back to row 0, "Unknown", instead of reading past the
// array.
const char* gptShortName(uint8_t kind) { return names[kind < gptKindCount ? kind : 0].tree; }
const char* gptTypeName(uint8_t kind) { return names[kind < gptKindCount ? kind : 0].full; }
