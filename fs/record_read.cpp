// readItem: what one MFT record yields for listings and for opening the
// file's data, its attribute list and extension records included.
#include "base/memory.h"
#include "fs/attribute_list.h"
#include "fs/ntfs_volume.h"
#include "fs/record_names.h"
#include "fs/run_list.h"

using namespace ntfs;

namespace {

// Only the unnamed $DATA is the file; named streams beside it are not.
bool isFileData(const Attribute& a) { return a.type == typeData && a.nameLength == 0; }

// A stream is compressed when its header says so; sparse streams carry a
// compression unit too.
bool compressedStream(const Attribute& a) { return (a.flags & attributeCompressed) != 0; }

// The compression unit of the open stream, from the header of its first
// piece (2^field clusters). Windows writes units of 16 clusters only; a
// stream that claims another size is none that Windows made, and its
// units are not decoded.
constexpr uint8_t windowsCompressionUnit = 4;

void noteCompressionUnit(Volume& volume, const Attribute& a, uint32_t clusterSectors) {
    volume.unitSectors = 0;
    volume.fileUnitUndecodable = 0;
    if (!compressedStream(a)) return;
    if (a.compressionUnit == windowsCompressionUnit) volume.unitSectors = (1u << windowsCompressionUnit) * clusterSectors;
    else volume.fileUnitUndecodable = 1;
}

bool isWofPlaceholder(const Attribute& a) {
    return a.type == typeReparsePoint && !a.nonResident && a.value.has(reparseTag, 4) &&
           a.value.le32(reparseTag) == wofReparseTag;
}

// The open file's data when its stream lives in the record itself.
void keepResidentData(Volume& volume, const Attribute& a) {
    if (volume.fileData) deleteArray(volume.fileData);
    // A resident value lies inside one record: 16 bits hold its length.
    uint16_t length = uint16_t(a.value.size());
    volume.fileData = newArray<uint8_t>(length);
    checkAlloc(volume.fileData);
    copyBytes(volume.fileData, a.value.data(), length);
    volume.fileDataLength = length;
}

}  // namespace

Outcome NtfsVolume::loadDataExtent(uint32_t base, uint32_t record, uint16_t loadData, uint64_t firstVcn,
                                   uint64_t& dataSize, uint16_t& compressed) {
    dataSize = 0;
    compressed = 0;
    const RecordRead read = fetchRecord(record);
    if (!read.ok()) return read.outcome;
    const MftRecord piece = read.record;
    // The extension records of a deleted file may have gone to another
    // file since; that file's pieces are not this one's.
    if (record != base && !piece.isPieceOf(base)) return Outcome::ok;
    bool directory = piece.isDirectory();
    AttributeIterator walk(piece);
    Attribute a;
    while (walk.next(a)) {
        if (isFileData(a) && !a.nonResident && firstVcn == 0) {
            // A list may point at a resident stream too; its value is the data.
            dataSize = a.value.size();
            if (loadData) keepResidentData(*this, a);
            continue;
        }
        if (!isFileData(a) || !a.nonResident || a.firstVcn != firstVcn) continue;
        if (a.firstVcn == 0) {
            // Only the first piece carries the stream's sizes.
            dataSize = a.dataSize;
            uint64_t initialized = a.initializedSize < a.dataSize ? a.initializedSize : a.dataSize;
            if (loadData) {
                fileInitialized = initialized;
                noteCompressionUnit(*this, a, clusterSectors);
            }
            if (loadData && a.dataSize > 0xFFFFFFFFu) fileOversized = 1;
        }
        if (compressedStream(a)) compressed = 1;
        if (loadData && !directory && fileRuns) {
            Outcome appended = appendRuns(a.runs, clusterSectors, fileRuns);
            if (appended != Outcome::ok) return appended;
        }
    }
    return walk.outcome();
}

Outcome NtfsVolume::readItem(uint32_t record, uint16_t loadData) {
    Outcome parsed = parseRecord(record, loadData);
    if (parsed != Outcome::ok) return parsed;
    return selectNames(currentParent);
}

Outcome NtfsVolume::parseRecord(uint32_t record, uint16_t loadData) {
    fillBytes(&currentItem, 0, sizeof currentItem);
    currentItem.record = record;
    recordNameCount = 0;
    const RecordRead read = fetchRecord(record);
    if (!read.ok()) return read.outcome;
    closeFile();
    const MftRecord base = read.record;
    // A piece of another file's record is not an entry of its own.
    if (base.isExtension()) return Outcome::extensionRecord;
    recordDirectory = base.isDirectory();
    if (!base.inUse()) currentItem.flags = itemDeleted;

    uint8_t* list = nullptr;
    uint16_t listLength = 0;
    Outcome result = Outcome::ok;
    AttributeIterator walk(base);
    Attribute a;
    while (result == Outcome::ok && walk.next(a)) {
        if (a.type == typeAttributeList) {
            if (list) deleteArray(list);
            result = loadAttributeList(source, a, clusterSectors, list, listLength);
        } else if (a.type == typeFileName && !a.nonResident) {
            result = collectName(a.value, recordNames, recordNameCount);
        } else if (isFileData(a) && !a.nonResident) {
            currentItem.size = a.value.size();
            if (loadData) keepResidentData(*this, a);
        } else if (isFileData(a) && a.firstVcn == 0) {
            currentItem.size = a.dataSize;
            if (compressedStream(a)) currentItem.flags |= itemCompressed;
            if (loadData && !recordDirectory && currentItem.size != 0) {
                if (fileRuns) deleteObject(fileRuns);
                fileRuns = newRunList();
                result = appendRuns(a.runs, clusterSectors, fileRuns);
                uint64_t initialized = a.initializedSize < a.dataSize ? a.initializedSize : a.dataSize;
                fileInitialized = initialized;
                noteCompressionUnit(*this, a, clusterSectors);
                if (a.dataSize > 0xFFFFFFFFu) fileOversized = 1;
            }
        } else if (isWofPlaceholder(a)) {
            currentItem.dataElsewhere = 1;
        }
    }
    if (result == Outcome::ok) result = walk.outcome();

    if (list && result == Outcome::ok) {
        // The list names the records that hold the file's pieces, data and
        // names alike, in the order the pieces follow each other.
        currentItem.size = 0;
        currentItem.flags &= uint8_t(~itemCompressed);
        if (loadData) {
            if (fileRuns) deleteObject(fileRuns);
            fileRuns = newRunList();
        }
        uint16_t offset = 0;
        ListEntry entry;
        while (result == Outcome::ok && nextListEntry(ByteView(list, listLength), offset, entry, result)) {
            if (entry.type == typeData && entry.nameLength == 0) {
                uint64_t size = 0;
                uint16_t compressed = 0;
                result = loadDataExtent(record, entry.record, loadData, entry.firstVcn, size, compressed);
                if (size) currentItem.size = size;
                if (compressed) currentItem.flags |= itemCompressed;
            } else if ((entry.type == typeFileName || entry.type == typeReparsePoint) && entry.record != record) {
                const RecordRead pieceRead = fetchRecord(entry.record);
                result = pieceRead.outcome;
                if (result != Outcome::ok) break;
                const MftRecord piece = pieceRead.record;
                if (!piece.isPieceOf(record)) continue;
                AttributeIterator extension(piece);
                while (extension.next(a)) {
                    if (a.type != entry.type || a.identifier != entry.identifier) continue;
                    if (a.type == typeFileName && !a.nonResident) {
                        Outcome collected = collectName(a.value, recordNames, recordNameCount);
                        if (collected != Outcome::ok) result = collected;
                    }
                    if (isWofPlaceholder(a)) currentItem.dataElsewhere = 1;
                }
                if (result == Outcome::ok) result = extension.outcome();
            }
        }
        if (loadData && fileRuns && !fileRuns->first) {
            deleteObject(fileRuns);
            fileRuns = nullptr;
        }
    }
    if (list) deleteArray(list);
    if (result != Outcome::ok) {
        closeFile();
        recordNameCount = 0;
        return result;
    }
    if (loadData) fileDataElsewhere = currentItem.dataElsewhere;
    if (recordNameCount) currentParent = recordNames[recordNameCount - 1].parent;
    return Outcome::ok;
}

uint16_t NtfsVolume::openFile(uint32_t record) {
    closeFile();
    if (readItem(record, 1) == Outcome::ok) return 1;
    // An unnamed record has had its data loaded by then; a failed open
    // leaves nothing open, since callers only close what they opened.
    closeFile();
    return 0;
}
