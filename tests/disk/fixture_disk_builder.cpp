// The disk fixture builder, checked against sfdisk's and the Sleuth Kit's
// reading of the images it makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

#include "fixtures/disk_builder.h"
#include "fixtures/image_cache.h"
#include "fixtures/partition_table.h"
#include "fixtures/tool_runner.h"
#include "support/run_program.h"
#include "support/test_data.h"

namespace {

using fixtures::FoundPartition;

// Turns text descriptions into disk images and compares them with what other readers find there.
// The usual path runs from buildDisk, which returns the image's path, to expectTable for the
// parsed table, mmlsPartitions for The Sleuth Kit's view and le32At for single fields in raw
// sectors. Positions and lengths in a Row count 512-byte sectors from the start of the disk, and
// `table` is the sector whose table holds the entry: 0 for the MBR, the EBR's own sector for a
// logical drive. Other tests cover the parser, the entry encoder, the image cache, bare volumes
// and GPT.
struct Row {
    FoundPartition::Kind kind;
    uint64_t table;
    uint8_t type;
    uint64_t start;
    uint64_t sectors;
};

// Rows must be in the reader's order: MBR entries by slot, the extended one among them, then the
// logical drives along the EBR chain. The size assertion guards the indexing below, but it leaves
// just this helper, so the calling test goes on after a mismatch.
void expectTable(const std::string& image, const std::vector<Row>& rows) {
    auto found = fixtures::readPartitionTable(image);
    ASSERT_EQ(found.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("partition " + std::to_string(i));
        EXPECT_EQ(found[i].kind, rows[i].kind);
        EXPECT_EQ(found[i].tableSector, rows[i].table);
        EXPECT_EQ(found[i].type, rows[i].type);
        EXPECT_EQ(found[i].start, rows[i].start);
        EXPECT_EQ(found[i].sectors, rows[i].sectors);
    }
}

// Start, length and type byte of each partition line of mmls.
std::vector<std::string> mmlsPartitions(const std::string& image) {
    std::istringstream in(fixtures::runToolChecked({"mmls", image}));
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string idx, slot, start, end, length;
        words >> idx >> slot >> start >> end >> length;
        // Partition rows carry a slot such as "000:000". Headings have no index ending in a colon,
        // and the rows for tables and unallocated space show "Meta" or dashes as their slot, so
        // they drop out here.
        if (idx.empty() || idx.back() != ':' || slot.find(':') == std::string::npos) continue;
        // The type is in the last parenthesis, searched from the right because the description
        // before it may hold others. "(0x07)" yields "07", and stoull strips the zero padding, so
        // a row reads "63+20097 07".
        size_t paren = line.rfind("(0x");
        rows.push_back(std::to_string(std::stoull(start)) + "+" + std::to_string(std::stoull(length)) + " " +
                       line.substr(paren + 3, 2));
    }
    return rows;
}

// `offset` counts bytes, not sectors. The uint8_t casts keep bytes from 0x80 up from being
// sign-extended, and the top byte is widened to uint32_t before its shift because it could
// overflow an int.
uint32_t le32At(const std::string& image, uint64_t offset) {
    std::string b = fixtures::readBytes(image, offset, 4);
    return uint8_t(b[0]) | uint8_t(b[1]) << 8 | uint8_t(b[2]) << 16 | uint32_t(uint8_t(b[3])) << 24;
}

TEST(FixtureDiskBuilder, TrackAlignedLayoutHasEachEbrOneTrackBeforeItsDrive) {
    std::string image = fixtures::buildDisk(R"(
        disk 64M style=track name=fixture-track
        primary start=63 size=20097 fs=fat16 label=BOOT active
        extended start=20160 size=80000
        logical start=20223 size=30177 fs=ntfs label=LOGIC
        logical start=50463 size=20000 type=0b
    )");
    // Each EBR sits 63 sectors before its drive: 20223 - 63 = 20160, which is also the start of
    // the extended partition, and 50463 - 63 = 50400.
    expectTable(image, {{FoundPartition::primary, 0, 0x06, 63, 20097},
                        {FoundPartition::extended, 0, 0x05, 20160, 80000},
                        {FoundPartition::logical, 20160, 0x07, 20223, 30177},
                        {FoundPartition::logical, 50400, 0x0B, 50463, 20000}});
    EXPECT_EQ(mmlsPartitions(image),
              (std::vector<std::string>{"63+20097 06", "20223+30177 07", "50463+20000 0b"}));
    // The link of the first EBR is relative to the extended partition.
    EXPECT_EQ(le32At(image, 20160 * 512 + 446 + 16 + 8), 50400u - 20160u);
    // First byte of the first MBR entry: the active flag.
    EXPECT_EQ(uint8_t(fixtures::readBytes(image, 446, 1)[0]), 0x80);

    std::string fat = fixtures::runToolChecked({"fsstat", "-o", "63", image});
    EXPECT_NE(fat.find("File System Type: FAT16"), std::string::npos);
    EXPECT_NE(fat.find("Sectors before file system: 63"), std::string::npos);
    std::string ntfs = fixtures::runToolChecked({"fsstat", "-o", "20223", image});
    EXPECT_NE(ntfs.find("Volume Name: LOGIC"), std::string::npos);
    EXPECT_EQ(le32At(image, 20223 * 512 + 0x1C), 20223u);  // hidden sectors
}

TEST(FixtureDiskBuilder, DefaultPlacementFollowsSfdisk) {
    std::string image = fixtures::buildDisk(R"(
        disk 128M name=fixture-aligned
        primary size=40M fs=fat32 label=F32
        extended
        logical size=20M fs=fat12
        logical fs=ntfs
    )");
    // With no start given, a partition follows the one before it, and with no size it takes what
    // is left. 40M is 81920 sectors, so the extended partition starts at 2048 + 81920 = 83968 and
    // gets 262144 - 83968 = 178176. Each logical drive leaves 2048 sectors for its EBR: 83968 +
    // 2048 = 86016, and after 40960 sectors the next EBR is at 126976 and its drive at 129024.
    expectTable(image, {{FoundPartition::primary, 0, 0x0C, 2048, 81920},
                        {FoundPartition::extended, 0, 0x05, 83968, 178176},
                        {FoundPartition::logical, 83968, 0x01, 86016, 40960},
                        {FoundPartition::logical, 126976, 0x07, 129024, 133120}});
    std::string dump = fixtures::runToolChecked({"sfdisk", "--dump", image});
    EXPECT_NE(dump.find("start=        2048, size=       81920, type=c"), std::string::npos) << dump;
    struct Case {
        uint64_t start;
        const char* type;
    } cases[] = {{2048, "FAT32"}, {86016, "FAT12"}, {129024, "NTFS"}};
    for (const auto& c : cases) {
        std::string info = fixtures::runToolChecked({"fsstat", "-o", std::to_string(c.start), image});
        EXPECT_NE(info.find(std::string("File System Type: ") + c.type), std::string::npos) << info;
    }
}

TEST(FixtureDiskBuilder, PrimaryAfterTheExtendedStaysPrimary) {
    std::string image = fixtures::buildDisk(R"(
        disk 64M name=fixture-mixed
        primary size=10M type=06
        extended size=20M
        primary size=10M type=07
        logical type=06
    )");
    // The second primary goes behind the extended partition, at 22528 + 40960 = 63488. The logical
    // drive, though described last, is placed inside: it starts at 22528 + 2048 = 24576 and runs
    // to the extended partition's end, 63488 - 24576 = 38912 sectors. The reader lists it after
    // the MBR entries.
    expectTable(image, {{FoundPartition::primary, 0, 0x06, 2048, 20480},
                        {FoundPartition::extended, 0, 0x05, 22528, 40960},
                        {FoundPartition::primary, 0, 0x07, 63488, 20480},
                        {FoundPartition::logical, 22528, 0x06, 24576, 38912}});
}

TEST(FixtureDiskBuilder, RawEditsMakeTheOddCases) {
    // The second EBR links back to the first; the two primaries start at the
    // same sector; a third disk image has no MBR signature at all.
    std::string image = fixtures::buildDisk(R"(
        disk 32M style=track name=fixture-odd
        primary start=63 size=10000 type=06
        extended start=20160 size=40000
        logical start=20223 size=5000 type=07
        logical start=30303 size=5000 type=07
        entry sector=30240 slot=1 type=05 start=0 size=5063 chs=20160
        entry sector=0 slot=2 type=07 start=63 size=2000
    )");
    auto found = fixtures::readPartitionTable(image);
    // A reader that followed the link without noting the EBRs it had visited would not come to an
    // end here.
    ASSERT_EQ(found.size(), 5u);  // the loop ends after the two drives
    EXPECT_EQ(found[2].start, found[0].start);
    EXPECT_EQ(found[4].start, 30303u);
    EXPECT_EQ(le32At(image, 30240 * 512 + 446 + 16 + 8), 0u);

    std::string unsigned_ = fixtures::buildDisk(R"(
        disk 8M name=fixture-nosig
        primary start=63 type=06
        poke offset=510 hex=0000
    )");
    // A missing signature gives an empty table, not an exception.
    EXPECT_TRUE(fixtures::readPartitionTable(unsigned_).empty());
    EXPECT_EQ(fixtures::readBytes(unsigned_, 510, 2), std::string(2, '\0'));
}

TEST(FixtureDiskBuilder, EncodesChsAndClampsPastCylinder1023) {
    fixtures::TableEntry e{0x80, 0x07, 63, 96327};
    // With 255 heads and 63 sectors, sector 63 is cylinder 0, head 1, sector 1. The last sector is
    // 63 + 96327 - 1 = 96389, which is cylinder 5, head 254, sector 63, hence the bytes 254, 0x3F,
    // 5.
    auto b = fixtures::encodeEntry(e, 0);
    EXPECT_EQ((std::vector<uint8_t>(b.begin(), b.begin() + 8)), (std::vector<uint8_t>{0x80, 1, 1, 0, 7, 254, 0x3F, 5}));
    fixtures::TableEntry big{0, 0x07, 20000000, 1000};
    // Sector 20000000 would be in cylinder 1244, but the field has ten bits. The entry gets
    // 1023/254/63 instead; the two high cylinder bits share a byte with the sector number, 0xC0 |
    // 63 = 0xFF.
    auto c = fixtures::encodeEntry(big, 0);
    EXPECT_EQ((std::vector<uint8_t>(c.begin() + 1, c.begin() + 4)), (std::vector<uint8_t>{254, 0xFF, 0xFF}));
}

TEST(FixtureDiskBuilder, RejectsMalformedDescriptions) {
    const char* bad[] = {
        "primary start=63 type=06\n",             // no disk line
        "disk 8M\nprimary start=x type=06\n",     // not a number
        "disk 8M\nprimary size=1000\n",           // no type and no fs
        "disk 8M\nprimary fs=ext4\n",             // unknown file system
        "disk 8M\npoke offset=3\n",               // no bytes
        "disk 8M\nprimary type=06\n  dir /A\n",   // content without ntfs
        "disk 1000K\nprimary start=1.5K type=1\n",  // not whole sectors
        "disk 8M\nlogical type=06\n",          // no extended before it
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // The exception type counts too: another one, such as a failed tool run, fails the test.
        EXPECT_THROW(fixtures::buildDisk(text), std::invalid_argument);
    }
}

TEST(FixtureDiskBuilder, DescriptionSurvivesItsCanonicalText) {
    auto layout = fixtures::parseDiskLayout(
        "disk 1G geometry=16/63 style=track\nprimary start=63 size=1M fs=ntfs label=\"A B\" active\n"
        "  file /X size=3\nextended\nlogical ebr=4000 start=4063 type=0e\npoke sector=2 at=1 hex=aa55\n");
    // Layouts are compared through their text: describing, parsing and describing again has to
    // change nothing. A field that describe leaves out would go unnoticed here, so the next two
    // lines look at parsed values directly.
    EXPECT_EQ(fixtures::describe(fixtures::parseDiskLayout(fixtures::describe(layout))), fixtures::describe(layout));
    // Sector and offset are merged into one byte position, 2 * 512 + 1.
    EXPECT_EQ(layout.edits.at(0).offset, 1025u);
    // The indented lines below a partition are kept as text, without their indentation.
    EXPECT_EQ(layout.partitions.at(0).ntfsContent, "file /X size=3\n");
}

TEST(FixtureDiskBuilder, ReusesImagesAndBuildsSafelyInParallel) {
    std::string dir = testing_support::freshWorkDir("fixture-cache");
    const char* old = getenv("QUARRIK_FIXTURE_DIR");
    // A copy, because setenv may invalidate the pointer from getenv; afterwards `old` just tells
    // whether the variable was set.
    std::string saved = old ? old : "";
    // Points the cache at an empty folder, so that the threads really compete to build. It has to
    // happen before they start, since changing the environment while others read it is a data
    // race.
    setenv("QUARRIK_FIXTURE_DIR", dir.c_str(), 1);
    const std::string text = "disk 40M name=shared\nprimary start=63 size=30000 fs=fat16\n";
    // Sized beforehand: each thread writes its own element, so no lock is needed, but growing the
    // vector meanwhile would break their references.
    std::vector<std::string> paths(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < paths.size(); ++i)
        threads.emplace_back([&, i] { paths[i] = fixtures::buildDisk(text); });
    for (auto& t : threads) t.join();
    for (const auto& p : paths) EXPECT_EQ(p, paths[0]);
    struct stat before, after;
    ASSERT_EQ(stat(paths[0].c_str(), &before), 0);
    EXPECT_EQ(fixtures::buildDisk(text), paths[0]);
    ASSERT_EQ(stat(paths[0].c_str(), &after), 0);
    // The same inode means that the existing file was handed out, not an equal one put in its
    // place.
    EXPECT_EQ(before.st_ino, after.st_ino);
    // The name is still "shared", so the path must depend on the rest of the description as well.
    // Otherwise an edited layout would get the old image.
    EXPECT_NE(fixtures::buildDisk(text + "poke offset=0 hex=01\n"), paths[0]);
    std::string listing = fixtures::runToolChecked({"ls", dir});
    // No temporary file may be left over, from the builders that lost the race either.
    EXPECT_EQ(listing.find(".tmp-"), std::string::npos) << listing;
    // A variable that was unset is removed again, because an empty value is not the same as none.
    if (old) setenv("QUARRIK_FIXTURE_DIR", saved.c_str(), 1);
    else unsetenv("QUARRIK_FIXTURE_DIR");
}

TEST(FixtureDiskBuilder, WrapsABareWindowsVolumeAtSector63) {
    SKIP_WITHOUT_TEST_DATA();
    // Windows wrote this volume at sector 128; both boot sectors must learn
    // the new start.
    std::string volume = fixtures::unpackXz(testing_support::testDataPath("dfir_ntfs/file_4k.bin.xz"));
    std::string disk = fixtures::wrapVolume(volume);
    // The volume has 6144 sectors, so it fills sectors 63 to 6206 of the disk.
    EXPECT_EQ(mmlsPartitions(disk), (std::vector<std::string>{"63+6144 07"}));
    std::string boot = fixtures::readBytes(volume, 0, 512);
    // Makes sure the source starts with another value than 63; without that the checks below would
    // prove nothing.
    ASSERT_EQ(le32At(volume, 0x1C), 128u);
    // The expected boot sector differs in the hidden-sectors field alone. The explicit length 4
    // keeps the zero bytes, which would otherwise end the literal.
    boot.replace(0x1C, 4, std::string("\x3f\0\0\0", 4));
    EXPECT_EQ(fixtures::readBytes(disk, 63 * 512, 512), boot);
    // NTFS keeps its backup boot sector in the volume's last sector, number 6143 counted from the
    // volume's start.
    EXPECT_EQ(le32At(disk, (63 + 6143) * 512 + 0x1C), 63u);
    std::string files = fixtures::runToolChecked({"fls", "-r", "-o", "63", disk});
    EXPECT_NE(files.find("1.txt"), std::string::npos) << files;
    // The image is padded to whole cylinders of 255 * 63 sectors.
    EXPECT_EQ(fixtures::fileSize(disk) % (255 * 63 * 512), 0u);
}

// GPT disks as sfdisk's own library reads them back: the partitions and
// names asked for, entries rewritten with every CRC holding, and damage
// that leaves the other table in use.
TEST(FixtureDiskBuilder, GptDisksAndTheirDamage) {
    const std::string base =
        "disk 8M table=gpt name=fixture-gpt\n"
        "primary size=1M type=esp name=\"EFI system partition\"\n"
        "primary size=2M type=msr\n"
        "primary type=linux name=Data\n";
    // Both ends of the added entry are inclusive: 1000 - 40 + 1 = 961 sectors. It lies before
    // sector 2048, clear of the others. The Data partition, given no size, gets 6144 sectors and
    // ends on a multiple of 2048, at 14336.
    std::string sound = fixtures::buildDisk(base + "gpt-entry index=5 first=40 last=1000 type=bios name=Moved\n");
    std::string listing = fixtures::runToolChecked({"sfdisk", "-d", sound});
    for (const char* line : {"start=        2048, size=        2048, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B",
                             "name=\"EFI system partition\"",
                             "start=        4096, size=        4096, type=E3C9E316-0B5C-4DB8-817D-F92DF00215AE",
                             "start=        8192, size=        6144, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4",
                             "name=\"Data\"",
                             "start=          40, size=         961, type=21686148-6449-6E6F-744E-656564454649",
                             "name=\"Moved\""})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    // Unused slots between the third partition and the added entry are not returned.
    EXPECT_EQ(fixtures::readGptTable(sound).size(), 4u);
    struct Case {
        std::string damage;
        const char* verdict;
    };
    // The damage hits, in turn, nothing, the primary header's signature, the first letter of the
    // first partition's name, and the backup header in the last of the 16384 sectors. In the third
    // case the header stays intact, but its CRC over the entries no longer holds: a name starts 56
    // bytes into its entry, and 0x58 turns "EFI" into "XFI".
    const Case cases[] = {
        {"", "No errors detected"},
        {"poke sector=1 hex=00\n", "The primary GPT table is corrupt, but the backup appears OK"},
        {"poke sector=2 at=56 hex=58\n", "The primary GPT table is corrupt, but the backup appears OK"},
        {"poke sector=16383 hex=00\n", "The backup GPT table is corrupt, but the primary appears OK"},
    };
    for (const Case& c : cases) {
        // Uses runTool because a damaged table may make sfdisk exit with an error; the verdict is
        // looked for in both output streams.
        fixtures::ToolResult r = fixtures::runTool({"sfdisk", "--verify", fixtures::buildDisk(base + c.damage)});
        EXPECT_NE((r.out + r.err).find(c.verdict), std::string::npos) << c.damage << r.out << r.err;
    }
}

}  // namespace
