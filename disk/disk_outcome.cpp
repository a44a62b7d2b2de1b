// The names of the disk outcomes, for what reports them to a person; a
// switch over every value with no default, as fs/ntfs_outcome.cpp's.
#include "disk/disk_outcome.h"

// The result is a string literal: it is never null, lives as long as the program and must not be
// freed. With no default label, a compiler that checks switches over enums can warn when a new
// outcome has no name here.
const char* outcomeName(DiskOutcome outcome) {
    switch (outcome) {
    // ok is the enum's first value, 0, so an outcome that was only zero-initialised also prints as
    // "ok".
    case DiskOutcome::ok: return "ok";
    case DiskOutcome::readFailed: return "readFailed";
    case DiskOutcome::noExtensions: return "noExtensions";
    case DiskOutcome::parametersRefused: return "parametersRefused";
    case DiskOutcome::parametersSize: return "parametersSize";
    case DiskOutcome::sectorSizeUnusable: return "sectorSizeUnusable";
    case DiskOutcome::diskOutOfReach: return "diskOutOfReach";
    case DiskOutcome::noGeometry: return "noGeometry";
    case DiskOutcome::noTableSignature: return "noTableSignature";
    case DiskOutcome::chainLoops: return "chainLoops";
    case DiskOutcome::chainTooLong: return "chainTooLong";
    case DiskOutcome::noGptSignature: return "noGptSignature";
    case DiskOutcome::headerSizeUnusable: return "headerSizeUnusable";
    case DiskOutcome::headerCrcMismatch: return "headerCrcMismatch";
    case DiskOutcome::headerElsewhere: return "headerElsewhere";
    case DiskOutcome::entrySizeUnusable: return "entrySizeUnusable";
    case DiskOutcome::entryArrayTooLarge: return "entryArrayTooLarge";
    case DiskOutcome::entryArrayOutOfReach: return "entryArrayOutOfReach";
    case DiskOutcome::entryArrayCrcMismatch: return "entryArrayCrcMismatch";
    case DiskOutcome::noBootSignature: return "noBootSignature";
    case DiskOutcome::notFatParameters: return "notFatParameters";
    case DiskOutcome::fatLayoutUnusable: return "fatLayoutUnusable";
    case DiskOutcome::notRead: return "notRead";
    }
    // Reached only by a value outside the enum, such as 23 cast to DiskOutcome, one past notRead.
    // Without this return, control would run off the end of the function, which is undefined
    // behaviour.
    return "?";
}
