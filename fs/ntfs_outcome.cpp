// The names of the outcomes, for what reports them to a person: a test's
// failure, a trace. A switch over every value with no default, so that a
// value added to the enum and not named here is a warning.
#include "fs/ntfs_outcome.h"

namespace ntfs {

// Maps each enumerator to a string literal of the same spelling. The literals have static storage,
// so a caller may keep the pointer and frees nothing, and the result is never null. No state is
// read or written, so the function can be called at any point, even while a volume is still being
// opened.
const char* outcomeName(Outcome outcome) {
    switch (outcome) {
    // The compiler checks the label but not the string: renaming an enumerator means changing both
    // by hand, or reports go on showing the old name.
    case Outcome::ok: return "ok";
    case Outcome::readFailed: return "readFailed";
    case Outcome::noBootSignature: return "noBootSignature";
    case Outcome::notNtfsBootFields: return "notNtfsBootFields";
    case Outcome::clusterSizeUnusable: return "clusterSizeUnusable";
    case Outcome::volumeTooLarge: return "volumeTooLarge";
    case Outcome::mftOutOfReach: return "mftOutOfReach";
    case Outcome::recordSizeUnusable: return "recordSizeUnusable";
    case Outcome::recordOutOfReach: return "recordOutOfReach";
    case Outcome::fixupCountTooLarge: return "fixupCountTooLarge";
    case Outcome::fixupCountTooSmall: return "fixupCountTooSmall";
    case Outcome::fixupArrayOutside: return "fixupArrayOutside";
    case Outcome::fixupStridesOutside: return "fixupStridesOutside";
    case Outcome::tornSector: return "tornSector";
    case Outcome::badSignature: return "badSignature";
    case Outcome::attributesOutside: return "attributesOutside";
    case Outcome::attributeCut: return "attributeCut";
    case Outcome::attributeLength: return "attributeLength";
    case Outcome::attributeNameOutside: return "attributeNameOutside";
    case Outcome::nonResidentHeaderCut: return "nonResidentHeaderCut";
    case Outcome::runsOutside: return "runsOutside";
    case Outcome::valueOutside: return "valueOutside";
    case Outcome::runFieldTooWide: return "runFieldTooWide";
    case Outcome::runCut: return "runCut";
    case Outcome::runBeforeVolume: return "runBeforeVolume";
    case Outcome::runPastReach: return "runPastReach";
    case Outcome::listTooLarge: return "listTooLarge";
    case Outcome::listEntryCut: return "listEntryCut";
    case Outcome::fileNameCut: return "fileNameCut";
    case Outcome::noFolderIndex: return "noFolderIndex";
    case Outcome::indexRootUnusable: return "indexRootUnusable";
    case Outcome::indexAllocationUnusable: return "indexAllocationUnusable";
    case Outcome::listedPieceMissing: return "listedPieceMissing";
    case Outcome::indexBlockSizeUnusable: return "indexBlockSizeUnusable";
    case Outcome::indexBitmapShort: return "indexBitmapShort";
    case Outcome::indexBlockUnmapped: return "indexBlockUnmapped";
    case Outcome::noIndexSignature: return "noIndexSignature";
    case Outcome::indexNodeOutside: return "indexNodeOutside";
    case Outcome::indexEntryOutside: return "indexEntryOutside";
    case Outcome::subNodeOutside: return "subNodeOutside";
    // This value and the next stand for no damage, yet passed() answers 0 for them as for
    // everything but ok, so only the outcome itself tells a sound record without an entry from a
    // broken one.
    case Outcome::extensionRecord: return "extensionRecord";
    case Outcome::unnamed: return "unnamed";
    }
    // Reached only by a value without a case above, such as 200 cast to Outcome; it still gives
    // the caller a printable string.
    return "?";
}

}  // namespace ntfs
