// NTFS partitions: the boot sector, the MFT and its records, and the
// enumerations that find a folder's entries by their parent references.
#pragma once

#include <cstdint>

#include "fs/data_left.h"
#include "fs/mft_record.h"
#include "fs/ntfs_outcome.h"
#include "fs/record_names.h"
#include "fs/short_name_rules.h"
#include "fs/volume.h"

struct NtfsParams {
    uint8_t oemName[8];
    uint16_t bytesPerSector;
    uint8_t sectorsPerCluster;  // as stored; above 80h an exponent
    uint16_t reservedSectors;
    uint16_t sectorsPerTrack;
    uint16_t heads;
    uint32_t hiddenSectors;  // 32-bit on disk: not the start of a volume past 2 TiB
    uint64_t totalSectors;
    uint64_t mftCluster;
    uint64_t mftMirrCluster;
    uint32_t clustersPerRecord;
    uint32_t clustersPerIndexBlock;
    uint64_t serialNumber;
};

// The largest MFT record a volume reads.
constexpr uint16_t recordBufferSize = 4096;

void ntfsTimeToDos(uint64_t ntfsTime, uint16_t& dosTime, uint16_t& dosDate);

// An entry without a DOS name whose long name is a valid 8.3 name: it is
// shown under that name unless another entry of its folder has it too.
struct PlainShortName {
    uint32_t record;
    uint32_t parent;
    uint8_t name[11];
    uint8_t deleted;
    uint8_t accepted;
};

// One name of a usable record in one folder, as the first pass over the
// MFT found it: every later listing, walk level and path lookup finds the
// folder's records here instead of reading the whole MFT again. Sorted by
// folder, then record. The top bits of `record` remember what reading the
// record for a row gave; a volume of 2^29 records or more (an MFT of half
// a terabyte) keeps no index.
struct FolderEntry {
    uint32_t parent;
    uint32_t record;
};
constexpr uint32_t folderEntryRecord = 0x1FFFFFFFu;
constexpr uint32_t folderEntryChecked = 0x80000000u;  // the row was made once
constexpr uint32_t folderEntryShown = 0x40000000u;    // and the folder shows it
constexpr uint32_t folderEntryLinked = 0x20000000u;   // under more than one name (hard links)

// Most entries the folder index of one volume may hold (8 bytes each); a
// volume with more names is enumerated the old way, a pass per folder.
// Tests lower it to make a volume fall back.
extern uint32_t folderIndexLimit;

// A name of a deleted record in a folder whose record no longer holds it:
// listed in the orphan folder instead. Sorted by record, then folder.
struct OrphanName {
    uint32_t record;
    uint32_t parent;
};

// An entry a folder's own index names whose record cannot be read: what a
// listing tells of and a copy counts as not copied.
struct UnreadableEntry {
    uint32_t record;
    bool folder;
    uint8_t shortName[11];
};

struct MftSummary;
class ClusterBitmap;

class NtfsVolume : public Volume {
public:
    static constexpr uint32_t rootRecord = 5;
    static constexpr uint32_t firstUserRecord = 12;

    NtfsVolume(SectorSource* sectorSource, ProgressCallback progressCallback);
    ~NtfsVolume() override;

    uint16_t isNtfs(uint32_t unused) override;
    uint8_t listFolder(uint32_t folder, uint16_t page) override;
    uint8_t listDeletedFolder(uint32_t folder, uint16_t page) override;
    uint32_t sectorToCluster(uint64_t sector) override;
    uint16_t openFile(uint32_t record) override;
    void walkTree(uint32_t folder, TreeVisitor visitor) override;
    void scanVolume(ScanVisitor visitor) override;
    void walkLongName(LongName& name) override { rowLongNameUnits(name); }
    uint64_t clusterToSector(uint32_t cluster) override;

    // Reads a record and makes currentItem of it under the names its last
    // name's folder gives (currentParent): ok, or the check that turned the
    // record away (damaged, unnamed). With loadData the record's file is
    // opened too.
    ntfs::Outcome readItem(uint32_t record, uint16_t loadData);
    // Builds currentItem from the names the last record read has in
    // `folder`; ok when it has both a long and a short name there.
    ntfs::Outcome selectNames(uint32_t folder);
    // How many rows the last record read makes in `folder`: one for each of
    // its names there but a DOS name, which goes with a long one; several
    // for hard links. selectLink builds the row of one of them.
    uint16_t linkCount(uint32_t folder) const;
    ntfs::Outcome selectLink(uint32_t folder, uint16_t link);
    // The whole long name of the row selectNames or selectLink made last (its
    // longName holds 36 characters of it), in DOS characters.
    String rowWholeLongName();
    // The same, as NTFS keeps it; length 0 when the row has none.
    void rowLongNameUnits(LongName& name) const;
    void longNameIn(uint32_t record, uint32_t folder, LongName& name) override;
    // Which of recordNames gave that row its long name; -1 for none.
    int16_t rowLongName = -1;
    // readItem without choosing currentItem's names: takes the record's
    // names, sizes and flags (recordNames, currentItem), which is what a
    // pass that looks for one folder's entries needs of every record. ok
    // when the record is no extension record and not damaged; no names
    // are left when it is not.
    ntfs::Outcome parseRecord(uint32_t record, uint16_t loadData);
    // Reads a record's sectors into recordBuffer and checks its fix-ups
    // and signature.
    ntfs::RecordRead fetchRecord(uint32_t record);
    // The record in recordBuffer, within the volume's record size.
    ntfs::MftRecord currentRecord() const;
    // Reads one record holding a piece of `base`'s unnamed $DATA and
    // appends the runs of its piece at `firstVcn`. A record that belongs
    // to another file by now gives nothing.
    ntfs::Outcome loadDataExtent(uint32_t base, uint32_t record, uint16_t loadData, uint64_t firstVcn,
                                 uint64_t& dataSize, uint16_t& compressed);

    // Why the volume did not open (ok when it did).
    ntfs::Outcome openOutcome;

    // The boot sector's parameters, as this volume's own boot sector gives
    // them: two volumes may be open at once (a panel and a browser).
    NtfsParams params;
    // The item the last record read yields, and the parent its last name
    // gives (low 32 bits of the reference).
    DirItem currentItem;
    uint32_t currentParent;
    // The names of the base record read last, in the order they were met.
    const ntfs::RecordName* names() const { return recordNames; }
    uint16_t nameCount() const { return recordNameCount; }

    uint8_t sectorsPerRecord;
    uint32_t recordCount;
    RunList* mftRuns;
    ProgressCallback progress;
    // Sectors per cluster as a number (the boot byte may be an exponent).
    uint32_t clusterSectors;
    // Real DOS names shaped like the names made for entries without one;
    // gathered once, before the first enumeration.
    // The taken DOS names of every folder, for the names an index alone
    // gives (fs/unreadable_entries.cpp).
    TakenShortName* takenNames;
    uint16_t takenCount;
    // Set once the first pass has run, or its tables were taken over.
    uint16_t firstPassDone;
    // Records the first pass could not read (a bad sector, broken fix-ups,
    // a record Windows marked BAAD, damaged attributes): their entries are
    // nowhere to be found. Which they are, in record order, unless memory
    // ran short (unreadableKnown clear).
    uint32_t unreadableRecords;
    // Whether the first pass could not read record `record`.
    bool isUnreadable(uint32_t record) const;
    // The entries folder `folder`'s index on the disk names whose records
    // the first pass could not read, or that lie past the MFT: up to `room`
    // into `entries`; answers how many there are. Reads the folder's index
    // (recordBuffer is clobbered), but only on a volume with such records.
    uint32_t unreadableEntriesOf(uint32_t folder, UnreadableEntry* entries, uint32_t room);
    uint32_t unreadableEntryCount(uint32_t folder) override;
    // Filled in the same pass: the folder index, when memory allowed it
    // (folderIndexed set); otherwise every enumeration reads every record.
    uint16_t folderIndexed;
    // Filled in the same pass: the names of deleted records whose folder is
    // gone (orphansKnown set); without the memory for them every deleted
    // entry is listed in the folder its name gives.
    OrphanName* orphanNames;
    // Non-null when those tables belong to the summary kept for the
    // partition (mft_summary.h): taken over from an earlier volume object
    // of it, or handed over at the end of this one's pass.
    MftSummary* summary;
    // The boot sector's, which tells this volume from one put in its place.
    uint64_t serialNumber;

    // Whether the name of `record` in `folder` is an orphan's: the record is
    // deleted and the folder's record no longer holds it.
    bool isOrphan(uint32_t record, uint32_t folder) const;

    // What of the open file's data is still on the disk (for a deleted
    // file: whether another file has taken its clusters since).
    DataLeft dataLeft() override;
    // $Bitmap, read when first asked for; null when it cannot be read.
    ClusterBitmap* clusterBitmap();
    // The volume's size, from its boot sector.
    uint64_t volumeSectors;

private:
    // The first pass's tables, which only the volume reads (their public
    // counterparts above say whether they were made).
    // Which records could not be read, in record order, unless memory ran
    // short (unreadableKnown clear).
    uint32_t* unreadableList = nullptr;
    uint32_t unreadableListCount = 0;
    uint32_t unreadableCapacity = 0;
    bool unreadableKnown = true;
    // Gathered in the same pass: long names that can stand as 8.3 names,
    // sorted by record then folder, and the hashes of every real DOS name
    // (sorted, the lowest bit set for a deleted entry's) that they must
    // not repeat.
    PlainShortName* plainNames = nullptr;
    uint32_t plainCount = 0;
    uint32_t plainCapacity = 0;
    uint32_t* dosNameHashes = nullptr;
    uint32_t dosHashCount = 0;
    uint32_t dosHashCapacity = 0;
    // 0 when memory ran short while gathering: then every entry without a
    // DOS name gets a made-up one, which needs no table.
    uint16_t plainUsable = 0;
    // The folder index (folderIndexed set when it was made).
    FolderEntry* folderEntries = nullptr;
    uint32_t folderEntryCount = 0;
    uint32_t folderEntryCapacity = 0;
    // How many orphanNames holds, and whether it was made.
    uint32_t orphanCount = 0;
    uint16_t orphansKnown = 0;
    ntfs::Outcome openMft(uint64_t mftSector);
    ntfs::Outcome readFirstMftRecord(uint64_t sector);
    // The runs of the unnamed $DATA of the base record `base` (number
    // `number`), its attribute list's pieces included, appended to `into`;
    // the stream's size from its first piece. What reads the MFT itself
    // and $Bitmap: streams whose every piece is known to be theirs.
    ntfs::Outcome loadStreamRuns(const ntfs::MftRecord& base, uint32_t number, RunList* into, uint64_t& dataSize);
    ntfs::Outcome loadStreamExtent(uint32_t record, uint64_t firstVcn, RunList* into, uint64_t& dataSize);
    uint8_t listPage(uint32_t folder, uint16_t page, uint16_t dotRows);
    uint8_t percentOf(uint32_t record) const;
    // The listing's progress at record `record`; false, the listing marked
    // stopped, when the user ended it there.
    bool listingGoesOn(uint32_t record);
    // One pass over the MFT before the first enumeration (first_pass.cpp),
    // reported through `report` when given; 0 when it was stopped there.
    uint16_t firstPass(ProgressCallback report);
    uint16_t recordHasParent(uint32_t folder) const;
    // The gathering of one record's taken DOS names and plain 8.3 names,
    // their settling at the end of the pass, and the answer for one entry:
    // its plain name when it may use it, else null.
    void notePlainNames(uint32_t record, uint16_t deleted);
    void settlePlainNames();
    void dropPlainNames();
    const uint8_t* plainNameOf(uint32_t record, uint32_t folder) const;
    void addTakenName(uint32_t parent, const uint8_t* name);
    // The folder index: filled record by record, sorted at the end of the
    // pass, and dropped when memory runs short (the old way serves then).
    void noteFolderEntries(uint32_t record);
    void settleFolderIndex();
    void dropFolderIndex();
    // Takes over what an earlier volume object of the partition learned;
    // false when none is kept. shareSummary hands this one's over.
    bool adoptSummary();
    void shareSummary();
    // The range of folderEntries that lists `folder`.
    void entriesOf(uint32_t folder, uint32_t& first, uint32_t& end) const;
    // The indexed form of listPage.
    uint8_t listIndexedPage(uint32_t folder, uint16_t page, uint16_t dotRows);
    // The rows the last record read makes in `folder` put on the page, the
    // first `skip` of the folder's rows passed over (`skipped` counts
    // them); answers how many rows the record makes, and sets `more` when
    // the page filled before one of them.
    uint16_t pageRows(uint32_t folder, uint32_t skip, uint32_t& skipped, bool& more);
    // The unreadable entries of `folder` for a walk, in a block of their
    // own (none: null).
    void readUnreadable(uint32_t folder, UnreadableEntry*& entries, uint32_t& count);
    // Whether the row just made of record `record` belongs in `folder`'s
    // listing: not when it is an orphan there.
    bool listedIn(uint32_t record, uint32_t folder) const;
    // The orphan folder's page; the root's last page gets its row.
    uint8_t listOrphanPage(uint16_t page);
    uint8_t withOrphanRow(uint8_t result);
    // The orphans, found in the first pass: the deleted records' names are
    // gathered, and at its end each folder they name is read once.
    struct DeletedName;
    void noteDeletedNames(uint32_t record);
    void settleOrphans();
    void settleDeletedLoops();
    void dropOrphans();
    void noteUnreadable(uint32_t record);
    void dropUnreadable();
    DeletedName* deletedNames;
    uint32_t deletedCount;
    uint32_t deletedCapacity;
    // The MFT record read last, after its fix-ups (currentRecord).
    uint8_t recordBuffer[recordBufferSize];
    // The names of the base record read last, and its directory flag
    // (recordBuffer may hold one of its extension records by now).
    ntfs::RecordName recordNames[ntfs::maxRecordNames];
    uint16_t recordNameCount = 0;
    bool recordDirectory = false;
    // Set when the progress callback stopped the listing under way.
    bool listingStopped;
    ClusterBitmap* bitmap;
    bool bitmapTried;
};
