// BiosDisk against a scripted BIOS (answers no disk image can give) and
// against the machine's own BIOS on real image files.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "disk/bios_disk.h"
#include "disk/partitions.h"
#include "pc/disk_images.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "run_program.h"
#include "tools/disk_machine.h"
#include "outcome_print.h"

namespace {

// What the scripted BIOS says about one drive.
struct FakeDrive {
    // The defaults describe one disk twice, through the extended answer and through function 08h:
    // 16 heads x 100 cylinders x 63 sectors = 100800.
    bool extensions = false;
    // 26 bytes reach just to the end of the bytes per sector, a word at offset 24.
    uint16_t paramSize = 26;
    uint16_t bytesPerSector = 512;
    uint32_t heads = 16, cylinders = 100, sectorsPerTrack = 63;
    uint64_t total = 100800;
    // Function 08h gives the highest numbers, not counts: head 15 means 16 heads and cylinder 99
    // means 100. Sectors count from 1, so 63 is the count itself.
    uint8_t dh = 15, cl = 63, ch = 99;  // function 08h
    uint8_t failStatus = 0;             // every read fails with it
};

// A read as the BIOS received it. The lba is filled in for function 42h alone; for 02h the address
// is in ch, cl and dh.
struct ReadCall {
    uint8_t function, drive;
    uint64_t lba;
    uint8_t ch, cl, dh;
};

// Takes over interrupt 13h for its lifetime and logs the reads. Detection is forgotten at both
// ends, so neither this test nor the next one works with the other's drives. The hook holds a
// pointer to this object, so it must be removed before the object goes away.
class ScriptedBios {
public:
    std::map<uint8_t, FakeDrive> drives;
    std::vector<ReadCall> reads;

    ScriptedBios() {
        pc::hookInterrupt(0x13, [this](pc::Regs& r) { serve(r); });
        BiosDisk::forgetDetection();
    }
    ~ScriptedBios() {
        pc::hookInterrupt(0x13, nullptr);
        BiosDisk::forgetDetection();
    }

private:
    void serve(pc::Regs& r) {
        auto found = drives.find(r.dl());
        FakeDrive* d = found == drives.end() ? nullptr : &found->second;
        r.carry = false;
        switch (r.ah()) {
        case 0x41:
            // The extension check has a handshake: the caller passes 55AAh in BX and gets AA55h
            // back. A drive without extensions answers with carry and status 1.
            if (!d || !d->extensions || r.bx != 0x55AA) { r.carry = true; r.setAh(1); return; }
            r.bx = 0xAA55;
            return;
        case 0x48: {
            auto* b = static_cast<uint8_t*>(r.ptr);
            std::memcpy(b, &d->paramSize, 2);
            std::memcpy(b + 4, &d->cylinders, 4);
            std::memcpy(b + 8, &d->heads, 4);
            std::memcpy(b + 12, &d->sectorsPerTrack, 4);
            std::memcpy(b + 16, &d->total, 8);
            std::memcpy(b + 24, &d->bytesPerSector, 2);
            r.setAh(0);
            return;
        }
        case 0x08:
            if (!d) { r.carry = true; r.setAh(7); return; }
            r.setDh(d->dh);
            r.setCl(d->cl);
            r.setCh(d->ch);
            return;
        case 0x02:
        case 0x42: {
            ReadCall call{r.ah(), r.dl(), 0, r.ch(), r.cl(), r.dh()};
            if (r.ah() == 0x42) {
                auto* packet = static_cast<uint8_t*>(r.ptr);
                // The address packet has the sector count at 2, the buffer's offset and segment at
                // 4 and 6, and the 64-bit sector number at 8.
                std::memcpy(&call.lba, packet + 8, 8);
                uint16_t off, seg;
                std::memcpy(&off, packet + 4, 2);
                std::memcpy(&seg, packet + 6, 2);
                // Both read functions must aim at the shared sectorBuffer and ask for one sector,
                // since the callers look for the data there.
                EXPECT_EQ(pc::farPointer(seg, off), sectorBuffer);
                EXPECT_EQ(packet[0], 0x10);
                EXPECT_EQ(packet[2] | (packet[3] << 8), 1);
            } else {
                EXPECT_EQ(pc::farPointer(r.es, r.bx), sectorBuffer);
                EXPECT_EQ(r.al(), 1);
            }
            // Logged before the failures below, so a test that counts attempts sees the failed
            // ones too.
            reads.push_back(call);
            // An extended read on a drive without extensions gets status 1, whatever failStatus
            // says.
            if (d && r.ah() == 0x42 && !d->extensions) { r.carry = true; r.setAh(1); return; }
            if (!d || d->failStatus) { r.carry = true; r.setAh(d ? d->failStatus : 1); return; }
            // Marks a successful read. Only byte 0 is written, so the rest of the buffer shows
            // what the caller did to it before the call.
            sectorBuffer[0] = 0xAB;
            return;
        }
        default:
            r.carry = true;
            r.setAh(1);
        }
    }
};

TEST(BiosDiskDetect, ExtensionsAndClassicAnswers) {
    ScriptedBios bios;
    FakeDrive lba;
    lba.extensions = true;
    lba.heads = 255; lba.cylinders = 1000; lba.sectorsPerTrack = 63; lba.total = 16065000;
    bios.drives[0x80] = lba;
    FakeDrive chs;  // no extensions: 08h geometry, 2 high cylinder bits in CL
    // CH holds the low 8 cylinder bits and the top of CL the high 2: 3FFh = 1023 is the last
    // cylinder, so there are 1024. DH = 254 makes 255 heads.
    chs.dh = 254; chs.cl = 0xC0 | 63; chs.ch = 0xFF;
    bios.drives[0x81] = chs;
    FakeDrive floppy;  // one head: not a usable floppy drive
    floppy.dh = 0; floppy.cl = 18; floppy.ch = 79;
    bios.drives[0x00] = floppy;
    FakeDrive floppyB;
    floppyB.dh = 1; floppyB.cl = 18; floppyB.ch = 79;
    bios.drives[0x01] = floppyB;
    BiosDisk::detect();

    // Slots 0 and 1 are the floppies 00h and 01h, and the hard disks start at slot 2 with 80h. The
    // unary + passes a promoted copy, so a byte field is compared and printed as a number.
    EXPECT_EQ(+diskTable[2].present, 1);
    EXPECT_EQ(+diskTable[2].useLba, 1);
    EXPECT_EQ(+diskTable[2].totalSectors, 16065000u);
    EXPECT_EQ(+diskTable[2].heads, 255u);

    EXPECT_EQ(+diskTable[3].present, 1);
    EXPECT_EQ(+diskTable[3].useLba, 0);
    EXPECT_EQ(+diskTable[3].heads, 255u);
    EXPECT_EQ(+diskTable[3].cylinders, 1024u);
    EXPECT_EQ(+diskTable[3].sectorsPerTrack, 63u);
    EXPECT_EQ(+diskTable[3].totalSectors, 255u * 1024 * 63);

    EXPECT_EQ(+diskTable[0].present, 0);
    EXPECT_EQ(+diskTable[0].heads, 1u);  // marked absent, fields kept
    EXPECT_EQ(+diskTable[1].present, 1);
    // 2 heads x 80 cylinders x 18 sectors.
    EXPECT_EQ(+diskTable[1].totalSectors, 2880u);

    // A slot without a disk still has its BIOS number: slot 4 is 82h, because 80h belongs to slot
    // 2.
    EXPECT_EQ(+diskTable[4].present, 0);
    EXPECT_EQ(+diskTable[4].biosDrive, 0x82);
    EXPECT_EQ(+diskTable[5].biosDrive, 0x83);
}

// When the extended answer cannot be used, the disk stays present with the geometry of function
// 08h. detection() keeps the reason for the refusal, so the caller can still tell why useLba is
// off.
TEST(BiosDiskDetect, UnacceptableExtendedAnswersFallBackToChs) {
    struct Case { const char* what; uint16_t size; uint16_t bytes; uint64_t total; DiskOutcome refused; };
    const Case cases[] = {
        {"1024-byte sectors", 26, 1024, 100800, DiskOutcome::sectorSizeUnusable},
        {"4096-byte sectors", 26, 4096, 100800, DiskOutcome::sectorSizeUnusable},
        {"2^48 sectors", 26, 512, 1ull << 48, DiskOutcome::diskOutOfReach},
        {"size word 30", 30, 512, 100800, DiskOutcome::parametersSize},
    };
    for (const Case& c : cases) {
        // Made anew for each case: its constructor forgets the last detection, so detect() asks
        // the BIOS again.
        ScriptedBios bios;
        FakeDrive d;
        d.extensions = true;
        d.paramSize = c.size;
        d.bytesPerSector = c.bytes;
        d.total = c.total;
        bios.drives[0x80] = d;
        BiosDisk::detect();
        EXPECT_EQ(+diskTable[2].present, 1) << c.what;
        EXPECT_EQ(+diskTable[2].useLba, 0) << c.what;
        // The total is worked out from the function 08h geometry. In the 2^48 case it differs from
        // the extended count, which shows that count was dropped.
        EXPECT_EQ(+diskTable[2].totalSectors, 16u * 100 * 63) << c.what;
        EXPECT_EQ(BiosDisk::detection(2), c.refused) << c.what;
    }
}

// A 3 TiB disk: its count in the record's two halves, and reads at 64-bit
// LBAs through the extensions; a CHS read never reaches past 2^32.
TEST(BiosDiskDetect, DisksPast32BitsUseTheWholeCount) {
    ScriptedBios bios;
    FakeDrive d;
    d.extensions = true;
    d.heads = d.cylinders = d.sectorsPerTrack = 0;
    d.total = 6442450944ull;
    bios.drives[0x80] = d;
    BiosDisk::detect();
    EXPECT_EQ(BiosDisk::detection(2), DiskOutcome::ok);
    EXPECT_EQ(+diskTable[2].useLba, 1);
    // 6442450944 is 2^32 + 2^31, so the high half is 1 and the low half 2147483648.
    EXPECT_EQ(+diskTable[2].totalSectors, 2147483648u);
    EXPECT_EQ(+diskTable[2].totalSectorsHigh, 1u);
    EXPECT_EQ(diskTable[2].total(), 6442450944ull);
    // The BIOS gave no geometry, so 255 heads and 63 sectors are assumed: 6442450944 / 255 / 63 is
    // 401024, the remainder dropped.
    EXPECT_EQ(+diskTable[2].cylinders, 6442450944ull / 255 / 63);

    // This is 2^32 + 2065. Cut to 32 bits it would be sector 2065, which exists too, so a lost
    // high half would read the wrong sector without an error.
    const uint64_t far = 4294969344ull + 17;
    EXPECT_EQ(BiosDisk::readSector(2, far), 0);
    EXPECT_EQ(bios.reads.back().function, 0x42);
    EXPECT_EQ(bios.reads.back().lba, far);

    // Switches the slot to CHS by hand. With 255 heads and 63 sectors, sector 2065 would be easy
    // to reach, so only a check of the full number can refuse this read.
    diskTable[2].useLba = 0;
    diskTable[2].heads = 255;
    diskTable[2].sectorsPerTrack = 63;
    size_t before = bios.reads.size();
    EXPECT_NE(BiosDisk::readOnce(2, far), 0) << "not the sector 2^32 below it";
    EXPECT_EQ(bios.reads.size(), before);
}

TEST(BiosDiskDetect, MissingGeometryBecomes255By63) {
    ScriptedBios bios;
    FakeDrive d;
    d.extensions = true;
    d.heads = d.cylinders = d.sectorsPerTrack = 0;
    d.total = 20000000;
    bios.drives[0x80] = d;
    BiosDisk::detect();
    EXPECT_EQ(+diskTable[2].heads, 255u);
    EXPECT_EQ(+diskTable[2].sectorsPerTrack, 63u);
    // 20000000 / 255 / 63 gives 1244; the last, partly filled cylinder is not counted.
    EXPECT_EQ(+diskTable[2].cylinders, 20000000u / 255 / 63);
    EXPECT_EQ(+diskTable[2].useLba, 1);
    EXPECT_EQ(BiosDisk::readSector(2, 5), 0);
    // A read that succeeds at once makes a single BIOS call, with no retry.
    ASSERT_EQ(bios.reads.size(), 1u);
    EXPECT_EQ(bios.reads[0].function, 0x42);
}

TEST(BiosDiskRead, ChsConversionAndRefusals) {
    ScriptedBios bios;
    FakeDrive d;  // 16 heads, 63 sectors, 100 cylinders
    bios.drives[0x80] = d;
    BiosDisk::detect();
    ASSERT_EQ(+diskTable[2].useLba, 0);

    // readOnce() makes one attempt and returns its status, which keeps the call log easy to match
    // here; readSector() is the one that retries.
    EXPECT_EQ(BiosDisk::readOnce(2, 0), 0);
    EXPECT_EQ(sectorBuffer[0], 0xAB);
    // LBA 1000: track 15, head 15, cylinder 0, sector 56
    EXPECT_EQ(BiosDisk::readOnce(2, 1000), 0);
    ReadCall c = bios.reads.back();
    EXPECT_EQ(c.function, 0x02);
    EXPECT_EQ(c.dh, 15);
    EXPECT_EQ(c.ch, 0);
    EXPECT_EQ(c.cl, 56);
    // Cylinder 1000 = 3E8h: CH = E8h, CL bits 6-7 = 3
    diskTable[2].heads = 1;
    diskTable[2].sectorsPerTrack = 1;
    EXPECT_EQ(BiosDisk::readOnce(2, 1000), 0);
    c = bios.reads.back();
    EXPECT_EQ(c.ch, 0xE8);
    EXPECT_EQ(c.cl, 0xC0 | 1);
    // A cylinder the 10-bit field cannot carry is refused without a call.
    size_t before = bios.reads.size();
    // 1023 is the highest cylinder 10 bits can hold. Without the refusal, 1024 would wrap to
    // cylinder 0 and read the wrong sector.
    EXPECT_NE(BiosDisk::readOnce(2, 1024), 0);
    // Zero sectors per track cannot be divided by, so this must also be refused before the
    // conversion.
    diskTable[2].sectorsPerTrack = 0;
    EXPECT_NE(BiosDisk::readOnce(2, 5), 0);
    EXPECT_EQ(bios.reads.size(), before);

    // Slots 6 and 200 give FFh without a BIOS call, as the unchanged count below shows.
    EXPECT_EQ(BiosDisk::readOnce(6, 0), 0xFF);
    EXPECT_EQ(BiosDisk::readSector(200, 0), 0xFF);
    EXPECT_EQ(bios.reads.size(), before);
}

TEST(BiosDiskRead, TrackNumbersAbove65535) {
    ScriptedBios bios;
    FakeDrive d;
    bios.drives[0x80] = d;
    BiosDisk::detect();
    diskTable[2].heads = 255;
    diskTable[2].sectorsPerTrack = 63;
    // track 70000: head 70000 mod 255 = 130, cylinder 274
    EXPECT_EQ(BiosDisk::readOnce(2, 70000u * 63 + 4), 0);
    ReadCall c = bios.reads.back();
    EXPECT_EQ(c.dh, 130);
    EXPECT_EQ(c.ch, 274 & 0xFF);
    // 274 is 256 + 18: CH takes 18 and the 1 goes into bits 6-7 of CL, giving 45h.
    EXPECT_EQ(c.cl, ((274 >> 8) << 6) | 5);
}

TEST(BiosDiskRead, FailingDriveGets101AttemptsAndForcedLbaFailsWithoutExtensions) {
    ScriptedBios bios;
    FakeDrive d;
    d.failStatus = 0x20;
    bios.drives[0x80] = d;
    bios.drives[0x81] = FakeDrive();
    BiosDisk::detect();
    // The scripted BIOS leaves byte 7 alone, so a zero there afterwards comes from the read layer.
    sectorBuffer[7] = 0x55;
    EXPECT_EQ(BiosDisk::readSector(2, 9), 0x20);
    // One first attempt and 100 repeats. The status returned is the BIOS's own.
    EXPECT_EQ(bios.reads.size(), 101u);
    EXPECT_EQ(sectorBuffer[7], 0);  // zero-filled before every attempt

    // Forced LBA on a BIOS without extensions: function 42h's own answer.
    bios.reads.clear();
    // Drive 81h was detected without extensions. With the flag forced on, the layer must keep to
    // function 42h and report its error, not fall back to CHS.
    diskTable[3].useLba = 1;
    EXPECT_EQ(BiosDisk::readSector(3, 9), 0x01);
    EXPECT_EQ(bios.reads.size(), 101u);
    EXPECT_EQ(bios.reads.back().function, 0x42);
}

// The same layer on the machine's own BIOS and a real image file.
class ImageDisk : public ::testing::Test {
protected:
    std::string path;
    void SetUp() override {
        std::string dir = testing_support::freshWorkDir("bios_disk_image");
        path = dir + "/disk.img";
        std::string bytes(512 * 20160, '\0');  // 20 cylinders of 16 x 63
        // Each sector starts with its own number, so sectorNumber() tells which sector a read
        // really fetched.
        for (uint32_t s = 0; s < 20160; ++s) std::memcpy(&bytes[s * 512], &s, 4);
        testing_support::writeFile(path, bytes);
        machine::closeDisks();
    }
    void TearDown() override { machine::closeDisks(); }
    static uint32_t sectorNumber() {
        uint32_t n;
        std::memcpy(&n, sectorBuffer, 4);
        return n;
    }
};

TEST_F(ImageDisk, LbaAndChsReadTheSameSectors) {
    std::string error;
    ASSERT_TRUE(pc::attachDisk(0x80, path, error)) << error;
    // The same image is attached twice: 80h keeps the extensions, while 81h loses them and gets a
    // geometry of 16 heads and 63 sectors. The two read paths can then be compared sector by
    // sector.
    ASSERT_TRUE(pc::applyNoExtOption("81h", error));
    ASSERT_TRUE(pc::applyGeometryOption("81h=16/63", error));
    ASSERT_TRUE(pc::attachDisk(0x81, path, error)) << error;
    BiosDisk::detect();
    EXPECT_EQ(+diskTable[2].useLba, 1);
    EXPECT_EQ(+diskTable[2].totalSectors, 20160u);
    EXPECT_EQ(+diskTable[3].useLba, 0);
    EXPECT_EQ(+diskTable[3].heads, 16u);
    EXPECT_EQ(+diskTable[3].cylinders, 20u);
    // The edges of the conversion: 62 and 63 lie on either side of a track change, 1007 and 1008
    // of a cylinder change (16 x 63 = 1008), and 20159 is the last sector.
    for (uint32_t lba : {0u, 1u, 62u, 63u, 1007u, 1008u, 20159u}) {
        ASSERT_EQ(BiosDisk::readSector(2, lba), 0);
        EXPECT_EQ(sectorNumber(), lba);
        ASSERT_EQ(BiosDisk::readSector(3, lba), 0);
        EXPECT_EQ(sectorNumber(), lba);
    }
    EXPECT_NE(BiosDisk::readSector(2, 20160), 0);  // past the end
    EXPECT_NE(BiosDisk::readSector(3, 20160), 0);
    EXPECT_NE(BiosDisk::readSector(4, 0), 0);      // no disk
}

// Sectors made unreadable with --bad-sectors, read straight from the disk
// and through a drive letter: the 101 attempts of a read, and the one
// repeat of a letter read that saw "media changed" (06h).
TEST_F(ImageDisk, BadSectorsSeenThroughRetriesAndTheMediaChangedRepeat) {
    // One FAT16 primary from sector 63: its sector 7 is disk sector 70.
    {
        std::string bytes = testing_support::readFile(path);
        // The first partition entry is at byte 446, with its type at 4, its start at 8 and its
        // length at 12. The bytes 55h AAh at 510 mark the sector as a partition table.
        uint8_t* entry = reinterpret_cast<uint8_t*>(&bytes[446]);
        entry[4] = 0x06;
        uint32_t start = 63, sectors = 1000;
        std::memcpy(entry + 8, &start, 4);
        std::memcpy(entry + 12, &sectors, 4);
        bytes[510] = char(0x55);
        bytes[511] = char(0xAA);
        testing_support::writeFile(path, bytes);
    }
    // diskStatus is expected from a direct read of disk sector 70, letterStatus from reading the
    // same sector as number 7 of the drive letter.
    struct Case { const char* option; uint8_t diskStatus; uint8_t letterStatus; };
    // A direct read uses up to 101 attempts, and a letter read that ends in 06h starts one more
    // round. With fail=101 the second round succeeds at once; with fail=202 both rounds are used
    // up, 2 x 101.
    const Case cases[] = {
        {"80h=70", 0x10, 0x10},
        {"80h=60-80,status=20h", 0x20, 0x20},
        {"80h=70,fail=100", 0, 0},                // the 101st attempt reads it
        {"80h=70,fail=101", 0x10, 0x10},          // no repeat for other errors
        {"80h=70,status=06,fail=101", 0x06, 0},   // the repeat reads it
        {"80h=70,status=06h,fail=202", 0x06, 0x06},  // but only one repeat
        {"80h=70,status=6", 0x06, 0x06},
    };
    // Attaches the image anew, so the count of failures starts again. The order matters: detect()
    // needs the disk attached, and the letter table is built from the disks it found.
    auto attach = [this](const char* option) {
        machine::closeDisks();
        std::string error;
        ASSERT_TRUE(pc::attachDisk(0x80, path, error)) << error;
        ASSERT_TRUE(pc::applyBadSectorsOption(option, error)) << error;
        BiosDisk::detect();
        buildLetterTable();
        ASSERT_TRUE(letterTable[2].valid);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        attach(c.option);
        EXPECT_EQ(BiosDisk::readSector(2, 70), c.diskStatus);
        if (c.diskStatus == 0) {
            EXPECT_EQ(sectorNumber(), 70u);
        }
        // The widest range ends at 80, so 81 must be readable with each of the options.
        EXPECT_EQ(BiosDisk::readSector(2, 81), 0);  // past every range
        EXPECT_EQ(sectorNumber(), 81u);

        // The direct read above may have used up the failures of a "fail=" option, so the letter
        // read starts with a fresh disk.
        attach(c.option);
        EXPECT_EQ(readLetterSector(2, 7), c.letterStatus);
        if (c.letterStatus == 0) {
            EXPECT_EQ(sectorNumber(), 70u);
        }
    }
    // A range of one sector leaves its neighbours alone.
    attach("80h=70");
    EXPECT_EQ(BiosDisk::readSector(2, 69), 0);
    EXPECT_EQ(BiosDisk::readSector(2, 71), 0);
    // The tables describe a disk that TearDown() closes, so they are dropped for the tests that
    // follow.
    forgetPartitionTables();
}

// Each message must contain the words for the broken rule and the value as it was given, so that
// the user can find the option at fault.
TEST(BadSectorsOption, BadValuesAreClearErrors) {
    struct Case { const char* value; const char* words; };
    const Case cases[] = {
        {"84h=5", "DRIVE=RANGE"},
        {"80h", "DRIVE=RANGE"},
        {"80h=", "sector number"},
        {"80h=x", "sector number"},
        {"80h=-5", "sector number"},
        {"80h=9-3", "FIRST <= LAST"},
        {"80h=3-", "sector number"},
        {"80h=99999999999999999999", "sector number"},
        {"80h=5,status=00", "status="},
        {"80h=5,status=100", "status="},
        {"80h=5,status=zz", "status="},
        {"80h=5,fail=0", "fail="},
        {"80h=5,fail=many", "fail="},
        {"80h=5,retry=3", "unknown setting retry=3"},
        {"80h=5,", "unknown setting"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(pc::applyBadSectorsOption(c.value, error)) << c.value;
        EXPECT_NE(error.find(c.words), std::string::npos) << c.value << ": " << error;
        EXPECT_NE(error.find(c.value), std::string::npos) << error;
    }
    // The options work on state shared by the whole process, so it is cleared before the test goes
    // on.
    pc::detachAllDisks();

    // The drive needs a --disk, given before or after.
    std::string image = testing_support::freshWorkDir("bad_sectors_option") + "/disk.img";
    testing_support::writeFile(image, std::string(512 * 100, '\0'));
    // Whether the drive has a disk can be judged only once the whole command line is read, so this
    // part runs the program itself. An error gives exit code 2 and a message on the error output,
    // with nothing on the normal output.
    auto missing = testing_support::runProgram("quarrik", {"--disk", "80h=" + image, "--bad-sectors", "81h=0", "-?"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("--bad-sectors: no --disk 81h= is given"), std::string::npos) << missing.err;
    // The option comes before its disk here and must still be accepted. "-?" prints the help,
    // which shows that the command line was accepted.
    auto after = testing_support::runProgram("quarrik", {"--bad-sectors", "80h=0", "--disk", "80h=" + image, "-?"});
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_NE(after.out.find("Parameters:"), std::string::npos);
}

}  // namespace
