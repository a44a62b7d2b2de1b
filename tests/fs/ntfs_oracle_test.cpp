// Whole volumes against The Sleuth Kit: every folder lists exactly the
// records fls finds in it, under the DOS names the volume holds (in DOS's
// upper case) or made-up ones that no other entry of the folder has but a
// deleted one's real name, and every file reads as icat gives it. The
// volumes are images Windows wrote and volumes we fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sstream>

#include "disk/bios_disk.h"
#include "fixtures/disk_builder.h"
#include "fixtures/mft_inspect.h"
#include "fs/ntfs_volume.h"
#include "image_source.h"
#include "ntfs_images.h"

using namespace fs_testing;

namespace {

struct Listed {
    std::vector<DirItem> rows;  // without the dot rows, in page order
    bool pagesInRecordOrder = true;
};

Listed listAll(NtfsVolume& volume, unsigned folder, bool deleted) {
    Listed result;
    for (uint16_t page = 0;; ++page) {
        uint8_t answer = deleted ? volume.listDeletedFolder(folder, page) : volume.listFolder(folder, page);
        uint32_t previous = 0;
        for (uint16_t i = 0; i < volume.itemCount; ++i) {
            const DirItem& item = volume.items[i];
            if (item.shortName[0] == '.' && (item.shortName[1] == ' ' || item.shortName[1] == '.')) continue;
            if (item.record < previous) result.pagesInRecordOrder = false;
            previous = item.record;
            result.rows.push_back(item);
        }
        if (answer != listingMore) break;
        if (page > 1000) break;
    }
    return result;
}

std::string readThrough(NtfsVolume& volume, uint32_t size) {
    std::string data;
    for (uint32_t sector = 0; uint64_t(sector) * 512 < size; ++sector) {
        if (volume.readFileSector(sector) == Volume::failedSector) return data + "<read failed>";
        uint32_t count = std::min<uint32_t>(512, size - sector * 512);
        data.append(reinterpret_cast<const char*>(sectorBuffer), count);
    }
    return data;
}

// One volume to compare: an image from the shared test data, or a disk the
// fixture builder makes with the NTFS content given.
struct OracleVolume {
    const char* label;
    const char* testdata;  // relative .xz path, or nullptr
    const char* content;   // filler description, or nullptr
};

// A Windows system volume: DOS names beside long ones, and every kind of data.
const char* windowsContent = R"(names windows
time 2004-06-01 10:30
dir /DOCS
file /DOCS/REPORT.DOC size=3000
stream /DOCS/REPORT.DOC name=extra size=9000 text=random
file "/DOCS/Annual report 2004.doc" size=70000 text=random
file "/DOCS/Annual report 2005.doc" size=1200
file /DOCS/readme.txt text="short and resident"
file "/Blüte und Schließfach.jpg" size=5000 text=random
file /SPARSE.BIN size=2M sparse
file /FRAG.BIN fragments=300
dir /PACKED compressed
file /PACKED/LOG.TXT size=100K
dir /OLD
file /OLD/GONE.TXT size=8000 text=random
file /OLD/KEPT.TXT size=100
link /OLD/LINKED.DOC /DOCS/REPORT.DOC
delete /OLD/GONE.TXT
dir /TRASH
file "/TRASH/Thrown away.txt" size=600
dir /TRASH/INNER
file /TRASH/INNER/DEEP.TXT size=2000
delete "/TRASH/Thrown away.txt"
delete /TRASH/INNER/DEEP.TXT
delete /TRASH/INNER
delete /TRASH
file /OLD/frag1.dat size=900 dos=merged
file /OLD/NOTES.TXT size=50
delete /OLD/NOTES.TXT
names posix
file /OLD/notes.txt size=60
)";

// A data volume of a newer Windows or another system: POSIX names only, so
// every DOS name is made up, and many long names that share their start.
const char* posixContent = R"(names posix
dir "/Project files"
file "/Project files/Quarterly report 1.txt" size=700
file "/Project files/Quarterly report 2.txt" size=700
file "/Project files/Quarterly report 3.txt" size=700
file "/Project files/Quarterly report 4.txt" size=700
file "/Project files/Quarterly report 5.txt" size=700
file "/Project files/Quarterly report 6.txt" size=700
file "/Project files/Quarterly report 7.txt" size=700
file "/Project files/Quarterly report 8.txt" size=700
file "/Project files/Quarterly report 9.txt" size=700
file "/Project files/Quarterly report 10.txt" size=70000 text=random
file "/Project files/QUARTE~1.TXT" size=10
file "/Project files/a.b.c.tar.gz" size=20000 text=random
file "/Project files/lower.txt" size=40
stream "/Project files/lower.txt" name=Zone.Identifier text="[ZoneTransfer]\r\nZoneId=3\r\n"
file /sparse.img size=1M sparse
file /fragmented.bin fragments=320
link "/Project files/second name.txt" /sparse.img
dir /gone
file /gone/one.txt size=3000 text=random
file "/gone/two words.txt" size=100
delete /gone/one.txt as=ntfs-3g
delete "/gone/two words.txt" as=ntfs-3g
delete /gone as=ntfs-3g
file /survivor.txt size=5000 text=random
delete /survivor.txt as=ntfs-3g
file /dupe.txt size=30
delete /dupe.txt
file /dupe.txt size=40
)";

// A volume ready to read: the image, and where the volume starts in it.
struct Opened {
    std::string image;
    uint64_t start = 0;  // sectors
};

Opened prepare(const OracleVolume& v) {
    if (v.testdata) return {windowsImage(v.testdata), 0};
    std::string indented;
    std::istringstream in(v.content);
    for (std::string line; std::getline(in, line);) indented += "  " + line + "\n";
    return {fixtures::buildDisk(std::string("disk 48M name=oracle-") + v.label +
                                "\nprimary start=2048 fs=ntfs label=ORACLE\n" + indented),
            2048};
}

// The 11 padded characters a DOS name stands as in a row.
std::string paddedDosName(const std::string& name) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    return (base + "        ").substr(0, 8) + (ext + "   ").substr(0, 3);
}

// The DOS name record `record` holds in folder `parent`, or "", in the
// upper case DOS knows it in: a Win32-and-DOS name keeps the case it was
// typed in (frag1.dat).
std::string dosNameIn(const std::string& mft, unsigned record, unsigned parent) {
    fixtures::MftRecord r = fixtures::parseMftRecord(mft, record);
    for (const fixtures::MftFileName& n : r.names) {
        if ((n.nameSpace != 2 && n.nameSpace != 3) || n.parent != parent) continue;
        std::string name = paddedDosName(n.name);
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return name;
    }
    return "";
}

void PrintTo(const OracleVolume& v, std::ostream* out) { *out << v.label; }

class WindowsVolumes : public ::testing::TestWithParam<OracleVolume> {};

}  // namespace

TEST_P(WindowsVolumes, EveryFolderListsWhatFlsFinds) {
    if (!toolExists("fls")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    Opened v = prepare(GetParam());
    if (v.image.empty()) TEST_DATA_MISSING();
    std::string mft = fixtures::readMft(v.image, v.start);
    FileSource source(v.image, v.start * 512);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    std::set<unsigned> seenFolders;
    // The Sleuth Kit's $OrphanFiles is the orphan folder, whose row ends the
    // root's listing; a deleted folder among the orphans lists as others.
    std::vector<FlsEntry> folders = flsFolders(v.image, v.start);
    std::set<unsigned> orphans;
    for (const FlsEntry& e : flsOrphans(v.image, v.start))
        if (e.record >= 12 && !e.reallocated) orphans.insert(e.record);
    if (!orphans.empty()) folders.push_back(FlsEntry{orphanFolderRecord, true, true, false, "$OrphanFiles"});
    for (const FlsEntry& e : flsOrphans(v.image, v.start))
        if (e.folder) folders.push_back(e);
    for (const FlsEntry& folder : folders) {
        if (!seenFolders.insert(folder.record).second || folder.reallocated) continue;
        // A record with hard links in the folder is listed once for each
        // name fls lists.
        std::multiset<unsigned> expected;
        if (folder.record == orphanFolderRecord) {
            expected.insert(orphans.begin(), orphans.end());
        } else {
            // fls lists each named stream too (name:stream), and some files
            // only so: a name is counted once, whatever its streams.
            std::set<std::pair<unsigned, std::string>> names;
            for (const FlsEntry& e : flsFolder(v.image, folder.record, v.start))
                if (e.record >= 12 && !e.reallocated && names.insert({e.record, e.name.substr(0, e.name.find(':'))}).second)
                    expected.insert(e.record);
        }
        if (folder.record == 5 && !orphans.empty()) expected.insert(orphanFolderRecord);
        Listed listed = listAll(volume, folder.record, folder.deleted);
        std::multiset<unsigned> got;
        // Names given to entries without a DOS name, and whether their
        // entry is deleted.
        std::map<std::string, bool> madeUp;
        for (const DirItem& row : listed.rows) {
            got.insert(row.record);
            if (row.record == orphanFolderRecord) continue;
            EXPECT_NE(row.shortName[0], 0);
            EXPECT_NE(row.longName[0], 0);
            std::string shortName(reinterpret_cast<const char*>(row.shortName), 11);
            std::string held = dosNameIn(mft, row.record, folder.record);
            if (!held.empty()) {
                EXPECT_EQ(shortName, held) << "record " << row.record << " in " << folder.name;
            } else {
                // Made up: unlike every other name of the folder.
                EXPECT_TRUE(madeUp.emplace(shortName, (row.flags & itemDeleted) != 0).second)
                    << shortName << " twice in " << folder.name;
            }
        }
        for (const DirItem& row : listed.rows) {
            if (dosNameIn(mft, row.record, folder.record).empty()) continue;
            auto same = madeUp.find(std::string(reinterpret_cast<const char*>(row.shortName), 11));
            if (same == madeUp.end()) continue;
            // A deleted entry's real name is free again for a live one.
            EXPECT_TRUE((row.flags & itemDeleted) && !same->second)
                << "a made-up name repeats a real one in " << folder.name << ": " << same->first;
        }
        EXPECT_TRUE(listed.pagesInRecordOrder) << folder.name;
        EXPECT_EQ(got, expected) << "folder " << folder.record << " " << folder.name;
    }
}

TEST_P(WindowsVolumes, FilesReadAsIcatGivesThem) {
    if (!toolExists("icat")) GTEST_SKIP() << "The Sleuth Kit is not installed";
    Opened v = prepare(GetParam());
    if (v.image.empty()) TEST_DATA_MISSING();
    FileSource source(v.image, v.start * 512);
    NtfsVolume volume(&source, nullptr);
    ASSERT_EQ(volume.isValid(), 1);
    int compared = 0;
    std::set<unsigned> done;
    for (const FlsEntry& folder : flsFolders(v.image, v.start)) {
        if (folder.deleted) continue;
        for (const FlsEntry& e : flsFolder(v.image, folder.record, v.start)) {
            if (e.folder || e.deleted || e.record < 12 || !done.insert(e.record).second) continue;
            ASSERT_EQ(volume.openFile(e.record), 1) << e.name;
            DirItem item = volume.currentItem;
            if (item.flags & itemCompressed) {
                volume.closeFile();
                continue;  // read raw here; decompressed by the copy
            }
            std::string expected = icat(v.image, e.record, v.start);
            std::string got = readThrough(volume, item.size);
            volume.closeFile();
            EXPECT_EQ(got.size(), expected.size()) << e.name;
            EXPECT_TRUE(got == expected) << e.record << " " << e.name;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Images, WindowsVolumes,
                         ::testing::Values(
                             OracleVolume{"tiny", "logfileparser/SampleTinyNtfsVolume-partition.dd.xz", nullptr},
                             OracleVolume{"undel", "dftt/7-ntfs-undel.dd.xz", nullptr},
                             OracleVolume{"jpeg_search", "dftt/8-jpeg-search.dd.xz", nullptr},
                             OracleVolume{"testfs1", "rust-ntfs/testfs1.xz", nullptr},
                             OracleVolume{"attrlist", "dfir_ntfs/ntfs3_attrlist.raw.xz", nullptr},
                             OracleVolume{"filled_windows", nullptr, windowsContent},
                             OracleVolume{"filled_posix", nullptr, posixContent}),
                         [](const ::testing::TestParamInfo<OracleVolume>& param) { return std::string(param.param.label); });
