// Disks with a GUID partition table, made by sfdisk (label gpt) and then
// damaged, made hybrid or given entries no tool writes: the tree rows,
// the letters and what the rows carry of their table entries.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "disk/gpt.h"
#include "disk/partitions.h"
#include "fixtures/disk_builder.h"
#include "tools/disk_machine.h"
#include "outcome_print.h"

namespace {

// 192 MiB: the ESP at 2048, the MSR at 83968, the NTFS partition at
// 116736, the Linux partition at 247808, 1 MiB free at the end (which
// holds the backup table: its entries at 393183, its header at 393215).
const char gptDisk[] =
    "disk 192M table=gpt name=gpt-scan\n"
    "primary size=40M type=esp fs=fat32 label=ESP name=\"EFI system partition\"\n"
    "primary size=16M type=msr name=\"Microsoft reserved partition\"\n"
    "primary size=64M fs=ntfs label=WINDOWS name=\"Basic data partition\"\n"
    "primary type=linux name=\"Linux filesystem\"\n";
constexpr uint32_t total = 393216;

const std::string primaryHeaderGone = "poke sector=1 hex=00\n";
const std::string backupHeaderGone = "poke sector=393215 hex=00\n";
// The hybrid entries point at the ESP and the NTFS partition; the NTFS
// one comes first in the master boot record.
const std::string hybridEntries =
    "entry sector=0 slot=1 type=07 start=116736 size=131072\n"
    "entry sector=0 slot=2 type=0c start=2048 size=81920\n";

struct Row {
    uint8_t kind;
    uint8_t hasLetter;
    uint8_t index;  // letter index when lettered, else the disk index
    uint8_t type;
    uint64_t start, length;
    int gptKind;  // of the row's GPT entry; -1 for a row of none
    bool operator==(const Row& o) const {
        return kind == o.kind && hasLetter == o.hasLetter && index == o.index && type == o.type && start == o.start &&
               length == o.length && gptKind == o.gptKind;
    }
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{kind " << int(r.kind) << (r.hasLetter ? ", letter " : ", disk ") << int(r.index) << ", type "
              << std::hex << int(r.type) << std::dec << ", " << r.start << ", " << r.length << ", gpt " << r.gptKind
              << "}";
}

std::vector<Row> rows() {
    std::vector<Row> out;
    for (int i = 0; i < driveCount; ++i) {
        const DriveEntry& e = DriveTable[i];
        int kind = e.gpt ? gptPartitions[e.gpt - 1].kind : -1;
        out.push_back({e.kind, e.hasLetter, e.index, e.type, e.start, e.length, kind});
    }
    return out;
}

struct Letter {
    int index;
    uint8_t type;
    uint32_t start, sectors;
};

class GptScan : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() { machine::closeDisks(); }
    static void scan(const std::string& description) {
        std::string error;
        ASSERT_TRUE(machine::openDiskImage(fixtures::buildDisk(description), error)) << error;
    }
    static void expectLetters(const std::vector<Letter>& letters) {
        int next = 2;
        for (const Letter& l : letters) {
            SCOPED_TRACE(l.index);
            const LetterEntry& e = letterTable[l.index];
            EXPECT_EQ(+e.valid, 1);
            EXPECT_EQ(+e.disk, 2);
            EXPECT_EQ(+e.type, l.type);
            EXPECT_EQ(e.ebrLba, 0u);
            EXPECT_EQ(e.relStart, l.start);
            EXPECT_EQ(e.sectors, l.sectors);
            next = l.index + 1;
        }
        EXPECT_EQ(+letterTable[next].valid, 0);
    }
};

const Row diskRow = {kindDisk, 1, 2, 0, 0, total, -1};
const std::vector<Row> gptRows = {
    diskRow,
    {kindFree, 1, 2, 0, 0, 2048, -1},
    {kindPrimary, 1, 2, 0x0C, 2048, 81920, gptEfiSystem},
    {kindPrimary, 0, 2, 0, 83968, 32768, gptMsReserved},
    {kindPrimary, 1, 3, 0x07, 116736, 131072, gptBasicData},
    {kindPrimary, 0, 2, 0, 247808, 143360, gptLinuxData},
    {kindFree, 1, 2, 0, 391168, 2048, -1},
};
const std::vector<Letter> gptLetters = {{2, 0x0C, 2048, 81920}, {3, 0x07, 116736, 131072}};

TEST_F(GptScan, PartitionsFromTheTableOrItsBackup) {
    struct Case {
        const char* what;
        std::string damage;
        DiskOutcome primary;  // the table at sector 1; the backup is read when it is not ok
    };
    // Each damage leaves one sound table: the rows and letters stay those
    // of the undamaged disk.
    const Case cases[] = {
        {"sound", "", DiskOutcome::ok},
        {"primary signature", primaryHeaderGone, DiskOutcome::noGptSignature},
        {"primary header CRC", "poke sector=1 at=40 hex=FF\n", DiskOutcome::headerCrcMismatch},
        // The ESP's name in the primary array: "XFI system partition".
        {"primary entry array", "poke sector=2 at=56 hex=58\n", DiskOutcome::entryArrayCrcMismatch},
        {"backup signature", backupHeaderGone, DiskOutcome::ok},
        {"hybrid", hybridEntries, DiskOutcome::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        scan(gptDisk + c.damage);
        EXPECT_EQ(rows(), gptRows);
        expectLetters(gptLetters);
        ASSERT_EQ(+gptDisks[2].count, 4);
        const GptPartition& esp = gptPartitions[gptDisks[2].first];
        EXPECT_EQ(esp.name[0], 'E');
        EXPECT_EQ(esp.name[19], 'n');
        EXPECT_EQ(esp.name[20], 0);
        EXPECT_EQ(esp.last, 83967u);
        EXPECT_EQ(scanReports[2].gpt[0], c.primary);
        EXPECT_EQ(scanReports[2].gpt[1], c.primary == DiskOutcome::ok ? DiskOutcome::notRead : DiskOutcome::ok);
    }
}

TEST_F(GptScan, WithBothTablesDamagedTheMasterBootRecordCounts) {
    struct Case {
        const char* what;
        std::string damage;
        std::vector<Row> rows;
        std::vector<Letter> letters;
        DiskOutcome primary, backup;
    };
    // The protective entry starts inside the first track, where no entry
    // is listed: the disk shows as free, as it always has. A hybrid table's
    // own entries are then the partitions, letters in table order.
    const Case cases[] = {
        {"both headers", primaryHeaderGone + backupHeaderGone, {diskRow, {kindFree, 1, 2, 0, 63, total - 63, -1}}, {},
         DiskOutcome::noGptSignature, DiskOutcome::noGptSignature},
        {"primary header and backup entries", primaryHeaderGone + "poke sector=393183 at=56 hex=58\n",
         {diskRow, {kindFree, 1, 2, 0, 63, total - 63, -1}}, {}, DiskOutcome::noGptSignature,
         DiskOutcome::entryArrayCrcMismatch},
        {"hybrid, both headers", hybridEntries + primaryHeaderGone + backupHeaderGone,
         {diskRow,
          {kindFree, 1, 2, 0, 0, 2048, -1},
          {kindPrimary, 1, 3, 0x0C, 2048, 81920, -1},
          {kindFree, 1, 2, 0, 83968, 32768, -1},
          {kindPrimary, 1, 2, 0x07, 116736, 131072, -1},
          {kindFree, 1, 2, 0, 247808, total - 247808, -1}},
         {{2, 0x07, 116736, 131072}, {3, 0x0C, 2048, 81920}},
         DiskOutcome::noGptSignature, DiskOutcome::noGptSignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        scan(gptDisk + c.damage);
        EXPECT_EQ(+gptDisks[2].used, 0);
        EXPECT_EQ(rows(), c.rows);
        expectLetters(c.letters);
        EXPECT_EQ(scanReports[2].gpt[0], c.primary);
        EXPECT_EQ(scanReports[2].gpt[1], c.backup);
    }
}

TEST_F(GptScan, EntriesOutOfOrderAndPastThirtyTwoBits) {
    // Entry 4: BIOS boot in the first MiB, before the ESP on the disk but
    // after every other entry in the table; its free run comes before it.
    // Entry 5 starts at 2^32 + 2048, past the disk's end: if its position
    // were cut to 32 bits it would find the ESP's FAT32 boot sector. Entry
    // 6 starts on the NTFS partition and ends past 2^32: its first sector
    // holds the NTFS boot sector, so it gets a letter of its own.
    scan(gptDisk + std::string("gpt-entry index=4 first=1024 last=2047 type=bios name=\"BIOS boot\"\n"
                               "gpt-entry index=5 first=4294969344 last=4294971391 type=basic name=Far\n"
                               "gpt-entry index=6 first=116736 last=4294972296 type=basic name=Long\n"));
    std::vector<Row> expected = {
        diskRow,
        {kindPrimary, 1, 2, 0x0C, 2048, 81920, gptEfiSystem},
        {kindPrimary, 0, 2, 0, 83968, 32768, gptMsReserved},
        {kindPrimary, 1, 3, 0x07, 116736, 131072, gptBasicData},
        {kindPrimary, 0, 2, 0, 247808, 143360, gptLinuxData},
        {kindFree, 1, 2, 0, 0, 1024, -1},
        {kindPrimary, 0, 2, 0, 1024, 1024, gptBiosBoot},
        {kindPrimary, 0, 2, 0, 4294969344u, 2048, gptBasicData},
        {kindPrimary, 1, 4, 0x07, 116736, 4294972296u - 116736 + 1, gptBasicData},
    };
    EXPECT_EQ(rows(), expected);
    std::vector<Letter> letters = gptLetters;
    letters.push_back({4, 0x07, 116736, 4294972296u - 116736 + 1});
    expectLetters(letters);
}

TEST_F(GptScan, FileSystemsAreKnownByTheirBootSectors) {
    // Basic data partitions of every FAT and NTFS, one never formatted, and
    // a Linux partition that holds a FAT volume all the same.
    scan("disk 112M table=gpt name=gpt-fs\n"
         "primary size=4M fs=fat12\n"
         "primary size=20M fs=fat16\n"
         "primary size=40M fs=fat32\n"
         "primary size=8M type=basic\n"
         "primary size=8M fs=ntfs\n"
         "primary size=16M type=linux fs=fat16\n");
    const uint8_t types[] = {0x01, 0x0E, 0x0C, 0, 0x07, 0x0E};
    int letter = 2;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const GptPartition& p = gptPartitions[gptDisks[2].first + i];
        EXPECT_EQ(p.hasLetter, types[i] != 0);
        if (!types[i]) continue;
        EXPECT_EQ(+p.letter, letter);
        EXPECT_EQ(+letterTable[letter].type, types[i]);
        EXPECT_EQ(letterTable[letter].relStart, p.first);
        ++letter;
    }
}

TEST(GptTypes, NamesOfTypeGuids) {
    struct Case {
        uint8_t guid[16];
        GptKind kind;
        const char* tree;
        const char* full;
    };
    // As the tables store them: the first three groups little-endian.
    const Case cases[] = {
        {{0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11, 0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B},
         gptEfiSystem, "EFI system", "EFI system"},
        {{0x16, 0xE3, 0xC9, 0xE3, 0x5C, 0x0B, 0xB8, 0x4D, 0x81, 0x7D, 0xF9, 0x2D, 0xF0, 0x02, 0x15, 0xAE},
         gptMsReserved, "MS reserved", "Microsoft reserved"},
        {{0xA4, 0xBB, 0x94, 0xDE, 0xD1, 0x06, 0x40, 0x4D, 0xA1, 0x6A, 0xBF, 0xD5, 0x01, 0x79, 0xD6, 0xAC},
         gptRecovery, "Recovery", "Windows recovery"},
        {{0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47, 0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4},
         gptLinuxData, "Linux data", "Linux data"},
        // The Linux data GUID with its first group read big-endian.
        {{0x0F, 0xC6, 0x3D, 0xAF, 0x83, 0x84, 0x72, 0x47, 0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4},
         gptUnknown, "Unknown", "Unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gptKindOf(c.guid), c.kind) << c.full;
        EXPECT_STREQ(gptShortName(c.kind), c.tree);
        EXPECT_STREQ(gptTypeName(c.kind), c.full);
    }
    for (uint8_t k = 0; k < gptKindCount; ++k) EXPECT_LE(std::string(gptShortName(k)).size(), 15u) << int(k);
}

}  // namespace

TEST(BootSectorType, EachRefusalNamesItsCheck) {
    // A FAT16 parameter block of 20,000 sectors: 1 reserved, 2 FATs of 20,
    // 512 root entries, 4 sectors a cluster.
    auto fat16 = [] {
        std::vector<uint8_t> s(512, 0);
        s[0x00] = 0xEB;
        s[0x0B] = 0x00, s[0x0C] = 0x02;
        s[0x0D] = 4;
        s[0x0E] = 1;
        s[0x10] = 2;
        s[0x11] = 0x00, s[0x12] = 0x02;
        s[0x13] = uint8_t(20000 & 0xFF), s[0x14] = uint8_t(20000 >> 8);
        s[0x15] = 0xF8;
        s[0x16] = 20;
        s[510] = 0x55, s[511] = 0xAA;
        return s;
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        DiskOutcome outcome;
        uint8_t type;
    };
    const Case cases[] = {
        {"sound FAT16", [](std::vector<uint8_t>&) {}, DiskOutcome::ok, 0x0E},
        {"few clusters: FAT12", [](std::vector<uint8_t>& s) { s[0x13] = 0x00, s[0x14] = 0x20; }, DiskOutcome::ok, 0x01},
        {"NTFS", [](std::vector<uint8_t>& s) { std::memcpy(&s[3], "NTFS    ", 8); }, DiskOutcome::ok, 0x07},
        {"no signature", [](std::vector<uint8_t>& s) { s[511] = 0; }, DiskOutcome::noBootSignature, 0},
        {"no jump", [](std::vector<uint8_t>& s) { s[0] = 0; }, DiskOutcome::notFatParameters, 0},
        {"cluster of 3 sectors", [](std::vector<uint8_t>& s) { s[0x0D] = 3; }, DiskOutcome::notFatParameters, 0},
        {"media byte", [](std::vector<uint8_t>& s) { s[0x15] = 0x12; }, DiskOutcome::notFatParameters, 0},
        {"FATs fill the volume", [](std::vector<uint8_t>& s) { s[0x13] = 40, s[0x14] = 0; }, DiskOutcome::fatLayoutUnusable, 0},
        {"FAT32 without a FAT size", [](std::vector<uint8_t>& s) { s[0x16] = 0; }, DiskOutcome::fatLayoutUnusable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> sector = fat16();
        c.damage(sector);
        uint8_t type = 0xFF;
        EXPECT_EQ(classifyBootSector(ByteView(sector.data(), sector.size()), type), c.outcome);
        EXPECT_EQ(+type, c.type);
        EXPECT_EQ(+bootSectorType(ByteView(sector.data(), sector.size())), c.type);
    }
    uint8_t type = 0xFF;
    std::vector<uint8_t> cut = fat16();
    EXPECT_EQ(classifyBootSector(ByteView(cut.data(), 511), type), DiskOutcome::noBootSignature);
}
