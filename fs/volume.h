// What every opened partition is: the sector reader it is bound to, one
// page of a folder listing, and the one file whose data is open.
#pragma once

#include <cstdint>

#include "base/string.h"
#include "disk/sector_source.h"
#include "fs/data_left.h"
#include "fs/dir_item.h"
#include "fs/run_list.h"

// Percentage 0..99 → non-zero to go on, 0 to stop.
using ProgressCallback = uint16_t (*)(uint8_t percent);
// A folder-end call has folder 1, record 0, size 0, deleted 0,
// compressed 0 and an empty name.
using TreeVisitor = uint16_t (*)(uint16_t folder, uint32_t record, uint64_t size, uint16_t deleted,
                                 uint16_t compressed, String name);
using ScanVisitor = uint16_t (*)(uint16_t percent, uint16_t folder, uint32_t parent, uint16_t deleted,
                                 uint64_t size, uint16_t time, uint16_t date, String name, String path);

// An 8.3 name as text: the trimmed base, then a dot and the trimmed
// extension when there is one.
String shortNameText(const uint8_t* shortName);

// Answers of compressedUnitAt.
constexpr uint16_t unitNone = 0;         // no compressed unit starts here: read sector by sector
constexpr uint16_t unitCompressed = 1;   // LZNT1 data in the unit's stored sectors
constexpr uint16_t unitUndecodable = 2;  // compressed, but in a form this program cannot decode

class Volume {
public:
    // Volume sectors are 64-bit; no volume reaches this one.
    static constexpr uint64_t failedSector = ~uint64_t(0);

    explicit Volume(SectorSource* sectorSource);
    // Does not close an open file: callers close first.
    virtual ~Volume();
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;

    // Only NtfsVolume does anything useful with these.
    virtual uint16_t isNtfs(uint32_t unused);
    virtual uint8_t listFolder(uint32_t folder, uint16_t page);
    virtual uint8_t listDeletedFolder(uint32_t folder, uint16_t page);
    virtual uint32_t sectorToCluster(uint64_t sector);
    virtual uint16_t openFile(uint32_t record);
    virtual void walkTree(uint32_t folder, TreeVisitor visitor);
    virtual void scanVolume(ScanVisitor visitor);
    virtual uint64_t clusterToSector(uint32_t cluster);
    virtual uint32_t nullOperation(uint32_t unused);
    // What of the open file's data is still on the disk; only NTFS can tell
    // (a deleted file's clusters may be another file's by now).
    virtual DataLeft dataLeft();
    // How many entries of `folder` cannot be read: its own index names them,
    // but no record of theirs tells of them.
    virtual uint32_t unreadableEntryCount(uint32_t folder);
    // The whole long name of the entry a walk visits (walkEntry's holds 36
    // characters of it); length 0 where none is known.
    virtual void walkLongName(LongName& name);
    // The whole long name `record` has in `folder`, its record read for it
    // (which closes the open file); length 0 where none is known.
    virtual void longNameIn(uint32_t record, uint32_t folder, LongName& name);

    uint16_t isValid() const { return valid; }
    uint16_t itemCountValue() const { return itemCount; }

    // The volume sector read, 0 for a hole or resident data, failedSector
    // when the read fails, the index lies past the runs or nothing is open.
    uint64_t readFileSector(uint32_t index);
    // How many sectors of the open file from stream sector `index` on read
    // as zeros without a read: the rest of a hole, or of a run past the
    // initialized size. 0 for data, resident data and past the runs.
    uint32_t zeroSectorsAt(uint32_t index) const;
    // What the open file holds at stream sector `index` when it is read
    // unit by unit. unitCompressed when a unit whose data is compressed
    // starts there: the volume sector of its first stored sector, how
    // many sectors hold its compressed data (read them with
    // readUnitSectors) and the unit's size in sectors. unitUndecodable
    // when the stream is compressed in units of another size than 16
    // clusters, or the unit holds data after a hole. unitNone otherwise:
    // not a unit's first sector, a stream that is not compressed, a unit
    // stored whole or one that is all hole; read it sector by sector.
    uint16_t compressedUnitAt(uint32_t index, uint64_t& firstSector, uint32_t& sectorCount,
                              uint32_t& unitSize);
    // The `count` stored sectors of the compressed unit at stream sector
    // `index`, in stream order, into `block` (count * 512 bytes): the runs
    // may split them anywhere. 1 when all were read.
    uint16_t readUnitSectors(uint32_t index, uint32_t count, uint8_t* block);
    void closeFile();

    void sortItems();
    String formatRow(uint16_t i, uint16_t dosView);
    String itemDosName(uint16_t i);
    String itemLongName(uint16_t i);
    uint32_t itemRecord(uint16_t i);
    uint64_t itemSize(uint16_t i);
    uint16_t itemIsFolder(uint16_t i);
    uint16_t itemIsDeleted(uint16_t i);
    uint16_t itemIsCompressed(uint16_t i);
    uint16_t itemDataElsewhere(uint16_t i);

    SectorSource* source;
    uint16_t valid;
    // The boot note the derived constructors look at: 1 when sector 0 was
    // read and ends with 55h AAh.
    uint16_t bootSigned;
    // Rows of the page in items.
    uint16_t itemCount;
    DirItem items[itemsPerPage];
    // The entry a walk is visiting, for a visitor that needs more of it than
    // its arguments (its time); valid during the visit only.
    DirItem walkEntry;
    RunList* fileRuns;
    uint8_t* fileData;
    // Bytes of the open stream that hold written data; the rest up to its
    // size was never written and reads as zeros (NTFS's initialized size).
    uint64_t fileInitialized;
    // Sectors per compression unit of the open file's stream; 0 when the
    // stream is not compressed, or compressed in units this program does
    // not decode: fileUnitUndecodable is then set.
    uint32_t unitSectors;
    uint16_t fileUnitUndecodable;
    // Length of the resident copy in fileData.
    uint32_t fileDataLength;
    // Non-zero while the open file's stream is a placeholder for data that
    // Windows keeps elsewhere (WOF): what it reads is not the file.
    uint16_t fileDataElsewhere;
    // Non-zero when the open stream holds 4 GiB or more: sizes here are
    // 32-bit, so such a file cannot be read whole, nor held by DOS.
    uint16_t fileOversized;
};
