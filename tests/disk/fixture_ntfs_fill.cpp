// The NTFS filler: volumes made by mkntfs and filled through libntfs-3g,
// checked with The Sleuth Kit and a reading of the raw MFT records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "fixtures/disk_builder.h"
#include "fixtures/large_mft_disk.h"
#include "fixtures/mft_inspect.h"
#include "fixtures/ntfs_fill_script.h"
#include "fixtures/tool_runner.h"
#include "support/sleuth_kit.h"

namespace {

using fixtures::MftRecord;

// Fills NTFS volumes from small scripts and checks the result on two levels: the Sleuth Kit tools
// show what a reader of the volume sees, and the parsed MFT records show how it is stored. fill()
// builds the image and indexes the fls listing by path; record() and data() then turn a path into
// its MFT record or its bytes, while expected() generates the bytes a script line stands for.
// Further tests call the script parser, the data generator and the DOS name generator without a
// volume. These constants are the name space numbers NTFS stores with each file name.
constexpr uint8_t posixName = 0, win32Name = 1, dosName = 2, win32AndDos = 3;

// A filled volume: the image, where its volume starts, its $MFT, and the
// record number of every path fls -r -p -d/-u reports.
struct Filled {
    std::string image;
    uint64_t start = 0;
    std::string mft;
    std::map<std::string, uint64_t> records;  // "path" and "path:stream"; deleted ones too
    std::map<std::string, std::string> inodes;  // fls address, e.g. "65-128-4"
    std::set<std::string> folders;              // the paths fls lists as folders

    // Deleted entries can be looked up as well, as long as fls still lists them. An unknown path
    // throws and so names itself in the test's failure.
    MftRecord record(const std::string& path) const {
        auto it = records.find(path);
        if (it == records.end()) throw std::runtime_error("fls does not list " + path);
        return fixtures::parseMftRecord(mft, it->second);
    }
    // Passes the full fls address, not the bare record number: its attribute part selects the
    // stream, so "/DOCS/REPORT.DOC:extra" reads the named stream and not the main data.
    std::string data(const std::string& path) const {
        return fixtures::runToolChecked({"icat", "-o", std::to_string(start), image, inodes.at(path)});
    }
};

// What fls -r -p lists of the volume at f.start of f.image.
void listFilled(Filled& f) {
    std::istringstream listing(fixtures::runToolChecked({"fls", "-r", "-p", "-o", std::to_string(f.start), f.image}));
    // "r/r 65-128-4:\tDOCS/REPORT.DOC:extra", "-/r * 71-128-2:\t...", "-/r * 16:\t..."
    for (std::string l; std::getline(listing, l);) {
        size_t tab = l.find(":\t");
        size_t space = l.rfind(' ', tab);
        if (tab == std::string::npos || space == std::string::npos) continue;
        std::string address = l.substr(space + 1, tab - space - 1);
        std::string path = "/" + l.substr(tab + 2);
        f.records[path] = std::stoull(address);
        f.inodes[path] = address;
        if (l.size() > 2 && l[2] == 'd') f.folders.insert(path);
    }
}

Filled fill(const std::string& name, const std::string& content, uint64_t start = 2048) {
    std::string indented;
    std::istringstream in(content);
    for (std::string l; std::getline(in, l);) indented += "  " + l + "\n";
    Filled f;
    f.start = start;
    f.image = fixtures::buildDisk("disk 40M name=" + name + "\nprimary start=" + std::to_string(start) +
                                  " fs=ntfs label=FILLED\n" + indented);
    f.mft = fixtures::readMft(f.image, start);
    listFilled(f);
    return f;
}

// Sorted by name space number, then by name, so the expected lists don't depend on the order of
// the attributes in the record. They have to be written in that order: POSIX, Win32, DOS, merged.
std::vector<std::pair<uint8_t, std::string>> names(const MftRecord& r) {
    std::vector<std::pair<uint8_t, std::string>> out;
    for (const auto& n : r.names) out.emplace_back(n.nameSpace, n.name);
    std::sort(out.begin(), out.end());
    return out;
}

// The result points into `r` and is valid just as long as that record. Callers that keep it store
// the record in a variable first; on a temporary it may be used within the same expression. An
// empty name selects the unnamed attribute, which for type 0x80 is the file's main data.
const fixtures::MftAttribute* attribute(const MftRecord& r, uint32_t type, const std::string& name = "") {
    for (const auto& a : r.attributes)
        if (a.type == type && a.name == name) return &a;
    return nullptr;
}

// The reference istat gives as the first name's folder: record and
// sequence number.
std::pair<uint64_t, unsigned> istatParent(const std::string& image, uint64_t start, uint64_t record) {
    std::string info = fixtures::runToolChecked({"istat", "-o", std::to_string(start), image, std::to_string(record)});
    size_t parent = info.find("Parent MFT Entry: ");
    if (parent == std::string::npos) throw std::runtime_error("istat gives no parent:\n" + info);
    std::istringstream words(info.substr(parent + 18));
    uint64_t parentRecord = 0;
    std::string label;
    unsigned parentSequence = 0;
    words >> parentRecord >> label >> parentSequence;
    if (label != "Sequence:") throw std::runtime_error("istat's parent is not followed by its sequence number:\n" + info);
    return {parentRecord, parentSequence};
}

// Uses the first command of the text and ignores the rest.
std::string expected(const std::string& line) {
    auto commands = fixtures::parseFillScript(line);
    return fixtures::fillData(commands.at(0));
}

// Order matters in this script. The long names get ~1 and ~2 in the order they are created, a
// folder is deleted after its files, and `reuse` names a file already deleted. The files made
// between the deletions and NEW.TXT must not take the freed records, because the tests still look
// for "gone too.txt" and expect NEW.TXT in the record of GONE.TXT.
const char* windowsVolume = R"(names windows
time 2004-02-29 13:45
dir /DOCS
file /DOCS/REPORT.DOC size=5000
file /DOCS/readme.txt text="hello\r\n"
file "/DOCS/Long file name.txt" size=300
file "/DOCS/Long file name 2.txt" size=300
file /DOCS/Blüte.jpg size=100 text=random
file /DOCS/TINY.TXT dos=none text=tiny
file /DOCS/frag1.dat dos=merged
file /DOCS/frag2.dat dos=FRAG2.DAT
stream /DOCS/REPORT.DOC name=extra size=1000
link /HARD.DOC /DOCS/REPORT.DOC
dir /OLD
file /OLD/GONE.TXT size=2000
file "/OLD/gone too.txt" size=20
delete /OLD/GONE.TXT
delete "/OLD/gone too.txt"
delete /OLD
file /SPARSE.BIN size=1M sparse
dir /PACKED compressed
file /PACKED/TEXT.TXT size=200K
file /ALONE.CMP size=100K compressed
file /FRAG.BIN fragments=300
file /NEW.TXT size=10 reuse=/OLD/GONE.TXT
)";

TEST(FixtureNtfsFill, WindowsNamesFollowWindowsRules) {
    Filled f = fill("fill-windows", windowsVolume);
    using N = std::vector<std::pair<uint8_t, std::string>>;
    EXPECT_EQ(names(f.record("/DOCS")), (N{{win32AndDos, "DOCS"}}));
    // The name would fit 8.3, but its lower-case letters call for a separate DOS name, and that is
    // a generated one.
    EXPECT_EQ(names(f.record("/DOCS/readme.txt")), (N{{win32Name, "readme.txt"}, {dosName, "README~1.TXT"}}));
    EXPECT_EQ(names(f.record("/DOCS/Long file name.txt")), (N{{win32Name, "Long file name.txt"}, {dosName, "LONGFI~1.TXT"}}));
    // Same six-letter stem as the file before it in this folder, so the number goes up to ~2.
    EXPECT_EQ(names(f.record("/DOCS/Long file name 2.txt")),
              (N{{win32Name, "Long file name 2.txt"}, {dosName, "LONGFI~2.TXT"}}));
    // Short enough for 8.3, but the ü has no place in a DOS name: it is dropped, and the rest gets
    // a number.
    EXPECT_EQ(names(f.record("/DOCS/Blüte.jpg")), (N{{win32Name, "Blüte.jpg"}, {dosName, "BLTE~1.JPG"}}));
    EXPECT_EQ(names(f.record("/DOCS/TINY.TXT")), (N{{posixName, "TINY.TXT"}}));
    // A lower-case 8.3 name: one name keeping the case (as Windows XP
    // stored it), or a Win32 name and a DOS name.
    EXPECT_EQ(names(f.record("/DOCS/frag1.dat")), (N{{win32AndDos, "frag1.dat"}}));
    EXPECT_EQ(names(f.record("/DOCS/frag2.dat")), (N{{win32Name, "frag2.dat"}, {dosName, "FRAG2.DAT"}}));
    EXPECT_EQ(f.data("/DOCS/frag2.dat"), expected("file /DOCS/frag2.dat"));
    // The folder's index agrees: TSK finds the file by both names.
    std::string byDos = fixtures::runToolChecked({"ifind", "-o", "2048", "-n", "/DOCS/FRAG2.DAT", f.image});
    EXPECT_EQ(std::stoull(byDos), f.records.at("/DOCS/frag2.dat"));
    // A hard link is a second (POSIX) name of the same record.
    EXPECT_EQ(names(f.record("/HARD.DOC")), (N{{posixName, "HARD.DOC"}, {win32AndDos, "REPORT.DOC"}}));
    EXPECT_EQ(f.records.at("/HARD.DOC"), f.records.at("/DOCS/REPORT.DOC"));
    // Times come from the description, in every name.
    for (const auto& n : f.record("/DOCS/readme.txt").names) EXPECT_EQ(n.modified, fixtures::parseNtfsTime("2004-02-29 13:45"));
}

TEST(FixtureNtfsFill, DeletedEntriesKeepTheirRecordsAsWindowsLeavesThem) {
    Filled f = fill("fill-windows", windowsVolume);
    MftRecord folder = f.record("/OLD");
    EXPECT_TRUE(folder.valid);
    EXPECT_FALSE(folder.inUse);
    EXPECT_TRUE(folder.directory);
    MftRecord gone = f.record("/OLD/gone too.txt");
    EXPECT_FALSE(gone.inUse);
    // Deleting raises the sequence number from 1 to 2, so that old references to the record can be
    // told from new ones.
    EXPECT_EQ(gone.sequence, 2);
    using N = std::vector<std::pair<uint8_t, std::string>>;
    EXPECT_EQ(names(gone), (N{{win32Name, "gone too.txt"}, {dosName, "GONETO~1.TXT"}}));
    // The names still point to the deleted folder's record, which is how fls can give the full
    // path.
    for (const auto& n : gone.names) EXPECT_EQ(n.parent, f.records.at("/OLD"));
    // GONE.TXT's record went to NEW.TXT.
    EXPECT_EQ(f.records.count("/OLD/GONE.TXT"), 0u);
    MftRecord reused = f.record("/NEW.TXT");
    EXPECT_TRUE(reused.inUse);
    // The new file keeps the number raised by the deletion; it is not raised again.
    EXPECT_EQ(reused.sequence, 2);
    // GONE.TXT was created right after its folder, so its record is the next one.
    EXPECT_EQ(f.records.at("/NEW.TXT"), f.records.at("/OLD") + 1);
}

TEST(FixtureNtfsFill, DataKindsReadBackThroughTheSleuthKit) {
    Filled f = fill("fill-windows", windowsVolume);
    struct Case {
        const char* path;
        const char* line;  // the command that made it, for the expected bytes
    } cases[] = {
        {"/DOCS/REPORT.DOC", "file /DOCS/REPORT.DOC size=5000"},
        {"/DOCS/readme.txt", R"(file /DOCS/readme.txt text="hello\r\n")"},
        {"/DOCS/Blüte.jpg", "file /DOCS/Blüte.jpg size=100 text=random"},
        {"/DOCS/REPORT.DOC:extra", "stream /DOCS/REPORT.DOC name=extra size=1000"},
        {"/SPARSE.BIN", "file /SPARSE.BIN size=1M sparse"},
        {"/PACKED/TEXT.TXT", "file /PACKED/TEXT.TXT size=200K"},
        {"/ALONE.CMP", "file /ALONE.CMP size=100K compressed"},
        {"/FRAG.BIN", "file /FRAG.BIN fragments=300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(f.data(c.path), expected(c.line));
    }
    // The loop above has the script parser on both sides and would miss an escape that is left as
    // it is. This compares with the real bytes.
    EXPECT_EQ(expected("file /DOCS/readme.txt text=\"hello\\r\\n\""), "hello\r\n");

    MftRecord small = f.record("/DOCS/readme.txt");
    ASSERT_NE(attribute(small, 0x80), nullptr);
    // Seven bytes fit into the MFT record itself; the 5000 of REPORT.DOC can't, as a record has
    // 1024.
    EXPECT_FALSE(attribute(small, 0x80)->nonResident);
    EXPECT_TRUE(attribute(f.record("/DOCS/REPORT.DOC"), 0x80)->nonResident);
    EXPECT_NE(attribute(f.record("/DOCS/REPORT.DOC"), 0x80, "extra"), nullptr);

    // Kept in a variable because `sparse` points into it.
    MftRecord sparseRecord = f.record("/SPARSE.BIN");
    const auto* sparse = attribute(sparseRecord, 0x80);
    ASSERT_NE(sparse, nullptr);
    EXPECT_EQ(sparse->flags & 0x8001, 0x8000);  // sparse, not compressed
    // The unit is stored as a power of two: 2^4 = 16 clusters.
    EXPECT_EQ(sparse->compressionUnit, 4);
    for (const char* path : {"/PACKED/TEXT.TXT", "/ALONE.CMP"}) {
        SCOPED_TRACE(path);
        MftRecord r = f.record(path);
        EXPECT_EQ(attribute(r, 0x80)->flags & 1, 1);
        // 0x800 is the compressed flag among the file attributes. TEXT.TXT gets it from its
        // folder, ALONE.CMP from its own option.
        EXPECT_EQ(r.standardFlags & 0x800, 0x800u);
        // Compressed units leave holes: fewer clusters than the size needs.
        std::string info = fixtures::runToolChecked({"istat", "-o", "2048", f.image, std::to_string(f.records.at(path))});
        // The clusters are listed from the line after the $DATA heading on, with 0 for each one in
        // a hole. For 200K the count of other words has to stay below 204800 / 4096 = 50.
        std::string runs = info.substr(info.find("$DATA"));
        std::istringstream clusters(runs.substr(runs.find('\n')));
        int allocated = 0;
        for (std::string word; clusters >> word;) allocated += word != "0";
        EXPECT_LT(uint64_t(allocated), attribute(r, 0x80)->dataSize / 4096);
    }
    EXPECT_EQ(f.record("/PACKED").standardFlags & 0x800, 0x800u);
    EXPECT_EQ(f.record("/DOCS").standardFlags & 0x800, 0u);
    // Record 5 is the root folder. Compressing a file in it must not mark the folder.
    EXPECT_EQ(fixtures::parseMftRecord(f.mft, 5).standardFlags & 0x800, 0u);  // ALONE.CMP's folder

    // The fragmented file's run list moved through an attribute list.
    MftRecord frag = f.record("/FRAG.BIN");
    EXPECT_NE(attribute(frag, 0x20), nullptr);
    bool extension = false;
    // Searches for the extension record that took over the run list. Records below 24 are reserved
    // for the system, and each record has 1024 bytes. A hit must be in use, name FRAG.BIN as its
    // base and hold a $DATA attribute, since a leftover or another file's record would prove
    // nothing.
    for (uint64_t n = 24; n < f.mft.size() / 1024; ++n) {
        MftRecord r = fixtures::parseMftRecord(f.mft, n);
        extension = extension || (r.valid && r.inUse && r.baseRecord == f.records.at("/FRAG.BIN") && attribute(r, 0x80));
    }
    EXPECT_TRUE(extension);
}

TEST(FixtureNtfsFill, PosixVolumeHasNoDosNamesAndNtfs3gDeletionTrims) {
    // Without "names windows" a file gets one POSIX name unless `dos` asks for more. A DOS name
    // equal to the long one merges with it into a single name, as for WITHDOS.TXT, and dos=auto
    // generates one as on a Windows volume. The last two files differ just in how they are
    // deleted.
    Filled f = fill("fill-posix", R"(dir /DATA
file "/DATA/Long name.txt" size=100
file /DATA/PLAIN.TXT size=100
file /DATA/WITHDOS.TXT size=100 dos=WITHDOS.TXT
file "/DATA/Gone windows.txt" size=100 dos=auto
file "/DATA/Gone ntfs3g.txt" size=100 dos=auto
delete "/DATA/Gone windows.txt"
delete "/DATA/Gone ntfs3g.txt" as=ntfs-3g
)");
    using N = std::vector<std::pair<uint8_t, std::string>>;
    EXPECT_EQ(names(f.record("/DATA")), (N{{posixName, "DATA"}}));
    EXPECT_EQ(names(f.record("/DATA/Long name.txt")), (N{{posixName, "Long name.txt"}}));
    EXPECT_EQ(names(f.record("/DATA/PLAIN.TXT")), (N{{posixName, "PLAIN.TXT"}}));
    EXPECT_EQ(names(f.record("/DATA/WITHDOS.TXT")), (N{{win32AndDos, "WITHDOS.TXT"}}));
    EXPECT_EQ(names(f.record("/DATA/Gone windows.txt")), (N{{win32Name, "Gone windows.txt"}, {dosName, "GONEWI~1.TXT"}}));
    MftRecord trimmed = f.record("/DATA/Gone ntfs3g.txt");
    EXPECT_FALSE(trimmed.inUse);
    EXPECT_EQ(names(trimmed), (N{{win32Name, "Gone ntfs3g.txt"}}));  // the DOS name went
}

TEST(FixtureNtfsFill, BulkMakesManyRecords) {
    auto image = fixtures::buildDisk("disk 24M name=fill-bulk\nprimary start=2048 fs=ntfs\n  bulk /B count=2500\n");
    std::string listing = fixtures::runToolChecked({"fls", "-r", "-p", "-o", "2048", image});
    // File numbers run on across folders of 1000: file 2499 is in folder 2499 / 1000 = 2, and
    // there must be no folder 3.
    EXPECT_NE(listing.find("B/D0002/F002499.DAT"), std::string::npos);
    EXPECT_EQ(listing.find("B/D0003"), std::string::npos);
    auto mft = fixtures::readMft(image, 2048);
    EXPECT_GE(mft.size() / 1024, 2500u + 64);
    // Checks the large disk's description alone, without spending the time to build it.
    EXPECT_NE(fixtures::largeMftDiskDescription().find("count=100000"), std::string::npos);
}

// The large disk's files hold data, resident in their records, so that a
// recovery tool writes them out as a copy does.
TEST(FixtureNtfsFill, BulkFilesWithASizeHoldResidentData) {
    std::string size = std::to_string(fixtures::largeMftFileBytes);
    // With 20 files to a folder, file 29 falls into D0001. The small count shows the behaviour
    // that the large disk relies on.
    Filled f = fill("fill-bulk-data", "bulk /B count=30 per-folder=20 size=" + size + "\n");
    for (const char* path : {"/B/D0000/F000000.DAT", "/B/D0001/F000029.DAT"}) {
        EXPECT_EQ(f.data(path), expected(std::string("file ") + path + " size=" + size)) << path;
        MftRecord record = f.record(path);
        const fixtures::MftAttribute* data = attribute(record, 0x80);
        ASSERT_NE(data, nullptr) << path;
        EXPECT_FALSE(data->nonResident) << path;
    }
    // Ties the description to the constant used above, so that the size tested here is the large
    // disk's.
    EXPECT_NE(fixtures::largeMftDiskDescription().find(" size=" + size), std::string::npos);
}

// One line deletes a share of a bulk folder's files, spread over all its
// folders, as delete would: the records stay named and deleted.
TEST(FixtureNtfsFill, BulkDeleteTakesEveryNthOrASpreadCount) {
    struct Case {
        const char* line;
        std::set<std::string> deleted;
    } cases[] = {
        {"bulk-delete /B every=10\n", {"B/D0000/F000000.DAT", "B/D0000/F000010.DAT", "B/D0001/F000020.DAT"}},
        {"bulk-delete /B count=3\n", {"B/D0000/F000000.DAT", "B/D0000/F000010.DAT", "B/D0001/F000020.DAT"}},
        {"bulk-delete /B count=2\n", {"B/D0000/F000000.DAT", "B/D0000/F000015.DAT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto image = fixtures::buildDisk(std::string("disk 24M name=fill-bulk-delete\nprimary start=2048 fs=ntfs\n"
                                                     "  bulk /B count=30 per-folder=20\n  ") + c.line);
        std::istringstream lines(fixtures::runToolChecked({"fls", "-r", "-p", "-o", "2048", image}));
        std::set<std::string> deleted;
        size_t live = 0;
        for (std::string line; std::getline(lines, line);) {
            size_t tab = line.find('\t');
            if (tab == std::string::npos || line.find("F0000") == std::string::npos) continue;
            // ntfs-3g's folder indexes keep stale copies of live names, which
            // fls lists as deleted names of record 0.
            if (line.find(" 0:") != std::string::npos) continue;
            if (line.compare(4, 2, "* ") == 0) deleted.insert(line.substr(tab + 1));
            else ++live;
        }
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(live, 30 - c.deleted.size());
    }
}

TEST(FixtureNtfsFill, DosNamesAsWindowsGeneratesThem) {
    struct Case {
        const char* longName;
        const char* dos;
    } cases[] = {
        {"REPORT.DOC", "REPORT.DOC"},          {"readme.txt", "README~1.TXT"},
        {"Blüte.jpg", "BLTE~1.JPG"},           {"Schließfach.jpg", "SCHLIE~1.JPG"},
        {"IHK-Außenwirtschaft.tif", "IHK-AU~1.TIF"}, {"Полиморфизм Mac Cyrillic.txt", "MACCYR~1.TXT"},
        {"System Volume Information", "SYSTEM~1"}, {"file10.tar.gz", "FILE10~1.GZ"},
        {"a+b,c.txt", "A_B_C~1.TXT"},          {"NAME.LONGEXT", "NAME~1.LON"},
    };
    // Reports no name as taken, so the numbering starts at 1.
    auto none = [](const std::string&) { return false; };
    for (const auto& c : cases) EXPECT_EQ(fixtures::windowsDosName(c.longName, none), c.dos) << c.longName;
    // Nothing of this name's stem survives, so four hexadecimal digits stand in for it: 4 + 2 for
    // "~1" + 4 for ".TXT" makes 10 characters.
    std::string hashed = fixtures::windowsDosName("한화측이 수사담당자.txt", none);
    EXPECT_EQ(hashed.size(), 10u);
    EXPECT_EQ(hashed.find_first_not_of("0123456789ABCDEF"), 4u) << hashed;
    EXPECT_EQ(hashed.substr(4), "~1.TXT");

    std::set<std::string> taken;
    std::vector<std::string> made;
    for (int i = 0; i < 6; ++i) {
        // The callback sees the names added so far, as in a folder that fills up.
        made.push_back(fixtures::windowsDosName("Long file name.txt", [&](const std::string& n) { return taken.count(n) > 0; }));
        taken.insert(made.back());
    }
    EXPECT_EQ(made[0], "LONGFI~1.TXT");
    EXPECT_EQ(made[3], "LONGFI~4.TXT");
    // After ~4 the scheme changes: the fifth name keeps two letters, adds four hexadecimal digits
    // and goes on with ~5. For the sixth it is enough that it differs from the others.
    EXPECT_EQ(made[4].substr(0, 2), "LO");
    EXPECT_EQ(made[4].find_first_not_of("0123456789ABCDEF", 2), 6u) << made[4];
    EXPECT_EQ(made[4].substr(6), "~5.TXT");
    EXPECT_EQ(taken.size(), 6u);
}

// Mixed data: the default line, then the generator's bytes at the same
// offsets, by turns of 150000 bytes.
TEST(FixtureNtfsFill, MixedDataTakesPiecesByTurns) {
    // The same path and size in all three lines, so that `text` is the one difference.
    std::string mixed = expected("file /M size=400000 text=mixed\n");
    std::string line = expected("file /M size=400000\n");
    std::string random = expected("file /M size=400000 text=random\n");
    EXPECT_EQ(mixed.substr(0, 150000), line.substr(0, 150000));
    EXPECT_EQ(mixed.substr(150000, 150000), random.substr(150000, 150000));
    // The third turn is cut short by the end of the file, after 100000 bytes.
    EXPECT_EQ(mixed.substr(300000), line.substr(300000));
    // Mixed data has no length of its own, so a size is required.
    EXPECT_THROW(fixtures::parseFillScript("file /A text=mixed\n"), std::invalid_argument);
}

// Deleted files for undelete: their clusters free, then taken again by
// over= (wholly, or a share from the first cluster on, across the gaps
// between fragments), and deleted folders and a file whose records reuse=
// gives to new entries. The volume is read before the taking lines and
// after them: what the deleted files had comes from the first.
const char* deletedFiles = R"(dir /U
file /U/WHOLE.BIN size=40K text=random
file /U/PART.BIN size=32K text=random
file /U/PIECES.BIN size=32K fragments=4 text=random
file /U/FIRST.BIN size=20K
dir /U/GONE
file /U/GONE/CHILD.TXT size=5000
dir /U/FOLDER
file /U/FOLDER/KID.TXT size=3000
file /U/LOOSE.TXT size=100
delete /U/WHOLE.BIN
delete /U/PART.BIN
delete /U/PIECES.BIN
delete /U/FIRST.BIN
delete /U/GONE/CHILD.TXT
delete /U/GONE
delete /U/FOLDER/KID.TXT
delete /U/FOLDER
delete /U/LOOSE.TXT
)";

struct OverCase {
    const char* line;
    const char* deleted;
    size_t taken;  // clusters of the deleted file the new one takes
};
const OverCase overCases[] = {
    {"file /U/TAKER.BIN size=48K over=/U/WHOLE.BIN", "/U/WHOLE.BIN", 10},  // all 10, and 2 more elsewhere
    {"file /U/SHARE.BIN size=20K over=/U/PART.BIN", "/U/PART.BIN", 5},     // 5 of 8: 37 % recoverable
    {"file /U/BITS.BIN size=12K over=/U/PIECES.BIN", "/U/PIECES.BIN", 3},  // 2 + 1 of pieces of 2
    {"file /U/NOTE.TXT text=note over=/U/FIRST.BIN", "/U/FIRST.BIN", 1},   // small data made non-resident
};

struct ReuseCase {
    const char* line;
    const char* deleted;
    const char* orphan;  // a deleted entry that was in the deleted folder
};
const ReuseCase reuseCases[] = {
    {"dir /U/TAKEN reuse=/U/GONE", "/U/GONE", "CHILD.TXT"},
    {"file /U/INFOLDER.TXT size=100 reuse=/U/FOLDER", "/U/FOLDER", "KID.TXT"},
    {"dir /U/NEWDIR reuse=/U/LOOSE.TXT", "/U/LOOSE.TXT", nullptr},
};

Filled takenVolume() {
    std::string lines;
    for (const auto& c : overCases) lines += std::string(c.line) + "\n";
    for (const auto& c : reuseCases) lines += std::string(c.line) + "\n";
    return fill("fill-taken", std::string(deletedFiles) + lines);
}

std::string pathOf(const char* line) { return fixtures::parseFillScript(line).at(0).path; }

TEST(FixtureNtfsFill, OverTakesTheClustersOfADeletedFileInItsRunOrder) {
    Filled before = fill("fill-deleted", deletedFiles);
    Filled after = takenVolume();
    for (const auto& c : overCases) {
        SCOPED_TRACE(c.line);
        unsigned deleted = unsigned(before.records.at(c.deleted));
        unsigned taker = unsigned(after.records.at(pathOf(c.line)));
        std::vector<uint64_t> old = testing_support::dataClusters(before.image, deleted, before.start);
        ASSERT_GE(old.size(), c.taken);
        for (uint64_t cluster : old) EXPECT_FALSE(testing_support::clusterAllocated(before.image, cluster, before.start)) << cluster;
        // The deleted record still lists its clusters, as Windows leaves it.
        EXPECT_EQ(after.records.at(c.deleted), deleted);
        EXPECT_EQ(testing_support::dataClusters(after.image, deleted, after.start), old);

        std::vector<uint64_t> mine = testing_support::dataClusters(after.image, taker, after.start);
        uint64_t size = fixtures::parseFillScript(c.line).at(0).size;
        ASSERT_EQ(mine.size(), (size + 4095) / 4096);
        EXPECT_EQ(std::vector<uint64_t>(mine.begin(), mine.begin() + long(c.taken)),
                  std::vector<uint64_t>(old.begin(), old.begin() + long(c.taken)));
        for (size_t i = c.taken; i < mine.size(); ++i)
            EXPECT_EQ(std::count(old.begin(), old.end(), mine[i]), 0) << mine[i];
        for (size_t i = 0; i < old.size(); ++i) {
            SCOPED_TRACE("cluster " + std::to_string(old[i]));
            bool taken = i < c.taken;
            EXPECT_EQ(testing_support::clusterAllocated(after.image, old[i], after.start), taken);
            // The deleted record still claims every cluster; the new one
            // claims the taken ones.
            std::set<unsigned> owners{deleted};
            if (taken) owners.insert(taker);
            std::vector<unsigned> found = testing_support::clusterOwners(after.image, old[i], after.start);
            EXPECT_EQ(std::set<unsigned>(found.begin(), found.end()), owners);
            EXPECT_EQ(found.size(), owners.size());
        }
        EXPECT_EQ(after.data(pathOf(c.line)), expected(c.line));
        EXPECT_TRUE(attribute(after.record(pathOf(c.line)), 0x80)->nonResident);
    }
}

// A folder in a deleted file's record, a folder or a file in a deleted
// folder's: the entries deleted from that folder now name as their parent a
// record that belongs to something else, and The Sleuth Kit calls them
// orphans.
TEST(FixtureNtfsFill, ReuseGivesADeletedEntrysRecordToAFolderOrAFile) {
    Filled before = fill("fill-deleted", deletedFiles);
    Filled after = takenVolume();
    for (const auto& c : reuseCases) {
        SCOPED_TRACE(c.line);
        std::string path = pathOf(c.line);
        uint64_t record = before.records.at(c.deleted);
        EXPECT_EQ(after.records.at(path), record);
        bool folder = fixtures::parseFillScript(c.line).at(0).kind == fixtures::FillCommand::dir;
        EXPECT_EQ(after.folders.count(path), folder ? 1u : 0u);
        EXPECT_EQ(after.records.count(c.deleted), 0u);
        MftRecord taken = after.record(path);
        EXPECT_TRUE(taken.inUse);
        if (!c.orphan) continue;
        std::string child = std::string(c.deleted) + "/" + c.orphan;
        EXPECT_EQ(after.records.count(child), 0u);
        EXPECT_EQ(after.records.at("/$OrphanFiles/" + std::string(c.orphan)), before.records.at(child));
        // Its parent reference: the new entry's record, an older sequence number.
        auto [parentRecord, parentSequence] = istatParent(after.image, after.start, before.records.at(child));
        EXPECT_EQ(parentRecord, record);
        EXPECT_LT(parentSequence, taken.sequence);
    }
}

// The fill lines `content` on a small NTFS volume are refused, with a
// message that names `where` and says `why`.
void expectRefused(const char* content, const std::string& where, const char* why) {
    SCOPED_TRACE(content);
    std::string indented;
    std::istringstream in(content);
    for (std::string l; std::getline(in, l);) indented += "  " + l + "\n";
    try {
        fixtures::buildDisk("disk 8M name=fill-refused\nprimary start=2048 fs=ntfs\n" + indented);
        ADD_FAILURE() << "built";
    } catch (const std::runtime_error& e) {
        std::string message = e.what();
        EXPECT_NE(message.find(where), std::string::npos) << message;
        EXPECT_NE(message.find(why), std::string::npos) << message;
    }
}

TEST(FixtureNtfsFill, RefusesOverWithoutFreeClustersOfADeletedFile) {
    struct Case {
        const char* content;
        int line;
        const char* why;
    } cases[] = {
        {"file /A size=20K\nfile /B size=8K over=/A\n", 2, "not deleted earlier"},
        {"file /A text=tiny\ndelete /A\nfile /B size=8K over=/A\n", 3, "had no clusters"},
        {"dir /D\ndelete /D\nfile /B size=8K over=/D\n", 3, "had no clusters"},
        {"file /A size=20K\ndelete /A\nfile /B size=8K over=/A\nfile /C size=4K over=/A\n", 4, "no longer free"},
        {"dir /P compressed\nfile /A size=20K\ndelete /A\nfile /P/B size=8K over=/A\n", 4, "compressed"},
    };
    for (const auto& c : cases) expectRefused(c.content, "line " + std::to_string(c.line) + ": over=", c.why);
}

TEST(FixtureNtfsFill, RejectsMalformedDescriptions) {
    const char* bad[] = {
        "frobnicate /A\n",       "dir A\n",                    "file /A size=x\n",
        "file /A dos=toolongname.txt\n", "file /A text=random\n", "stream /A size=3\n",
        "delete /A as=dos\n",    "file /A fragments=1\n",      "file /A sparse fragments=4\n",
        "names unix\n",          "time 2004-02-30\n",          "file \"/A\n",
        "file /A wobble\n",      "bulk /B\n",                 "file /A size=20K at=0\n",
        "file /A size=20K sparse at=100\n",
        "file /A size=20K over=B\n",  "file /A size=20K fragments=4 over=/B\n",
        "file /A size=20K at=100 over=/B\n", "file /A size=1M sparse over=/B\n",
        "file /A size=20K compressed over=/B\n", "file /A size=0 over=/B\n",
        "dir /A over=/B\n",              "dir /A reuse=B\n",
        "move /A\n",                     "move A record=100\n",
        "move /A record=23\n",           "move /A record=4294967296\n",
        "move /A record=x\n",            "move /A record=100 reuse=/B\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(fixtures::parseFillScript(text), std::invalid_argument);
    }
}

uint64_t le(const std::string& s, size_t at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
    return v;
}

// Whether $MFT's bitmap marks the record in use.
bool mftBitmapMarks(const Filled& f, uint64_t record) {
    std::string bitmap = fixtures::runToolChecked({"icat", "-o", std::to_string(f.start), f.image, "0-176"});
    return record / 8 < bitmap.size() && (uint8_t(bitmap[record / 8]) >> (record % 8)) & 1;
}

// The folder references (record, sequence number) in the keys of the
// entries of a folder's $INDEX_ROOT.
std::vector<std::pair<uint64_t, uint16_t>> indexKeyFolders(const MftRecord& folder) {
    std::vector<std::pair<uint64_t, uint16_t>> out;
    const fixtures::MftAttribute* root = attribute(folder, 0x90, "$I30");
    if (!root || root->value.size() < 32) return out;
    const std::string& v = root->value;
    // The index header follows the root's 16 bytes; each entry: the
    // record it names (8), its length (2), the key's (2), flags (2: last
    // entry 2), 2 more, then the key, a $FILE_NAME.
    for (size_t at = 16 + le(v, 16, 4); at + 16 <= v.size();) {
        size_t length = le(v, at + 8, 2), keyLength = le(v, at + 10, 2);
        if (le(v, at + 12, 2) & 2 || length < 16 || keyLength < 8) break;
        out.emplace_back(le(v, at + 16, 6), uint16_t(le(v, at + 22, 2)));
        at += length;
    }
    return out;
}

// Entries given other MFT records, a file and folders, one of these with
// a separate DOS name: what names them follows (the folder indexes, the
// $FILE_NAMEs of a folder's entries, deleted ones too, and its index
// keys), and their old records are left empty. The volume is read before
// the moves too, for the records the entries had.
const char* movedEntries = R"(names windows
dir /FAR
file /FAR/DEEP.TXT text="far away\r\n"
file "/FAR/Long name.txt" size=5000
file /FAR/GONE.TXT size=3000
delete /FAR/GONE.TXT
dir "/Far folder"
file "/Far folder/IN.TXT" text=in
link /HARD.TXT /FAR/DEEP.TXT
)";

TEST(FixtureNtfsFill, MoveGivesAnEntryAnotherRecordAndWhatNamesItFollows) {
    Filled before = fill("fill-unmoved", movedEntries);
    Filled after = fill("fill-moved", std::string(movedEntries) + R"(move /FAR record=200
move /FAR/DEEP.TXT record=300
move "/Far folder" record=250
file /FAR/LATER.TXT text=later
)");
    const struct {
        const char* path;
        uint64_t record;
    } moves[] = {{"/FAR", 200}, {"/FAR/DEEP.TXT", 300}, {"/Far folder", 250}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.path);
        EXPECT_EQ(after.records.at(m.path), m.record);
        MftRecord moved = after.record(m.path);
        MftRecord old = before.record(m.path);
        EXPECT_TRUE(moved.valid);
        EXPECT_TRUE(moved.inUse);
        EXPECT_EQ(moved.number, m.record);
        EXPECT_EQ(moved.sequence, old.sequence);
        EXPECT_EQ(names(moved), names(old));
        EXPECT_EQ(moved.attributes.size(), old.attributes.size());
        EXPECT_TRUE(mftBitmapMarks(after, m.record));
        uint64_t oldRecord = before.records.at(m.path);
        MftRecord left = fixtures::parseMftRecord(after.mft, oldRecord);
        EXPECT_TRUE(left.valid);
        EXPECT_FALSE(left.inUse);
        EXPECT_TRUE(left.attributes.empty());
        EXPECT_EQ(left.sequence, old.sequence + 1);
        EXPECT_FALSE(mftBitmapMarks(after, oldRecord));
        for (const auto& [path, record] : after.records) EXPECT_NE(record, oldRecord) << path;
    }
    EXPECT_EQ(after.folders.count("/Far folder"), 1u);
    // Every name of the file leads to its new record: the hard link in
    // the root too.
    EXPECT_EQ(after.records.at("/HARD.TXT"), 300u);
    EXPECT_EQ(after.data("/HARD.TXT"), "far away\r\n");
    EXPECT_EQ(after.data("/FAR/DEEP.TXT"), "far away\r\n");
    // The DOS names' index entries too, which TSK finds only with the
    // folder the keys name.
    const std::pair<const char*, const char*> dosNames[] = {{"/FARFOL~1/IN.TXT", "/Far folder/IN.TXT"},
                                                            {"/FAR/LONGNA~1.TXT", "/FAR/Long name.txt"}};
    for (const auto& [dos, path] : dosNames) {
        fixtures::ToolResult found = fixtures::runTool({"ifind", "-o", "2048", "-n", dos, after.image});
        EXPECT_EQ(found.out, std::to_string(after.records.at(path)) + "\n") << dos << ": " << found.err;
    }

    // The folders' entries name them at their new records, with their
    // sequence numbers: live ones, the deleted one, one made after the move.
    const struct {
        const char* path;
        const char* folder;
    } held[] = {{"/FAR/DEEP.TXT", "/FAR"}, {"/FAR/Long name.txt", "/FAR"}, {"/FAR/GONE.TXT", "/FAR"},
                {"/FAR/LATER.TXT", "/FAR"}, {"/Far folder/IN.TXT", "/Far folder"}};
    for (const auto& h : held) {
        SCOPED_TRACE(h.path);
        MftRecord folder = after.record(h.folder);
        size_t inFolder = 0;
        for (const auto& n : after.record(h.path).names) {
            if (n.name == "HARD.TXT") continue;  // DEEP.TXT's name in the root
            EXPECT_EQ(n.parent, after.records.at(h.folder)) << n.name;
            EXPECT_EQ(n.parentSequence, folder.sequence) << n.name;
            ++inFolder;
        }
        EXPECT_GE(inFolder, 1u);
    }
    EXPECT_EQ(after.records.at("/FAR/GONE.TXT"), before.records.at("/FAR/GONE.TXT"));
    EXPECT_FALSE(after.record("/FAR/GONE.TXT").inUse);
    EXPECT_EQ(after.data("/FAR/LATER.TXT"), "later");
    for (const char* path : {"/FAR", "/Far folder"}) {
        SCOPED_TRACE(path);
        MftRecord folder = after.record(path);
        std::vector<std::pair<uint64_t, uint16_t>> keys = indexKeyFolders(folder);
        // FAR: DEEP.TXT, Long name.txt and its DOS name, LATER.TXT.
        EXPECT_EQ(keys.size(), std::string(path) == "/FAR" ? 4u : 1u);
        for (const auto& key : keys) EXPECT_EQ(key, std::make_pair(after.records.at(path), folder.sequence));
    }
}

// The $MFT past 4 GiB (fixtures/large_mft_disk.h), its records between
// the moved ones holes of the image. fls walks the whole MFT for orphans,
// every zero record of the gap with it.
TEST(FixtureNtfsFill, MoveFarGrowsTheMftPast4GiBInASparseImage) {
    Filled f;
    f.image = fixtures::buildFarMftDisk();
    f.start = 2048;
    struct stat st {};
    ASSERT_EQ(stat(f.image.c_str(), &st), 0);
    // Most of it $LogFile, which mkntfs writes whole.
    EXPECT_LT(uint64_t(st.st_blocks) * 512, uint64_t(64) << 20);
    listFilled(f);
    EXPECT_EQ(f.records.at("/FAR"), 4200000u);
    EXPECT_EQ(f.folders.count("/FAR"), 1u);
    EXPECT_EQ(f.records.at("/FAR/DEEP.TXT"), 4300000u);
    EXPECT_LT(f.records.at("/NEAR.TXT"), 100u);
    EXPECT_EQ(f.data("/FAR/DEEP.TXT"), "far away\r\n");
    EXPECT_EQ(f.data("/NEAR.TXT"), "near\r\n");
    for (const auto& [path, record] : f.records) {
        // Only the unused records of ntfs-3g's reserved range are orphans:
        // nothing of the gap, nor the records the moved entries left.
        if (path.rfind("/$OrphanFiles/", 0) != 0) continue;
        EXPECT_GE(record, 16u) << path;
        EXPECT_LT(record, 24u) << path;
    }
    std::string mft = fixtures::runToolChecked({"istat", "-o", "2048", f.image, "0"});
    size_t data = mft.find("Type: $DATA (128-");
    ASSERT_NE(data, std::string::npos) << mft;
    size_t size = mft.find("size: ", data);
    ASSERT_NE(size, std::string::npos) << mft;
    // Past 4 GiB, as far as the last record moved.
    EXPECT_GT(std::stoull(mft.substr(size + 6)), uint64_t(4) << 30);
    EXPECT_GE(std::stoull(mft.substr(size + 6)), (4300000ull + 1) * 1024);
    // The file names its folder with the folder's sequence number.
    std::string folder = fixtures::runToolChecked({"istat", "-o", "2048", f.image, "4200000"});
    size_t sequence = folder.find("Sequence: ");
    ASSERT_NE(sequence, std::string::npos) << folder;
    unsigned folderSequence = unsigned(std::stoul(folder.substr(sequence + 10)));
    EXPECT_EQ(istatParent(f.image, f.start, 4300000), std::make_pair(uint64_t(4200000), folderSequence));
    EXPECT_TRUE(mftBitmapMarks(f, 4200000));
    EXPECT_TRUE(mftBitmapMarks(f, 4300000));
    EXPECT_FALSE(mftBitmapMarks(f, 4300001));
}

TEST(FixtureNtfsFill, MoveRefusesRecordsInUseAndEntriesWithExtensionRecords) {
    struct Case {
        const char* content;
        int line;
        const char* why;
    } cases[] = {
        {"file /A text=a\nmove /A record=24\n", 2, "record 24 is in use"},  // $Quota
        // B's record, kept for the deleted file.
        {"file /A text=a\nfile /B text=b\ndelete /B\nmove /A record=65\n", 4, "record 65 is in use"},
        {"file /A fragments=300\nmove /A record=1000\n", 2, "extension records"},
    };
    for (const auto& c : cases) expectRefused(c.content, "line " + std::to_string(c.line) + ": move /A: ", c.why);
}

}  // namespace
