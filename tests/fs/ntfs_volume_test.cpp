// The boot sector, MFT records and their fix-ups, on a volume mkntfs made
// and then damaged one field at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/disk_builder.h"
#include "fixtures/large_mft_disk.h"
#include "fs/attribute.h"
#include "fs/ntfs_volume.h"
#include "fs/run_list.h"
#include "image_source.h"
#include "ntfs_images.h"
#include "outcome_print.h"
#include "support/run_program.h"

using namespace fs_testing;
using ntfs::Outcome;

namespace {

// Reads a little-endian word straight from the raw image, so the value is the one on disk, before
// fix-ups are applied.
uint16_t le16At(const std::vector<uint8_t>& bytes, size_t at) { return ByteView(bytes.data(), bytes.size()).le16(at); }

// Goes through a string because readFile returns one; the copy turns its chars into unsigned bytes
// that tests can compare and overwrite.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::string bytes = testing_support::readFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A fresh mkntfs volume held in memory, so a test can damage it.
class MkntfsVolume : public ::testing::Test {
protected:
    // The work directory carries the test's name, so two tests do not share an image. When mkntfs
    // is missing the skip leaves source null, and gtest does not run the test body.
    void SetUp() override {
        std::string dir = testing_support::freshWorkDir("ntfs_volume_" + std::string(
            ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The 8 is the size in MiB: the first test expects 8 * 2048 sectors less one.
        image = makeNtfsVolume(dir, "volume.img", 8);
        if (image.empty()) GTEST_SKIP() << "mkntfs is not installed";
        source = std::make_unique<MemorySource>(fileBytes(image));
    }

    // Byte offset in the image of byte `at` of record `record`, found
    // through the volume's own MFT runs.
    size_t recordByte(NtfsVolume& volume, uint32_t record, uint32_t at) {
        // The sector is mapped on its own, so a record need not lie in one piece. Byte 1022 of
        // record 3, at two sectors per record, is byte 510 of MFT sector 3 * 2 + 1 = 7. The
        // widening to size_t comes before the multiplication by 512, which could overflow 32 bits.
        uint32_t sector = volume.mftRuns->mapSector(record * volume.sectorsPerRecord + at / 512);
        return size_t(sector) * 512 + at % 512;
    }

    // Offset inside record `record` of its first attribute of `type`.
    uint32_t attributeAt(NtfsVolume& volume, uint32_t record, uint32_t type) {
        // Fetching makes this the volume's current record, in place of whatever was read before.
        // The walk below then points into that buffer, and the distance from its start is the
        // offset, which holds for the record on disk too.
        EXPECT_EQ(volume.fetchRecord(record).outcome, Outcome::ok);
        ntfs::AttributeIterator walk(volume.currentRecord());
        ntfs::Attribute a;
        while (walk.next(a))
            if (a.type == type) return uint32_t(a.bytes.data() - volume.currentRecord().bytes().data());
        ADD_FAILURE() << "no attribute " << type << " in record " << record;
        return 0;
    }

    // Maps each byte separately, so a change may cross a sector border. The volume passed in
    // supplies the MFT runs and must have been opened before record 0 was damaged. The last two
    // bytes of a sector hold the sequence number on disk, so a value put there is not what a
    // reader sees after fix-ups.
    void put(NtfsVolume& volume, uint32_t record, uint32_t at, std::vector<uint8_t> bytes) {
        for (size_t k = 0; k < bytes.size(); ++k) source->bytes[recordByte(volume, record, at + uint32_t(k))] = bytes[k];
    }

    // Path of the image file, kept for the command line tools. Damage done to source->bytes does
    // not reach this file.
    std::string image;
    // Volumes get this as a raw pointer, so it has to outlive them and must not be replaced while
    // one is in use.
    std::unique_ptr<MemorySource> source;
};

}  // namespace

TEST_F(MkntfsVolume, OpensAndCountsItsRecords) {
    NtfsVolume volume(source.get(), nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    EXPECT_EQ(volume.isNtfs(0), 1);
    EXPECT_EQ(volume.itemCount, 0);
    EXPECT_EQ(volume.sectorsPerRecord, 2);
    EXPECT_EQ(volume.params.sectorsPerCluster, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(volume.params.oemName), 8), "NTFS    ");
    // NTFS leaves the last sector of the partition out of its count, for the backup boot sector:
    // 16384 - 1 = 16383.
    EXPECT_EQ(volume.params.totalSectors, 8u * 2048 - 1);
    // Takes the size of the unnamed data attribute (type 128) of record 0 from istat. Without the
    // tool, or with output of another shape, the string is empty and the comparison is skipped.
    std::string mftSize = commandOutput("istat -f ntfs '" + image + "' 0 | sed -n 's/.*\\$DATA (128-.*size: \\([0-9]*\\).*/\\1/p'");
    if (!mftSize.empty()) {
        EXPECT_EQ(volume.recordCount, std::stoul(mftSize) / 1024);
    }
    EXPECT_EQ(volume.clusterToSector(1000), 8000u);
    // Nine sectors past the start of the MFT is the second sector of the next cluster, so the
    // division has to round down.
    EXPECT_EQ(volume.sectorToCluster(volume.params.mftCluster * 8 + 9), volume.params.mftCluster + 1);
    // Sector 0 lies below the MFT, and for such sectors the answer is 0xFFFFFFFF instead of a
    // cluster number.
    EXPECT_EQ(volume.sectorToCluster(0), 0xFFFFFFFFu);
}

TEST_F(MkntfsVolume, BootSectorChecks) {
    // A case overwrites one byte of the boot sector, and in a multi-byte field its position sets
    // the weight. The sector count starts at 0x28, so a 1 at 0x2C adds 2^32 and a 1 at 0x2E adds
    // 2^48. The MFT cluster starts at 0x30, so 0x20 at 0x37 adds 2^61, and times eight that is
    // 2^64, which is 0 in 64 bits.
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
        uint16_t valid;
        Outcome outcome;
    } cases[] = {
        {"any OEM identifier", 0x03, 'X', 1, Outcome::ok},
        {"media descriptor F0h", 0x15, 0xF0, 0, Outcome::notNtfsBootFields},
        {"byte 10h not zero", 0x10, 1, 0, Outcome::notNtfsBootFields},
        {"bytes 11h-12h not zero", 0x12, 1, 0, Outcome::notNtfsBootFields},
        {"bytes 16h-17h not zero", 0x16, 1, 0, Outcome::notNtfsBootFields},
        {"no signature", 0x1FE, 0, 0, Outcome::noBootSignature},
        // Eight sectors per cluster written as an exponent, the way Windows
        // writes clusters above 64 KB.
        {"sectors per cluster as 2^(256 - FDh)", 0x0D, 0xFD, 1, Outcome::ok},
        {"sectors per cluster 0", 0x0D, 0, 0, Outcome::clusterSizeUnusable},
        {"sectors per cluster 2^127", 0x0D, 0x81, 0, Outcome::clusterSizeUnusable},
        // Sector numbers are 64-bit: a count past 2^32 is a volume like any
        // other, an MFT past 2^32 clusters is looked for there.
        {"more than 2^32 sectors", 0x2C, 1, 1, Outcome::ok},
        {"2^48 sectors", 0x2E, 1, 0, Outcome::volumeTooLarge},
        {"MFT cluster above 2^32", 0x34, 1, 0, Outcome::readFailed},
        {"MFT cluster past any disk", 0x36, 1, 0, Outcome::mftOutOfReach},
        // 2^61 clusters more than the real MFT cluster: times eight sectors
        // that wraps 64 bits back onto the real MFT.
        {"MFT cluster that wraps 64 bits", 0x37, 0x20, 0, Outcome::mftOutOfReach},
    };
    for (const Case& c : cases) {
        // A copy for each case, so the damage of one does not carry over into the next.
        MemorySource damaged(source->bytes);
        damaged.bytes[c.offset] = c.value;
        NtfsVolume volume(&damaged, nullptr);
        EXPECT_EQ(volume.isValid(), c.valid) << c.what;
        EXPECT_EQ(volume.openOutcome, c.outcome) << c.what;
        EXPECT_EQ(volume.itemCount, 0) << c.what;
        if (c.valid) {
            // Both ways of writing the size must come out as 8 sectors: the plain 8, and FDh as
            // 2^(256 - 253) = 2^3.
            EXPECT_EQ(volume.clusterSectors, 8u) << c.what;
        }
    }
    // A volume without a source must be constructible; it reports the same outcome as a disk
    // without a boot signature.
    EXPECT_EQ(NtfsVolume(nullptr, nullptr).isValid(), 0);
    EXPECT_EQ(NtfsVolume(nullptr, nullptr).openOutcome, Outcome::noBootSignature);
}

TEST_F(MkntfsVolume, RecordsThatFailTheirChecks) {
    NtfsVolume volume(source.get(), nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    // Shows that the undamaged record passes, so a refusal further down comes from the damage.
    ASSERT_EQ(ntfs::passed(volume.readItem(3, 0)), 1) << "$Volume reads";
    std::vector<uint8_t> good = source->bytes;
    uint16_t firstAttribute = le16At(good, recordByte(volume, 3, 0x14));
    uint32_t fileName = attributeAt(volume, 3, ntfs::typeFileName);
    // Offset 0x14 of a resident attribute holds where its value starts. Byte 0x40 of a $FILE_NAME
    // value is the name's length in characters, which one of the cases raises to 255.
    uint16_t nameValue = le16At(good, recordByte(volume, 3, fileName + 0x14));

    // at counts from the start of record 3, and multi-byte values are little-endian: {0xF8, 0x03}
    // is 1016, where an array of three words still fits in 1024 bytes, while {0xFF, 0x03} is 1023,
    // where it does not. A count of 4 means three strides, 1536 bytes, and a count of 9 means
    // eight, 4096 bytes.
    struct Case {
        const char* what;
        uint32_t at;
        std::vector<uint8_t> bytes;
        Outcome outcome;  // the check that turns the record away
    } cases[] = {
        {"torn sector 1", 1022, {0x12, 0x34}, Outcome::tornSector},
        {"torn sector 0", 510, {0x12, 0x34}, Outcome::tornSector},
        {"update sequence count 10", 6, {10, 0}, Outcome::fixupCountTooLarge},
        {"update sequence count 9, strides past a 1 KiB record", 6, {9, 0}, Outcome::fixupStridesOutside},
        {"update sequence array moved near the end: its number no longer matches", 4, {0xF8, 0x03},
         Outcome::tornSector},
        {"update sequence array past the record's end", 4, {0xFF, 0x03}, Outcome::fixupArrayOutside},
        {"update sequence count 4, a third stride", 6, {4, 0}, Outcome::fixupStridesOutside},
        {"signature", 0, {'F', 'I', 'L', 'X'}, Outcome::badSignature},
        {"bytes in use past the record", 0x18, {0x01, 0x08, 0, 0}, Outcome::attributesOutside},
        {"first attribute inside the header", 0x14, {0x10, 0}, Outcome::attributesOutside},
        {"attribute length 0", firstAttribute + 4u, {0, 0, 0, 0}, Outcome::attributeLength},
        {"attribute past the bytes in use", firstAttribute + 4u, {0xF0, 0x03, 0, 0}, Outcome::attributeLength},
        {"a piece of another record", 0x20, {40, 0, 0, 0}, Outcome::extensionRecord},
        {"a name longer than its attribute", fileName + nameValue + 0x40u, {0xFF}, Outcome::fileNameCut},
        {"an attribute name past its attribute", fileName + 9u, {0xFF}, Outcome::attributeNameOutside},
        {"a value past its attribute", fileName + 0x10u, {0xFF, 0x01, 0, 0}, Outcome::valueOutside},
        {"no name (the $FILE_NAME made an object id)", fileName, {0x40}, Outcome::unnamed},
    };
    for (const Case& c : cases) {
        // The volume stays open while the bytes under it change, so these cases test the reading
        // of a record and not the opening of a volume.
        source->bytes = good;
        for (size_t k = 0; k < c.bytes.size(); ++k) source->bytes[recordByte(volume, 3, c.at + uint32_t(k))] = c.bytes[k];
        EXPECT_EQ(volume.readItem(3, 0), c.outcome) << c.what;
        EXPECT_EQ(ntfs::passed(volume.readItem(3, 0)), 0) << c.what;
        EXPECT_EQ(volume.openFile(3), 0) << c.what;
        // A failed open leaves nothing open: no data of the record read.
        EXPECT_EQ(volume.fileData, nullptr) << c.what;
        EXPECT_EQ(volume.fileRuns, nullptr) << c.what;
        // With no file open, a sector read has to report failure and not return data of a file
        // opened earlier.
        EXPECT_EQ(volume.readFileSector(0), Volume::failedSector) << c.what;
    }
    source->bytes = good;
    // A count of 1 would check no stride, and the torn tails would stay:
    // the record is refused.
    source->bytes[recordByte(volume, 3, 6)] = 1;
    EXPECT_EQ(ntfs::passed(volume.readItem(3, 0)), 0);
    source->bytes = good;
    // The same volume reads the record again after the refusals, so a failed read leaves nothing
    // behind that spoils the next.
    EXPECT_EQ(ntfs::passed(volume.readItem(3, 0)), 1);
    EXPECT_EQ(volume.readItem(3, 0), Outcome::ok);
    // A reference past the MFT's runs, and one whose sectors 32 bits cannot
    // address, read nothing.
    EXPECT_EQ(volume.readItem(volume.recordCount + 4096, 0), Outcome::recordOutOfReach);
    EXPECT_EQ(volume.readItem(0x7FFFFFFFu, 0), Outcome::recordOutOfReach);
}

TEST_F(MkntfsVolume, RecordSizeAndCountFromRecordZero) {
    std::vector<uint8_t> good = source->bytes;
    NtfsVolume probe(source.get(), nullptr);
    ASSERT_EQ(probe.isValid(), 1);
    // Record 0 describes the MFT itself. In its non-resident data attribute, the size is at 0x30,
    // from which the record count follows, and the run list is expected at 0x40.
    uint32_t data = attributeAt(probe, 0, ntfs::typeData);
    // The sizes are little-endian: {0, 0x30} is 12288 bytes, 12 records of 1024, and 2^30 bytes
    // make 2^20 records. The run byte 0x77 announces a length and an offset of seven bytes each.
    // In rows that must not open, records is a filler and is not compared.
    struct Case {
        const char* what;
        uint32_t at;
        std::vector<uint8_t> bytes;
        uint16_t valid;
        uint32_t records;
        Outcome outcome;
    } cases[] = {
        {"records of 0 bytes", 0x1C, {0, 0, 0, 0}, 0, 0, Outcome::recordSizeUnusable},
        {"records of 8192 bytes", 0x1C, {0, 0x20, 0, 0}, 0, 0, Outcome::recordSizeUnusable},
        {"an MFT of 12 records", data + 0x30, {0, 0x30, 0, 0, 0, 0, 0, 0}, 1, 12, Outcome::ok},
        {"an MFT of 2^30 bytes", data + 0x30, {0, 0, 0, 0x40, 0, 0, 0, 0}, 1, 1u << 20, Outcome::ok},
        {"a broken run list", data + 0x40, {0x77}, 0, 0, Outcome::runFieldTooWide},
        {"record 0 torn", 510, {0x12, 0x34}, 0, 0, Outcome::tornSector},
    };
    for (const Case& c : cases) {
        source->bytes = good;
        // probe read its MFT runs before the damage, so it still finds record 0 when the bytes
        // there are broken.
        put(probe, 0, c.at, c.bytes);
        NtfsVolume volume(source.get(), nullptr);
        EXPECT_EQ(volume.isValid(), c.valid) << c.what;
        EXPECT_EQ(volume.openOutcome, c.outcome) << c.what;
        if (c.valid) {
            EXPECT_EQ(volume.recordCount, c.records) << c.what;
        }
    }

    // With 12 records nothing lies where the scans start.
    source->bytes = good;
    put(probe, 0, data + 0x30, {0, 0x30, 0, 0, 0, 0, 0, 0});
    NtfsVolume small(source.get(), nullptr);
    ASSERT_EQ(small.recordCount, 12u);
    EXPECT_EQ(small.listFolder(5, 0), listingDone);
    EXPECT_EQ(small.itemCount, 0);
    // Static because the callbacks below capture nothing and could not reach an ordinary local
    // variable.
    static int calls = 0;
    small.walkTree(5, [](uint16_t folder, uint32_t record, uint64_t, uint16_t, uint16_t, String) -> uint16_t {
        EXPECT_EQ(folder, 1);
        EXPECT_EQ(record, 0u);
        ++calls;
        return 1;
    });
    EXPECT_EQ(calls, 1) << "only the folder-end call";
    small.scanVolume([](uint16_t, uint16_t, uint32_t, uint16_t, uint64_t, uint16_t, uint16_t, String, String) -> uint16_t {
        ++calls;
        return 1;
    });
    // Still 1: the scan of the volume added no call of its own.
    EXPECT_EQ(calls, 1);
}

TEST_F(MkntfsVolume, FixupsRestoreTheSectorTails) {
    NtfsVolume volume(source.get(), nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    ASSERT_EQ(ntfs::passed(volume.readItem(5, 0)), 1);
    const uint8_t* recordBuffer = volume.currentRecord().bytes().data();
    const ByteView record(recordBuffer, 1024);
    uint16_t usaOffset = record.le16(ntfs::recordHeader::fixupArray);
    EXPECT_EQ(record.le16(ntfs::recordHeader::fixupCount), 3) << "1024-byte records carry three words";
    // These point into the raw image, at the last two bytes of each sector as they are on disk,
    // while recordBuffer is the same record after its fix-ups.
    const uint8_t* raw0 = &source->bytes[recordByte(volume, 5, 510)];
    const uint8_t* raw1 = &source->bytes[recordByte(volume, 5, 1022)];
    // On disk both sector tails hold the sequence number, which is the first word of the array.
    // One byte of it is compared per sector, the low one here and the high one next.
    EXPECT_EQ(raw0[0], recordBuffer[usaOffset]);
    EXPECT_EQ(raw1[1], recordBuffer[usaOffset + 1]);
    // In memory the tails hold the saved words that follow the number: the word at +2 belongs to
    // sector 0, the word at +4 to sector 1.
    EXPECT_EQ(recordBuffer[510], recordBuffer[usaOffset + 2]);
    EXPECT_EQ(recordBuffer[511], recordBuffer[usaOffset + 3]);
    EXPECT_EQ(recordBuffer[1022], recordBuffer[usaOffset + 4]);
    EXPECT_EQ(recordBuffer[1023], recordBuffer[usaOffset + 5]);
}

// A record of 1 KiB carries the sequence number and a word for each of
// its two strides; fewer words leave a stride unchecked.
TEST(MftRecords, FewerUpdateSequenceWordsThanStridesAreRefused) {
    std::string good = testing_support::readFile(testing_support::testDataPath("mft-rs/entry_single_file.bin"));
    if (good.size() < 1024) TEST_DATA_MISSING();
    uint8_t recordBuffer[1024];
    for (uint8_t count : {0, 1, 2}) {
        // checkRecord takes a writable span, so each count starts from a fresh copy of the record.
        std::memcpy(recordBuffer, good.data(), 1024);
        recordBuffer[ntfs::recordHeader::fixupCount] = count;
        recordBuffer[ntfs::recordHeader::fixupCount + 1] = 0;
        EXPECT_EQ(ntfs::checkRecord(std::span<uint8_t>(recordBuffer, 1024)), Outcome::fixupCountTooSmall) << int(count);
    }
    // The unchanged record passes, so the refusals above are due to the count alone.
    std::memcpy(recordBuffer, good.data(), 1024);
    EXPECT_EQ(ntfs::checkRecord(std::span<uint8_t>(recordBuffer, 1024)), Outcome::ok);
}

TEST(MftRecords, TornWriteFromWindows) {
    std::string path = testing_support::testDataPath("mft-rs/entry_102130_fixup_issue.bin");
    std::string record = testing_support::readFile(path);
    // The exact size is required because 1024 bytes are copied from the string without a further
    // check.
    if (record.size() != 1024) TEST_DATA_MISSING();
    uint8_t recordBuffer[1024];
    std::memcpy(recordBuffer, record.data(), 1024);
    EXPECT_EQ(ntfs::checkRecord(std::span<uint8_t>(recordBuffer, 1024)), Outcome::tornSector);
    std::string good = testing_support::readFile(testing_support::testDataPath("mft-rs/entry_single_file.bin"));
    // Overwrites the whole buffer, so nothing of the torn record is left when the good one is
    // checked.
    std::memcpy(recordBuffer, good.data(), 1024);
    EXPECT_EQ(ntfs::checkRecord(std::span<uint8_t>(recordBuffer, 1024)), Outcome::ok);
}

TEST_F(MkntfsVolume, HugeRecordCountEndsEveryPass) {
    // The fuzz target caps the record count to stay fast; the program does
    // not, so a damaged MFT size must only make each pass long, never
    // endless, and the records that are there must still be found.
    std::string note = image + ".note";
    testing_support::writeFile(note, "a note\r\n");
    if (!copyIntoVolume(image, note, "/NOTE.TXT")) GTEST_SKIP() << "ntfscp is not installed";
    // The copy made in SetUp is older than the note, so the image is loaded again once ntfscp has
    // changed the file.
    source = std::make_unique<MemorySource>(fileBytes(image));
    NtfsVolume probe(source.get(), nullptr);
    ASSERT_EQ(probe.isValid(), 1);
    uint32_t data = attributeAt(probe, 0, ntfs::typeData);
    // Sets the MFT's size to 0xFFFFFC00, the largest multiple of 1024 below 2^32, which makes
    // 4194303 records. The runs stay as they were, so nearly all of those numbers have no sectors
    // behind them.
    put(probe, 0, data + 0x30, {0x00, 0xFC, 0xFF, 0xFF, 0, 0, 0, 0});

    NtfsVolume volume(source.get(), nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    ASSERT_EQ(volume.recordCount, 0xFFFFFC00u / 1024);
    EXPECT_EQ(volume.listFolder(5, 0), listingDone);
    ASSERT_EQ(volume.itemCount, 1);
    EXPECT_EQ(std::string(volume.itemLongName(0).text()), "NOTE.TXT");
    EXPECT_EQ(volume.listDeletedFolder(5, 0), listingDone);
    static int visits = 0;
    volume.walkTree(5, [](uint16_t, uint32_t, uint64_t, uint16_t, uint16_t, String) -> uint16_t {
        ++visits;
        return 1;
    });
    EXPECT_EQ(visits, 2) << "the file and the folder end";
    static int hits = 0;
    volume.scanVolume([](uint16_t, uint16_t, uint32_t, uint16_t, uint64_t, uint16_t, uint16_t, String, String) -> uint16_t {
        ++hits;
        return 1;
    });
    EXPECT_EQ(hits, 1);
}

// An MFT of 4 GiB and more: records past number 4,194,304 are listed,
// walked and found by the search as The Sleuth Kit lists them. The image
// is sparse; almost all of its MFT is records never used.
TEST(LargeMft, RecordsPastFourGigabytesOfMftAreListedAndFound) {
    if (!toolExists("fls")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    std::string image = fixtures::buildFarMftDisk();
    // The volume starts at sector 2048 of the disk, and the source takes its start in bytes.
    FileSource source(image, 2048 * 512);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    EXPECT_GT(volume.recordCount, 4300000u);
    // 5 is the root folder. Record 4200000 lies past 4 GiB itself: 4200000 * 1024 = 4300800000,
    // more than 2^32 = 4294967296.
    for (unsigned folder : {5u, 4200000u}) {
        // Sets, so the order in which the two listings give their entries does not matter.
        std::set<unsigned> expected, got;
        for (const FlsEntry& e : flsFolder(image, folder, 2048))
            if (e.record >= 12 && !e.deleted) expected.insert(e.record);
        volume.listFolder(folder, 0);
        // Items whose short name begins with a dot are left out of the comparison, as an entry for
        // the parent folder would be.
        for (uint16_t i = 0; i < volume.itemCount; ++i)
            if (volume.items[i].shortName[0] != '.') got.insert(volume.items[i].record);
        EXPECT_EQ(got, expected) << folder;
        // Two empty sets would compare equal, so the reference listing must have found something.
        EXPECT_FALSE(expected.empty());
    }
    static std::vector<std::string> found;
    found.clear();
    volume.scanVolume([](uint16_t, uint16_t, uint32_t, uint16_t, uint64_t, uint16_t, uint16_t, String name,
                         String path) -> uint16_t {
        // The path comes with its trailing backslash, and is empty for a file in the root: "FAR\"
        // + "DEEP.TXT", but plain "NEAR.TXT".
        found.push_back(std::string(path.text()) + name.text());
        return 1;
    });
    EXPECT_NE(std::find(found.begin(), found.end(), "FAR\\DEEP.TXT"), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), "NEAR.TXT"), found.end());
}

// The main screen's panel and a browser may hold volumes of two partitions
// at once: each answers from its own boot sector, whichever opened last.
TEST(TwoNtfsVolumes, EachAnswersWithItsOwnClusters) {
    std::string image = fixtures::buildDisk(R"(disk 64M name=two-cluster-sizes
primary start=2048 size=40960 fs=ntfs cluster=4096 label=WIDE
primary start=43008 fs=ntfs cluster=512 label=NARROW
)");
    if (image.empty()) GTEST_SKIP() << "mkntfs is not installed";
    // Reads the MFT's cluster number, at 0x30 of the boot sector, without going through
    // NtfsVolume. readSector leaves its data in the shared sectorBuffer, so the value is taken out
    // before the next read replaces it.
    auto mftCluster = [&](uint64_t start) {
        FileSource boot(image, start * 512);
        EXPECT_EQ(boot.readSector(0), 0);
        return ByteView(sectorBuffer, 512).le64(0x30);
    };
    const uint64_t wideMft = mftCluster(2048), narrowMft = mftCluster(43008);
    FileSource wideSource(image, 2048 * 512), narrowSource(image, 43008 * 512);
    NtfsVolume wide(&wideSource, nullptr);
    // Opened last on purpose: if cluster data were shared between volumes, wide would now answer
    // with narrow's.
    NtfsVolume narrow(&narrowSource, nullptr);
    ASSERT_EQ(wide.isValid(), 1);
    ASSERT_EQ(narrow.isValid(), 1);
    // With equal MFT clusters the checks below could not tell one volume's values from the
    // other's.
    ASSERT_NE(wideMft, narrowMft);
    // 4096-byte clusters are 8 sectors, so the MFT starts at sector wideMft * 8, and 8 sectors
    // less is the cluster before it.
    EXPECT_EQ(wide.sectorToCluster(wideMft * 8), wideMft);
    EXPECT_EQ(wide.sectorToCluster(wideMft * 8 - 8), 0xFFFFFFFFu) << "below the MFT";
    // With 512-byte clusters a sector number and a cluster number are the same.
    EXPECT_EQ(narrow.sectorToCluster(narrowMft), narrowMft);
    EXPECT_EQ(narrow.sectorToCluster(narrowMft - 1), 0xFFFFFFFFu) << "below the MFT";
}
