// What the NTFS code shares about the record in recordBuffer: bounded
// little-endian reads, the attribute iterator and the names a record has.
#pragma once

#include <cstdint>

#include "fs/ntfs_volume.h"

namespace ntfs {

inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

constexpr uint32_t typeAttributeList = 0x20;
constexpr uint32_t typeFileName = 0x30;
constexpr uint32_t typeData = 0x80;
constexpr uint32_t typeReparsePoint = 0xC0;
constexpr uint32_t typeEnd = 0xFFFFFFFFu;
constexpr uint32_t wofReparseTag = 0x80000017u;

constexpr uint16_t recordInUse = 0x0001;
constexpr uint16_t recordIsDirectory = 0x0002;

// One attribute of the record in recordBuffer, its header already checked
// against the record's bytes in use.
struct Attribute {
    const uint8_t* start;
    uint32_t type;
    uint32_t length;
    bool nonResident;
    uint8_t nameLength;
    uint16_t flags;
    uint16_t identifier;
    // Resident attributes: the value, inside the attribute.
    const uint8_t* value;
    uint32_t valueLength;
    // Non-resident attributes.
    uint64_t firstVcn;
    uint64_t dataSize;
    uint64_t initializedSize;
    const uint8_t* runs;
    uint32_t runsLength;
};

// Walks the attributes of the record in recordBuffer. `next` answers 1
// with the next attribute, 0 at the end marker or the end of the bytes in
// use; `damaged` is set when a header does not fit the record.
class AttributeIterator {
public:
    AttributeIterator();
    uint16_t next(Attribute& attribute);
    bool damaged;

private:
    uint32_t offset;
    uint32_t bytesInUse;
    bool done;
};

// Fix-ups and signature of the `bytes` long record in recordBuffer; 1 when
// it passes. Later attribute walks are bounded by `bytes`.
uint16_t checkRecord(uint32_t bytes);
uint16_t recordFlags();
bool isExtensionRecord();
// Whether the record in recordBuffer is an extension record of `base`.
bool isPieceOf(uint32_t base);

// Decodes a run list into (first sector, sector count) pairs; answers 0
// when the list is corrupt or names sectors that do not fit 32 bits.
using RunSink = void (*)(void* context, uint32_t firstSector, uint32_t sectorCount);
uint16_t decodeRuns(const uint8_t* runs, uint32_t length, uint32_t clusterSectors, RunSink sink,
                    void* context);
uint16_t appendRuns(const Attribute& attribute, uint32_t clusterSectors, RunList* list);

// The bytes of an $ATTRIBUTE_LIST, resident or read from its runs; null
// when it could not be read. Freed with deleteArray.
uint8_t* loadAttributeList(SectorSource* source, const Attribute& attribute, uint32_t clusterSectors,
                           uint16_t& length);

// One entry of an attribute list, bounded by the list.
struct ListEntry {
    uint32_t type;
    uint8_t nameLength;
    uint64_t firstVcn;
    uint32_t record;
    uint16_t identifier;
};
// Answers 1 with the entry at `offset` and moves `offset` past it; 0 when
// no complete entry remains.
uint16_t nextListEntry(const uint8_t* list, uint16_t length, uint16_t& offset, ListEntry& entry);

// The names of the record read last, in the order they were met. A pass
// over the MFT meets far more names than it uses, and converting one costs
// a DOS call per character (Unicode.dat), so a name is kept as it stands
// and converted when it is first used (convertRecordName).
struct RecordName {
    uint32_t parent;
    uint8_t nameSpace;
    uint8_t fileFlags;
    uint8_t length;       // UTF-16 code units
    bool converted;
    uint64_t modified;    // NTFS time
    uint8_t units[2 * 255];
    // Set by convertRecordName:
    uint16_t dosTime;
    uint16_t dosDate;
    uint8_t text[36];     // converted, blank-padded
    uint8_t basis[6];     // for a made-up 8.3 name
    uint8_t basisLength;
    uint8_t extension[3];
    uint8_t extensionLength;
    uint8_t shortName[11];  // the 8.3 split in upper case, for DOS names
    // A long name that is itself a valid 8.3 name gives that name, in upper
    // case, to an entry without a DOS name (as Windows would make it); set
    // by standsAsItIs.
    uint8_t plainName[11];
};
constexpr uint16_t maxRecordNames = 256;
extern RecordName recordNames[maxRecordNames];
extern uint16_t recordNameCount;
// The directory flag of the base record read last (recordBuffer may hold
// one of its extension records by now).
extern bool recordDirectory;

// Takes the $FILE_NAME value into recordNames; 0 when it does not fit
// its attribute.
uint16_t collectName(const uint8_t* value, uint32_t valueLength);

// Fills in the converted fields of `name` (once).
void convertRecordName(RecordName& name);
// Whether the long name is a valid 8.3 name as it stands (see plainName).
bool standsAsItIs(RecordName& name);
// The 8.3 split of a DOS name in DOS's upper case, in `scratch` (11
// bytes) or in the name.
const uint8_t* dosShortName(RecordName& name, uint8_t* scratch);

// The 8.3 name made for an entry that has only a long name.
void makeShortName(RecordName& name, uint32_t record, uint32_t recordCount, uint32_t folder,
                   const TakenShortName* taken, uint16_t takenCount, uint8_t* shortName);

// The upper-case 8.3 split of a converted long name when it is a valid
// DOS file name as it stands; false otherwise.
bool plainShortName(const uint8_t* name, uint16_t length, uint8_t* shortName);

// Which of the record's names in `folder` a made-up 8.3 name comes from
// when the record has no DOS name there: the last Win32 name, else the
// last POSIX name; -1 when there is a DOS name or no long name.
int16_t nameForMadeUpShortName(uint32_t folder);

// DOS's upper case (dosUpperCase), and "_" for what DOS refuses in a name.
uint8_t dosCharacter(uint8_t c);

// Whether a real DOS name could equal a made-up one (in DOS's upper case).
bool looksMadeUp(const uint8_t* shortName);

}  // namespace ntfs
