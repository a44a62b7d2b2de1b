// readRecord: what one MFT record yields for listings and for opening the
// file's data, its attribute list and extension records included.
#include "fs/ntfs_record.h"
#include "ui/memory.h"

using namespace ntfs;

namespace {

struct UnnamedData {
    uint32_t size;
    uint32_t initialized;
    bool compressed;
};

uint32_t low32Capped(uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(value); }

// Only the unnamed $DATA is the file; named streams beside it are not.
bool isFileData(const Attribute& a) { return a.type == typeData && a.nameLength == 0; }

// A stream is compressed when its header says so; sparse streams carry a
// compression unit too.
bool compressedStream(const Attribute& a) { return (a.flags & 0x0001) != 0; }

// The compression unit of the open stream, from the header of its first
// piece (2^field clusters). Windows writes units of 16 clusters only; a
// stream that claims another size is none that Windows made, and its
// units are not decoded.
void noteCompressionUnit(Volume& volume, const Attribute& a, uint32_t clusterSectors) {
    volume.unitSectors = 0;
    volume.fileUnitUndecodable = 0;
    if (!compressedStream(a)) return;
    if (a.compressionUnit == 4) volume.unitSectors = 16 * clusterSectors;
    else volume.fileUnitUndecodable = 1;
}

bool isWofPlaceholder(const Attribute& a) {
    return a.type == typeReparsePoint && !a.nonResident && a.valueLength >= 4 && get32(a.value) == wofReparseTag;
}

// The open file's data when its stream lives in the record itself.
void keepResidentData(Volume& volume, const Attribute& a) {
    if (volume.fileData) deleteArray(volume.fileData);
    volume.fileData = newArray<uint8_t>(a.valueLength);
    checkAlloc(volume.fileData);
    copyBytes(volume.fileData, a.value, uint16_t(a.valueLength));
    volume.fileDataLength = a.valueLength;
}

}  // namespace

uint16_t NtfsVolume::loadDataExtent(uint32_t base, uint32_t record, uint16_t loadData, uint64_t firstVcn,
                                    uint32_t& dataSize, uint16_t& compressed) {
    dataSize = 0;
    compressed = 0;
    if (!readRecordBytes(record)) return 0;
    // The extension records of a deleted file may have gone to another
    // file since; that file's pieces are not this one's.
    if (record != base && !isPieceOf(base)) return 1;
    bool directory = (recordFlags() & recordIsDirectory) != 0;
    AttributeIterator walk;
    Attribute a;
    while (walk.next(a)) {
        if (isFileData(a) && !a.nonResident && firstVcn == 0) {
            // A list may point at a resident stream too; its value is the data.
            dataSize = a.valueLength;
            if (loadData) keepResidentData(*this, a);
            continue;
        }
        if (!isFileData(a) || !a.nonResident || a.firstVcn != firstVcn) continue;
        if (a.firstVcn == 0) {
            // Only the first piece carries the stream's sizes.
            dataSize = uint32_t(a.dataSize);
            uint64_t initialized = a.initializedSize < a.dataSize ? a.initializedSize : a.dataSize;
            if (loadData) {
                fileInitialized = low32Capped(initialized);
                noteCompressionUnit(*this, a, clusterSectors);
            }
            if (loadData && a.dataSize > 0xFFFFFFFFu) fileOversized = 1;
        }
        if (compressedStream(a)) compressed = 1;
        if (loadData && !directory && fileRuns && !appendRuns(a, clusterSectors, fileRuns)) return 0;
    }
    return walk.damaged ? 0 : 1;
}

uint16_t NtfsVolume::readRecord(uint32_t record, uint16_t loadData) {
    if (!loadRecord(record, loadData)) return 0;
    return selectNames(currentParent);
}

uint16_t NtfsVolume::loadRecord(uint32_t record, uint16_t loadData) {
    fillBytes(&currentItem, 0, sizeof currentItem);
    currentItem.record = record;
    recordNameCount = 0;
    if (!readRecordBytes(record)) return 0;
    closeFile();
    // A piece of another file's record is not an entry of its own.
    if (isExtensionRecord()) return 0;
    uint16_t headerFlags = recordFlags();
    recordDirectory = (headerFlags & recordIsDirectory) != 0;
    if (!(headerFlags & recordInUse)) currentItem.flags = itemDeleted;

    uint8_t* list = nullptr;
    uint16_t listLength = 0;
    bool damaged = false;
    AttributeIterator walk;
    Attribute a;
    while (!damaged && walk.next(a)) {
        if (a.type == typeAttributeList) {
            if (list) deleteArray(list);
            list = loadAttributeList(source, a, clusterSectors, listLength);
            if (!list) damaged = true;
        } else if (a.type == typeFileName && !a.nonResident) {
            if (!collectName(a.value, a.valueLength)) damaged = true;
        } else if (isFileData(a) && !a.nonResident) {
            currentItem.size = a.valueLength;
            if (loadData) keepResidentData(*this, a);
        } else if (isFileData(a) && a.firstVcn == 0) {
            currentItem.size = uint32_t(a.dataSize);
            if (compressedStream(a)) currentItem.flags |= itemCompressed;
            if (loadData && !recordDirectory && currentItem.size != 0) {
                if (fileRuns) deleteObject(fileRuns);
                fileRuns = newRunList();
                if (!appendRuns(a, clusterSectors, fileRuns)) damaged = true;
                uint64_t initialized = a.initializedSize < a.dataSize ? a.initializedSize : a.dataSize;
                fileInitialized = low32Capped(initialized);
                noteCompressionUnit(*this, a, clusterSectors);
            }
        } else if (isWofPlaceholder(a)) {
            currentItem.dataElsewhere = 1;
        }
    }
    if (walk.damaged) damaged = true;

    if (list && !damaged) {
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
        while (!damaged && nextListEntry(list, listLength, offset, entry)) {
            if (entry.type == typeData && entry.nameLength == 0) {
                uint32_t size = 0;
                uint16_t compressed = 0;
                if (!loadDataExtent(record, entry.record, loadData, entry.firstVcn, size, compressed))
                    damaged = true;
                if (size) currentItem.size = size;
                if (compressed) currentItem.flags |= itemCompressed;
            } else if ((entry.type == typeFileName || entry.type == typeReparsePoint) && entry.record != record) {
                if (!readRecordBytes(entry.record)) {
                    damaged = true;
                    break;
                }
                if (!isPieceOf(record)) continue;
                AttributeIterator extension;
                while (extension.next(a)) {
                    if (a.type != entry.type || a.identifier != entry.identifier) continue;
                    if (a.type == typeFileName && !a.nonResident && !collectName(a.value, a.valueLength))
                        damaged = true;
                    if (isWofPlaceholder(a)) currentItem.dataElsewhere = 1;
                }
                if (extension.damaged) damaged = true;
            }
        }
        if (loadData && fileRuns && !fileRuns->first) {
            deleteObject(fileRuns);
            fileRuns = nullptr;
        }
    }
    if (list) deleteArray(list);
    if (damaged) {
        closeFile();
        recordNameCount = 0;
        return 0;
    }
    if (loadData) fileDataElsewhere = currentItem.dataElsewhere;
    if (recordNameCount) currentParent = recordNames[recordNameCount - 1].parent;
    return 1;
}

uint16_t NtfsVolume::openFile(uint32_t record) {
    closeFile();
    if (readRecord(record, 1)) return 1;
    // An unnamed record has had its data loaded by then; a failed open
    // leaves nothing open, since callers only close what they opened.
    closeFile();
    return 0;
}
