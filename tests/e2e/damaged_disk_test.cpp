// Disks that are failing or damaged, driven through the real program: bad
// partition tables, NTFS volumes that do not open, damaged MFT records,
// unreadable data under the viewer and the copies, destinations that fail.
// Each run must show the program's own words for the fault, take further
// keys, keep what it wrote before the fault and never write the disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "browser_driver.h"
#include "fixtures/disk_builder.h"
#include "fixtures/tool_runner.h"
#include "run_program.h"
#include "screen_reader.h"

namespace {

namespace stdfs = std::filesystem;
using namespace browser_e2e;
using testing_support::readFile;
using testing_support::Screen;
using testing_support::panelValue;
using testing_support::down;

// 512-byte clusters, so that TSK's cluster lists are volume sectors. The
// records are made in this order: DOCS 64, FRAG.DAT 65 (its attribute
// list puts the last runs into extension record 66), A.TXT 67 to D.TXT 70,
// "Loop Folder" 71, INNER 72, X.TXT 73, BIG.BIN 74. A folder copy of DOCS
// meets FRAG.DAT first.
const char damageDisk[] = R"(disk 32M name=damaged-e2e
primary start=2048 fs=ntfs label=DAMAGED cluster=512
  names windows
  time 2005-06-07 08:09
  dir /DOCS
  file /DOCS/FRAG.DAT fragments=400 size=400K text=random
  file /DOCS/A.TXT size=3000 text=random
  file /DOCS/B.TXT size=5000 text=random
  file /DOCS/C.TXT size=2000 text=random
  file /DOCS/D.TXT size=4000 text=random
  dir "/Loop Folder"
  dir "/Loop Folder/INNER"
  file "/Loop Folder/INNER/X.TXT" size=100
  file /BIG.BIN size=1M text=random
)";

// The root sorted: DOCS, LOOPFO~1, BIG.BIN; DOCS sorted: the two dot
// rows, A.TXT to D.TXT, FRAG.DAT.
const std::string onC = "{Down}{Down}";
const std::string openDocs = std::string(openC) + "{Enter}";
const std::string onFrag = openDocs + "{End}";
const std::string onBig = std::string(openC) + "{Down}{Down}";
const std::string copyHere = "{Ctrl+C}{Enter}";
const std::string copyDocs = std::string(openC) + copyHere;

std::string shellOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string sha256(const std::string& path) { return shellOutput("sha256sum '" + path + "'").substr(0, 64); }



// The tree rows of the drive list, from screen row 1, as many as given.
std::vector<std::string> treeRows(const Screen& s, size_t count) {
    std::vector<std::string> rows;
    for (size_t i = 0; i < count; ++i) rows.push_back(s.cells(1 + int(i), 2, 23));
    return rows;
}

bool redBox(const Screen& s) {
    return s.cells(12, 39, 24) == "Error reading sector # 0" && s.cells(13, 39, 26) == "or BOOT sector is invalid." &&
           s.attribute(12, 39) == "4F";
}

class DamagedDisk : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = testing_support::freshWorkDir(std::string("damaged_") + info->name());
        drive = work + "/w";
        stdfs::create_directories(drive);
    }

    static std::string sound() {
        static std::string path = fixtures::buildDisk(damageDisk);
        return path;
    }

    // One run; the image must read the same after it as before.
    Screen run(const std::string& image, const std::string& keys, const std::vector<std::string>& extra = {},
               const std::string& driveOptions = "") {
        std::string before = sha256(image);
        std::string screen = work + "/screen.txt";
        std::vector<std::string> args = {"--disk", "80h=" + image, "--drive", "W=" + drive + driveOptions,
                                         "--keys", keys, "--screen", screen};
        args.insert(args.end(), extra.begin(), extra.end());
        auto result = testing_support::runProgram("quarrik", args);
        EXPECT_EQ(result.exitCode, 3) << keys << "\n" << result.err;
        EXPECT_EQ(sha256(image), before) << "the disk was written: " << keys;
        return testing_support::readScreen(screen);
    }

    void emptyDrive() {
        stdfs::remove_all(drive);
        stdfs::create_directories(drive);
    }
    std::string host(const std::string& relative) const { return drive + "/" + relative; }

    // A private copy of the sound disk to damage.
    std::string copyOfSound(const std::string& name) {
        std::string path = work + "/" + name + ".img";
        stdfs::copy_file(sound(), path, stdfs::copy_options::overwrite_existing);
        return path;
    }

    std::string work, drive;
};

// Where MFT record `record` lies in the image: the byte of its offset
// `at`, through the $MFT's own sectors as The Sleuth Kit lists them.
uint64_t recordByte(const std::string& image, unsigned record, unsigned at) {
    static std::map<std::string, std::vector<uint64_t>> layouts;
    auto known = layouts.find(image);
    if (known == layouts.end()) known = layouts.emplace(image, dataSectorsOf(image, 0)).first;
    const std::vector<uint64_t>& mft = known->second;
    size_t sector = size_t(record) * 2 + at / 512;
    EXPECT_LT(sector, mft.size());
    if (sector >= mft.size()) return 0;
    return (volumeStart + mft[sector]) * 512 + at % 512;
}

std::string readBytes(const std::string& path, uint64_t offset, size_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(std::streamoff(offset));
    std::string bytes(count, '\0');
    in.read(bytes.data(), std::streamsize(count));
    return bytes;
}

void writeBytes(const std::string& path, uint64_t offset, const std::string& bytes) {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(offset));
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// The record as it lies on disk (the update sequence still in place).
std::string recordBytes(const std::string& image, unsigned record) {
    return readBytes(image, recordByte(image, record, 0), 512) + readBytes(image, recordByte(image, record, 512), 512);
}

uint32_t get16(const std::string& b, size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; }
uint32_t get32(const std::string& b, size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }

// Offsets within the record of its attributes of `type`.
std::vector<unsigned> attributesOf(const std::string& record, uint32_t type) {
    std::vector<unsigned> found;
    for (unsigned at = get16(record, 0x14); at + 8 <= record.size();) {
        uint32_t t = get32(record, at), length = get32(record, at + 4);
        if (t == 0xFFFFFFFF || length == 0) break;
        if (t == type) found.push_back(at);
        at += length;
    }
    return found;
}

enum class RecordDamage { fixupOfSector0, fixupOfSector1, signature, runList };

void damageRecord(const std::string& image, unsigned record, RecordDamage damage) {
    std::string bytes = recordBytes(image, record);
    switch (damage) {
    case RecordDamage::fixupOfSector0:
    case RecordDamage::fixupOfSector1: {
        // The last word of the sector no longer holds the update sequence
        // number.
        unsigned at = damage == RecordDamage::fixupOfSector0 ? 510 : 1022;
        writeBytes(image, recordByte(image, record, at), std::string(1, char(bytes[at] ^ 0x5A)));
        break;
    }
    case RecordDamage::signature:
        writeBytes(image, recordByte(image, record, 0), "BAAD");
        break;
    case RecordDamage::runList: {
        // The first run of the unnamed non-resident $DATA claims a length
        // field of 5 bytes.
        for (unsigned at : attributesOf(bytes, 0x80)) {
            if (bytes[at + 8] == 0 || bytes[at + 9] != 0) continue;
            unsigned runs = at + get16(bytes, at + 0x20);
            ASSERT_NE(runs % 512, 510u);
            ASSERT_NE(runs % 512, 511u);
            writeBytes(image, recordByte(image, record, runs), "\x55");
            return;
        }
        FAIL() << "record " << record << " has no non-resident data";
    }
    }
}

constexpr uint8_t dosNames = 2;

// Makes the record's last $FILE_NAME, the one that gives its parent, name
// `parent`; answers that name's name space. Which of a record's names
// comes last is the builder's choice, not ours.
uint8_t setParent(const std::string& image, unsigned record, uint64_t parent) {
    std::string bytes = recordBytes(image, record);
    std::vector<unsigned> names = attributesOf(bytes, 0x30);
    EXPECT_FALSE(names.empty()) << "record " << record << " has no name";
    if (names.empty()) return 0;
    unsigned value = names.back() + get16(bytes, names.back() + 0x14);
    std::string reference(8, '\0');
    for (int k = 0; k < 6; ++k) reference[k] = char(parent >> (8 * k));
    reference[6] = bytes[value + 6];  // the sequence number stays
    reference[7] = bytes[value + 7];
    writeBytes(image, recordByte(image, record, value), reference);
    return uint8_t(bytes[value + 0x41]);
}

// The 8.3 names "Loop Folder" shows in the root and in INNER once its last
// name is made to name INNER: the DOS name where it stays, the name made
// up for its long name where that one goes.
// Its 8.3 names in the root and in INNER, as the rows show them, and the
// names a copy onto a drive with long names gives it there.
struct LoopNames {
    std::string inRoot, inInner;
    std::string longInRoot, longInInner;
};
LoopNames loopNames(uint8_t movedNameSpace) {
    if (movedNameSpace == dosNames) return {"LOOPF~71", "LOOPFO~1", "Loop Folder", "LOOPFO~1"};
    return {"LOOPFO~1", "LOOPF~71", "LOOPFO~1", "Loop Folder"};
}

// A host file holds the volume file's bytes, or (`partial`) a beginning
// of them.
void expectCopied(const std::string& hostPath, const std::string& image, const std::string& volumePath,
                  bool partial = false) {
    ASSERT_TRUE(stdfs::is_regular_file(hostPath)) << hostPath;
    std::string copied = readFile(hostPath);
    std::string original = icatOf(image, recordOf(image, volumePath));
    if (partial) {
        EXPECT_LT(copied.size(), original.size()) << hostPath;
        EXPECT_TRUE(original.compare(0, copied.size(), copied) == 0) << hostPath << " differs from icat";
    } else {
        EXPECT_TRUE(copied == original) << hostPath << " differs from icat";
    }
}

}  // namespace

// Partition tables that cannot be read, chains that loop or leave the
// disk, entries past its end: the tree shows what can be trusted and the
// selection still moves through it.
TEST_F(DamagedDisk, PartitionTables) {
    const std::string mk = "disk 32M name=";
    const std::string primary = "primary start=2048 size=16384 fs=fat12\n";
    // An extended partition at 18432 whose first EBR holds a logical drive
    // and a link: back to itself through a second EBR, or far outside.
    const std::string extended =
        "entry sector=0 slot=1 type=05 start=18432 size=40000\n"
        "entry sector=18432 slot=0 type=06 start=63 size=1000\n"
        "poke sector=18432 at=510 hex=55AA\n";
    std::string looping = fixtures::buildDisk(mk + "ebr-loop\n" + primary + extended +
                                              "entry sector=18432 slot=1 type=05 start=2000 size=2000\n"
                                              "entry sector=20432 slot=0 type=06 start=63 size=1000\n"
                                              "entry sector=20432 slot=1 type=05 start=0 size=2000\n"
                                              "poke sector=20432 at=510 hex=55AA\n");
    std::string outside = fixtures::buildDisk(mk + "ebr-outside\n" + primary + extended +
                                              "entry sector=18432 slot=1 type=05 start=3000000000 size=2000\n");
    // Entries that start past the end of the 65536 sectors, and one that
    // starts inside and runs far past it.
    std::string pastEnd = fixtures::buildDisk(mk + "entries-past-end\n" + primary +
                                              "entry sector=0 slot=1 type=07 start=100000 size=1000\n"
                                              "entry sector=0 slot=2 type=06 start=40000 size=100000\n"
                                              "entry sector=0 slot=3 type=0C start=4000000000 size=4000000000\n");
    const std::string disk = " HDD 80h               ", gap = "    └─► Unallocated    ",
                      innerGap = "       └─► Unallocated ", none(23, ' ');
    struct Case {
        const char* name;
        std::string image;
        std::vector<std::string> extra;
        std::vector<std::string> tree;
        int row;                // where a further key takes the selection
        const char* title;      // the panel there
        const char* firstSector;
        const char* sectors;
    };
    const Case cases[] = {
        {"unreadable MBR", sound(), {"--bad-sectors", "80h=0"}, {disk, gap, none}, 1, " Unallocated area ", "63", "65473"},
        {"MBR read on a retry", sound(), {"--bad-sectors", "80h=0,fail=100"}, {disk, gap, "    └─► Logical C:     ", none},
         2, " Logical drive C: ", "2048", "63488"},
        {"EBR chain that loops", looping, {},
         {disk, gap, "    └─► Logical C:     ", "    └─► Extended       ", innerGap, "       └─► Logical D:  ", innerGap,
          "       └─► Logical E:  ", innerGap, gap, none},
         7, " Logical drive E: ", "20495", "1000"},
        {"EBR link outside the disk", outside, {},
         {disk, gap, "    └─► Logical C:     ", "    └─► Extended       ", innerGap, "       └─► Logical D:  ", innerGap,
          gap, none},
         5, " Logical drive D: ", "18495", "1000"},
        {"entries past the end", pastEnd, {},
         {disk, gap, "    └─► Logical C:     ", gap, "    └─► Logical E:     ", none}, 4, " Logical drive E: ", "40000",
         "100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s = run(c.image, "", c.extra);
        EXPECT_EQ(treeRows(s, c.tree.size()), c.tree);
        EXPECT_EQ(s.cells(0, 27, 52).find("Physical drive 80h") != std::string::npos, true) << s.all();
        Screen moved = run(c.image, down(c.row), c.extra);
        EXPECT_NE(moved.cells(0, 27, 52).find(c.title), std::string::npos) << moved.all();
        EXPECT_EQ(panelValue(moved, 2), c.firstSector);
        EXPECT_EQ(panelValue(moved, 3), c.sectors);
        EXPECT_EQ(moved.attribute(1 + c.row, 2), "F1");
    }
}

// NTFS volumes whose boot sector or first MFT record fails: the red box on
// the panel; Enter and Ctrl+F open nothing; the tree goes on.
TEST_F(DamagedDisk, NtfsVolumesThatDoNotOpen) {
    std::string badMedia = fixtures::buildDisk(std::string(damageDisk) + "poke offset=" +
                                               std::to_string(volumeStart * 512 + 0x15) + " hex=F0\n");
    std::string fixup = copyOfSound("fixup0");
    damageRecord(fixup, 0, RecordDamage::fixupOfSector1);
    std::string signature = copyOfSound("signature0");
    damageRecord(signature, 0, RecordDamage::signature);
    const std::string firstRecord = "80h=" + std::to_string(volumeStart + dataSectorsOf(sound(), 0)[0]);
    struct Case {
        const char* name;
        std::string image;
        std::vector<std::string> extra;
        bool opens;
    };
    const Case cases[] = {
        {"media descriptor F0h", badMedia, {}, false},
        {"first MFT record unreadable", sound(), {"--bad-sectors", firstRecord}, false},
        {"first MFT record read on a retry", sound(), {"--bad-sectors", firstRecord + ",fail=100"}, true},
        {"first MFT record with a broken fix-up", fixup, {}, false},
        {"first MFT record without FILE", signature, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen panel = run(c.image, onC, c.extra);
        EXPECT_EQ(redBox(panel), !c.opens) << panel.all();
        EXPECT_EQ(panelValue(panel, 7) == "NTFS", c.opens);
        Screen entered = run(c.image, onC + "{Enter}", c.extra);
        EXPECT_EQ(browserPath(entered) == "C:\\", c.opens) << entered.all();
        if (c.opens) continue;
        EXPECT_TRUE(redBox(entered));
        // The search asks for its mask but finds nothing on a volume that
        // did not open.
        Screen search = run(c.image, onC + "{Ctrl+F}*{Enter}", c.extra);
        EXPECT_FALSE(shows(search, "Search Results")) << search.all();
        EXPECT_TRUE(redBox(search));
        Screen further = run(c.image, onC + "{Enter}{Ctrl+F}*{Enter}{Up}", c.extra);
        EXPECT_NE(further.cells(0, 27, 52).find(" Unallocated area "), std::string::npos) << further.all();
    }
}

// A damaged record in the middle of a folder: the folder lists without it,
// the records after it included, and says that one of its entries could
// not be read; a copy of the folder names it (the damaged-file question,
// under the name the folder's own index gives it) and counts it as not
// copied.
TEST_F(DamagedDisk, DamagedRecordInTheMiddleOfAFolder) {
    const unsigned b = recordOf(sound(), "/DOCS/B.TXT");
    std::vector<std::string> soundRows = listRows(run(sound(), openDocs));
    ASSERT_NE(soundRows[3].find("B        TXT"), std::string::npos) << soundRows[3];
    std::vector<std::string> withoutB = soundRows;
    withoutB.erase(withoutB.begin() + 3);
    withoutB.push_back(soundRows.back());

    std::vector<std::string> unreadable;
    for (unsigned at : {0u, 512u})
        unreadable.insert(unreadable.end(), {"--bad-sectors", "80h=" + std::to_string(recordByte(sound(), b, at) / 512)});
    struct Case {
        const char* name;
        std::optional<RecordDamage> damage;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"fix-up of sector 0", RecordDamage::fixupOfSector0, {}},
        {"fix-up of sector 1", RecordDamage::fixupOfSector1, {}},
        {"no FILE signature", RecordDamage::signature, {}},
        {"unreadable record", std::nullopt, unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string image = sound();
        if (c.damage) {
            image = copyOfSound("damaged");
            damageRecord(image, b, *c.damage);
        }
        Screen told = run(image, openDocs, c.extra);
        EXPECT_TRUE(shows(told, "1 entry of this folder could not be read.")) << told.all();
        Screen listed = run(image, openDocs + "x", c.extra);
        EXPECT_EQ(listRows(listed), withoutB);
        EXPECT_FALSE(shows(listed, "Error"));
        emptyDrive();
        Screen asked = run(image, copyDocs, c.extra);
        EXPECT_TRUE(shows(asked, "W:\\DOCS\\B.TXT")) << asked.all();
        EXPECT_TRUE(shows(asked, "File has been overwritten or damaged.")) << asked.all();
        emptyDrive();
        Screen copied = run(image, copyDocs + "y", c.extra);
        EXPECT_TRUE(shows(copied, "Copied/restored 4 of 5.")) << copied.all();
        for (const char* name : {"FRAG.DAT", "A.TXT", "C.TXT", "D.TXT"})
            expectCopied(host(std::string("DOCS/") + name), sound(), std::string("/DOCS/") + name);
        EXPECT_FALSE(stdfs::exists(host("DOCS/B.TXT")));
        // The browser goes on after the summary.
        emptyDrive();
        Screen after = run(image, copyDocs + "yx{Down}", c.extra);
        EXPECT_EQ(selectedRow(after), 1);
    }
}

// FRAG.DAT's attribute list sends its last runs to extension record 66:
// damaged, it takes the file out of every listing, which says so, and a
// copy counts it as not copied; with a run list that cannot be decoded
// the file lists but does not open.
TEST_F(DamagedDisk, AttributeListPointingAtADamagedRecord) {
    const unsigned frag = recordOf(sound(), "/DOCS/FRAG.DAT"), extension = frag + 1;
    ASSERT_NE(fixtures::runToolChecked({"istat", "-o", std::to_string(volumeStart), sound(), std::to_string(frag)})
                  .find("MFT Entry: " + std::to_string(extension)),
              std::string::npos)
        << "the fixture's file no longer spreads over an extension record";
    std::vector<std::string> soundRows = listRows(run(sound(), openDocs));
    ASSERT_NE(soundRows[6].find("FRAG     DAT"), std::string::npos);

    for (RecordDamage damage : {RecordDamage::signature, RecordDamage::fixupOfSector1}) {
        SCOPED_TRACE(int(damage));
        std::string image = copyOfSound("extension");
        damageRecord(image, extension, damage);
        EXPECT_TRUE(shows(run(image, openDocs), "1 entry of this folder could not be read."));
        std::vector<std::string> rows = listRows(run(image, openDocs + "x"));
        EXPECT_EQ(rows[6], rows[7]) << "FRAG.DAT is listed: " << rows[6];
        EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 6),
                  std::vector<std::string>(soundRows.begin(), soundRows.begin() + 6));
        emptyDrive();
        EXPECT_TRUE(shows(run(image, copyDocs + "y"), "Copied/restored 4 of 5."));
        EXPECT_FALSE(stdfs::exists(host("DOCS/FRAG.DAT")));
    }

    std::string image = copyOfSound("runs");
    damageRecord(image, extension, RecordDamage::runList);
    EXPECT_EQ(listRows(run(image, openDocs)), soundRows);
    Screen preview = run(image, onFrag + "{Enter}");
    EXPECT_TRUE(shows(preview, "Error reading file.")) << preview.all();
    Screen previewGoesOn = run(image, onFrag + "{Enter}x{Up}");
    EXPECT_EQ(selectedRow(previewGoesOn), 5) << previewGoesOn.all();
    EXPECT_EQ(browserPath(previewGoesOn), "C:\\DOCS\\");

    emptyDrive();
    Screen single = run(image, onFrag + "{Ctrl+C}");
    EXPECT_EQ(single.cells(9, 20, 37), "File has been overwritten or damaged.") << single.all();
    EXPECT_EQ(single.cells(10, 20, 27), "Recovering is not possible.");
    EXPECT_EQ(single.cells(11, 33, 29), "Press any key to continue ...");
    EXPECT_EQ(single.attribute(9, 20), "4F");
    EXPECT_EQ(selectedRow(run(image, onFrag + "{Ctrl+C}x{Up}")), 5);
    EXPECT_TRUE(stdfs::is_empty(drive)) << "nothing is written for a file that does not open";

    // In a folder copy the same file asks whether to go on: Yes copies the
    // rest, No and Esc end the walk, and the summary follows.
    struct Case {
        const char* answer;
        const char* summary;
    } cases[] = {{"y", "Copied/restored 4 of 5."}, {"n", "Copied/restored 0 of 1."}, {"{Esc}", "Copied/restored 0 of 1."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        emptyDrive();
        Screen asked = run(image, copyDocs);
        EXPECT_NE(asked.cells(7, 15, 51).find("W:\\DOCS\\FRAG.DAT"), std::string::npos) << asked.all();
        EXPECT_EQ(asked.cells(9, 20, 37), "File has been overwritten or damaged.");
        EXPECT_EQ(asked.cells(11, 35, 24), "Continue process ? [Y/N]");
        emptyDrive();
        Screen answered = run(image, copyDocs + c.answer);
        EXPECT_TRUE(shows(answered, c.summary)) << answered.all();
        EXPECT_FALSE(stdfs::exists(host("DOCS/FRAG.DAT")));
        EXPECT_EQ(stdfs::exists(host("DOCS/A.TXT")), c.answer[0] == 'y');
        emptyDrive();
        EXPECT_EQ(selectedRow(run(image, copyDocs + c.answer + "x{Down}")), 1);
    }
}

// "Loop Folder" keeps its DOS name in the root but its long name, the one
// that gives its parent, is made to name INNER, inside it: the folder is
// its own grandchild. Browsing goes round the loop as far as the user
// likes; the search cannot trace the loop's entries to the root and does
// not report them, but finds what follows them.
TEST_F(DamagedDisk, FolderWhoseParentChainLoops) {
    std::string image = copyOfSound("loop");
    const unsigned loop = recordOf(sound(), "/Loop Folder"), inner = recordOf(sound(), "/Loop Folder/INNER");
    const LoopNames names = loopNames(setParent(image, loop, inner));
    const std::string onLoop = std::string(openC) + "{Down}";
    const std::string intoInner = onLoop + "{Enter}{Down}{Down}{Enter}";
    Screen innerRows = run(image, intoInner);
    EXPECT_EQ(browserPath(innerRows), "C:\\" + names.inRoot + "\\INNER\\");
    EXPECT_NE(listRows(innerRows)[2].find(names.inInner), std::string::npos) << innerRows.all();
    EXPECT_NE(listRows(innerRows)[3].find("X        TXT"), std::string::npos);
    std::string round = intoInner;
    for (int i = 0; i < 4; ++i) round += "{Down}{Down}{Enter}{Down}{Down}{Enter}";
    Screen deep = run(image, round);
    EXPECT_EQ(browserPath(deep), "C:...\\" + names.inInner + "\\INNER\\" + names.inInner + "\\INNER\\");
    EXPECT_EQ(browserPath(run(image, round + "{Home}{Enter}")), "C:\\");

    // The search goes up from the folder through its name in the root, the
    // one that does not lead back into itself.
    Screen traced = run(image, onC + "{Ctrl+F}X.TXT{Enter}");
    EXPECT_TRUE(shows(traced, "Search Results")) << traced.all();
    EXPECT_TRUE(shows(traced, names.inRoot + "\\INNER\\")) << traced.all();
    Screen after = run(image, onC + "{Ctrl+F}BIG.BIN{Enter}");
    EXPECT_TRUE(shows(after, "Search Results")) << after.all();
    EXPECT_EQ(browserPath(run(image, onC + "{Ctrl+F}BIG.BIN{Enter}{Enter}")), "C:\\");
}

// The copy of the looping folder walks into INNER and meets the folder
// itself there: it is made, not entered, and the entries after it stay in
// INNER. A copy of the whole drive enters the folder from the root, the
// first place the walk meets it, and copies what it holds.
TEST_F(DamagedDisk, CopyOfAFolderWhoseParentChainLoops) {
    std::string image = copyOfSound("loop");
    const LoopNames names =
        loopNames(setParent(image, recordOf(sound(), "/Loop Folder"), recordOf(sound(), "/Loop Folder/INNER")));
    Screen s = run(image, std::string(openC) + "{Down}" + copyHere);
    EXPECT_TRUE(shows(s, "Copied/restored 1 of 1.")) << s.all();
    const std::string inner = names.longInRoot + "/INNER/";
    EXPECT_TRUE(stdfs::is_directory(host(inner + names.longInInner)));
    EXPECT_FALSE(stdfs::exists(host(inner + names.longInInner + "/X.TXT"))) << "an entry after the folder went into it";
    expectCopied(host(inner + "X.TXT"), image, "/Loop Folder/INNER/X.TXT");
    emptyDrive();
    run(image, onC + "{Ctrl+C}{Enter}");
    expectCopied(host("DRIVE_C/" + inner + "X.TXT"), image, "/Loop Folder/INNER/X.TXT");
}

// Data sectors that cannot be read: the viewer reports each and shows
// zeros; a single copy stops with the message and keeps what it wrote; a
// folder copy asks whether to go on. A sector that reads on a retry is no
// fault at all.
TEST_F(DamagedDisk, UnreadableDataSectors) {
    const std::vector<uint64_t> big = dataSectorsOf(sound(), recordOf(sound(), "/BIG.BIN"));
    const std::vector<uint64_t> b = dataSectorsOf(sound(), recordOf(sound(), "/DOCS/B.TXT"));
    ASSERT_EQ(big.size(), 2048u);
    ASSERT_EQ(b.size(), 10u);
    auto bad = [](uint64_t sector, const std::string& more = "") {
        return std::vector<std::string>{"--bad-sectors", "80h=" + std::to_string(volumeStart + sector) + more};
    };
    const std::string header100 = " Sector: 100     Logical number: " + std::to_string(big[100]);

    // The viewer.
    Screen box = run(sound(), onBig + "{Enter}" + goToSector(100), bad(big[100]));
    EXPECT_EQ(box.all().find("Error reading file."), box.all().rfind("Error reading file.")) << "one box";
    EXPECT_TRUE(shows(box, "Error reading file.")) << box.all();
    for (const char* close : {"x", "{Esc}"}) {
        Screen zeros = run(sound(), onBig + "{Enter}" + goToSector(100) + close, bad(big[100]));
        EXPECT_EQ(viewerHeader(zeros), " Sector: 100") << close;
        for (const HexRow& row : hexRows(zeros)) EXPECT_EQ(row.bytes, std::string(16, '\0'));
        Screen moved = run(sound(), onBig + "{Enter}" + goToSector(100) + close + "{PgDn}", bad(big[100]));
        EXPECT_EQ(viewerHeader(moved), " Sector: 101     Logical number: " + std::to_string(big[101])) << close;
    }
    Screen retried = run(sound(), onBig + "{Enter}" + goToSector(100), bad(big[100], ",fail=100"));
    EXPECT_EQ(viewerHeader(retried), header100);
    EXPECT_FALSE(shows(retried, "Error"));

    // A single copy.
    Screen single = run(sound(), onBig + copyHere, bad(big[100]));
    EXPECT_TRUE(shows(single, "Error reading file.")) << single.all();
    EXPECT_FALSE(shows(single, "Continue process ?"));
    EXPECT_FALSE(stdfs::exists(host("BIG.BIN"))) << "no cut file stays";
    // Over an old copy: the old one stays whole.
    testing_support::writeFile(host("BIG.BIN"), "old bytes");
    run(sound(), onBig + copyHere + "y", bad(big[100]));
    EXPECT_EQ(testing_support::readFile(host("BIG.BIN")), "old bytes");
    EXPECT_EQ(std::distance(stdfs::directory_iterator(drive), stdfs::directory_iterator()), 1) << "nothing else";
    emptyDrive();
    EXPECT_EQ(selectedRow(run(sound(), onBig + copyHere + "{Esc}{Up}", bad(big[100]))), 1);
    emptyDrive();
    run(sound(), onBig + copyHere, bad(big[100], ",fail=100"));
    expectCopied(host("BIG.BIN"), sound(), "/BIG.BIN");

    // A folder copy: B.TXT, the third file of the walk, fails in its third
    // sector.
    struct Case {
        const char* answer;
        const char* summary;
        std::vector<const char*> complete;
    } cases[] = {{"y", "Copied/restored 4 of 5.", {"FRAG.DAT", "A.TXT", "C.TXT", "D.TXT"}},
                 {"n", "Copied/restored 2 of 3.", {"FRAG.DAT", "A.TXT"}},
                 {"{Esc}", "Copied/restored 2 of 3.", {"FRAG.DAT", "A.TXT"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        emptyDrive();
        Screen asked = run(sound(), copyDocs, bad(b[2]));
        EXPECT_TRUE(shows(asked, "Error reading file. Continue process ? [Y/N]")) << asked.all();
        emptyDrive();
        Screen answered = run(sound(), copyDocs + c.answer, bad(b[2]));
        EXPECT_TRUE(shows(answered, c.summary)) << answered.all();
        for (const char* name : c.complete)
            expectCopied(host(std::string("DOCS/") + name), sound(), std::string("/DOCS/") + name);
        EXPECT_FALSE(stdfs::exists(host("DOCS/B.TXT"))) << "no cut file stays";
        emptyDrive();
        EXPECT_EQ(selectedRow(run(sound(), copyDocs + c.answer + "x{Down}", bad(b[2]))), 1);
    }
}

// A destination that fills up, or loses its media, in the middle of a
// folder copy: the question with the cause, the files written before it
// intact and no cut file.
TEST_F(DamagedDisk, DestinationFailsDuringAFolderCopy) {
    // FRAG.DAT and A.TXT fit; B.TXT does not.
    const uint64_t room = 409600 + 3000 + 1000;
    for (const std::string& option : {",size=" + std::to_string(room), ",notready=" + std::to_string(room)}) {
        SCOPED_TRACE(option);
        emptyDrive();
        Screen asked = run(sound(), copyDocs, {}, option);
        const char* cause = option[1] == 's' ? "Disk is full." : "Drive not ready.";
        EXPECT_TRUE(shows(asked, std::string("Error writing file. ") + cause + " Continue process ? [Y/N]"))
            << asked.all();
        for (const char* stop : {"n", "{Esc}"}) {
            emptyDrive();
            Screen stopped = run(sound(), copyDocs + stop, {}, option);
            EXPECT_TRUE(shows(stopped, "Copied/restored 2 of 3.")) << stopped.all();
            expectCopied(host("DOCS/FRAG.DAT"), sound(), "/DOCS/FRAG.DAT");
            expectCopied(host("DOCS/A.TXT"), sound(), "/DOCS/A.TXT");
            if (option[1] == 's') {
                EXPECT_FALSE(stdfs::exists(host("DOCS/B.TXT"))) << "no cut file stays";
            }
            emptyDrive();
            EXPECT_EQ(selectedRow(run(sound(), copyDocs + stop + "x{Down}", {}, option)), 1);
        }
        // Going on: every later file fails the same way and asks again.
        emptyDrive();
        Screen goneOn = run(sound(), copyDocs + "yyy", {}, option);
        EXPECT_TRUE(shows(goneOn, "Copied/restored 2 of 5.")) << goneOn.all();
        expectCopied(host("DOCS/A.TXT"), sound(), "/DOCS/A.TXT");
    }
}

// Esc at every wait a damaged disk brings: each box or question closes,
// the work in hand stops, and the browser takes the next key.
TEST_F(DamagedDisk, EscAtEveryWait) {
    const std::vector<uint64_t> big = dataSectorsOf(sound(), recordOf(sound(), "/BIG.BIN"));
    const std::vector<uint64_t> b = dataSectorsOf(sound(), recordOf(sound(), "/DOCS/B.TXT"));
    const std::vector<std::string> badBig = {"--bad-sectors", "80h=" + std::to_string(volumeStart + big[100])};
    const std::vector<std::string> badB = {"--bad-sectors", "80h=" + std::to_string(volumeStart + b[2])};
    std::string runs = copyOfSound("runs");
    damageRecord(runs, recordOf(sound(), "/DOCS/FRAG.DAT") + 1, RecordDamage::runList);
    struct Case {
        const char* wait;
        std::string image;
        std::string keys;  // up to the Esc; then {Up} must move the selection
        std::vector<std::string> extra;
        std::string driveOptions;
        const char* left;  // a text the screen shows after the Esc, if any
        int selected;      // the row {Up} selects
    };
    const Case cases[] = {
        {"the folder listing", sound(), std::string(openC) + "{Enter}{!Esc}", {}, "", nullptr, 0},
        {"the viewer's error box", sound(), onBig + "{Enter}" + goToSector(100) + "{Esc}{Esc}", badBig, "", nullptr, 1},
        {"the preview's error box", runs, onFrag + "{Enter}{Esc}", {}, "", nullptr, 5},
        {"the damaged-file box", runs, onFrag + "{Ctrl+C}{Esc}", {}, "", nullptr, 5},
        {"the single copy's error box", sound(), onBig + copyHere + "{Esc}", badBig, "", nullptr, 1},
        {"a single copy under way", sound(), onBig + copyHere + "{!Esc}", badBig, "", nullptr, 1},
        {"the damaged-file question", runs, copyDocs + "{Esc}", {}, "", "Copied/restored 0 of 1.", -1},
        {"the reading question", sound(), copyDocs + "{Esc}", badB, "", "Copied/restored 2 of 3.", -1},
        {"the writing question", sound(), copyDocs + "{Esc}", {}, ",size=200000", "Copied/restored 0 of 1.", -1},
        {"a folder copy under way", sound(), copyDocs + "{!Esc}", badB, "", "Copied/restored 0 of 1.", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        emptyDrive();
        Screen s = run(c.image, c.keys, c.extra, c.driveOptions);
        if (c.left) {
            EXPECT_TRUE(shows(s, c.left)) << s.all();
        }
        EXPECT_FALSE(shows(s, "Continue process ?")) << s.all();
        emptyDrive();
        // The summary, if any, takes a key of its own.
        Screen further = run(c.image, c.keys + (c.left ? "x" : "") + "{Down}{Up}", c.extra, c.driveOptions);
        EXPECT_EQ(browserPath(further).rfind("C:\\", 0), 0u) << further.all();
        if (c.selected >= 0) {
            EXPECT_EQ(selectedRow(further), c.selected) << further.all();
        }
        EXPECT_FALSE(shows(further, "Error")) << further.all();
    }
}

// A bad sector over a folder's record: the root lists without the folder
// and says one entry could not be read; a copy of the whole drive makes
// the folder under the name the root's index gives it and copies what it
// holds, whose records still read; a search that looks through the whole
// volume ends saying a record could not be read.
TEST_F(DamagedDisk, UnreadableFolderRecordIsToldOfAndWhatItHoldsStillComesBack) {
    const unsigned docs = recordOf(sound(), "/DOCS");
    std::vector<std::string> bad;
    for (unsigned at : {0u, 512u}) bad.insert(bad.end(), {"--bad-sectors", "80h=" + std::to_string(recordByte(sound(), docs, at) / 512)});
    Screen told = run(sound(), openC, bad);
    EXPECT_TRUE(shows(told, "1 entry of this folder could not be read.")) << told.all();
    Screen root = run(sound(), std::string(openC) + "x", bad);
    for (const std::string& row : listRows(root)) EXPECT_EQ(row.find("DOCS"), std::string::npos) << row;

    emptyDrive();
    Screen copied = run(sound(), onC + "{Ctrl+C}{Enter}", bad);
    EXPECT_TRUE(shows(copied, "Copied/restored 7 of 7.")) << copied.all();
    for (const char* name : {"FRAG.DAT", "A.TXT", "B.TXT", "C.TXT", "D.TXT"})
        expectCopied(host(std::string("DRIVE_C/DOCS/") + name), sound(), std::string("/DOCS/") + name);
    expectCopied(host("DRIVE_C/BIG.BIN"), sound(), "/BIG.BIN");

    Screen searched = run(sound(), onC + "{Ctrl+F}NOTHING.AT{Enter}", bad);
    EXPECT_TRUE(shows(searched, "No files found.")) << searched.all();
    Screen warned = run(sound(), onC + "{Ctrl+F}NOTHING.AT{Enter}x", bad);
    EXPECT_TRUE(shows(warned, "1 record of the volume could not be read.")) << warned.all();
}
