/*
 * Runs the main screen: a list of disks and their areas on the left, and a panel about the
 * selected row on the right. Each pass of runMainScreen takes a key from the list, opens the row's
 * volume, draws the panel, acts on the key and closes the volume again. The panel functions draw
 * into the shared infoWindow, so they work only while runMainScreen has it open, and they read
 * DriveTable and diskTable, which must be filled first. NTFS drives can be browsed, searched and
 * copied; FAT drives only show their parameters.
 */
#include "shell/main_screen.h"

#include "base/memory.h"
#include "browser/folder_browser.h"
#include "browser/search.h"
#include "copy/copy_engine.h"
#include "copy/destination_dialog.h"
#include "disk/bios_disk.h"
#include "disk/gpt.h"
#include "disk/partitions.h"
#include "disk/sector_source.h"
#include "fs/current_volume.h"
#include "fs/fat_volume.h"
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"
#include "shell/help.h"
#include "shell/startup.h"
#include "ui/key_help.h"
#include "ui/keyboard.h"
#include "ui/list_box.h"
#include "ui/message_box.h"
#include "ui/window.h"

const char makerAddress[] = "www.brindlemoor.example";
const char makerNotice[] = "(c) 2003-2005 Brindlemoor Software";

namespace {

// Text-mode attributes, background in the high digit and foreground in the low one: 1Fh is white
// on blue, 1Eh yellow on blue, 4Fh white on red.
constexpr uint8_t white = 0x0F;
constexpr uint8_t label = 0x1F;
constexpr uint8_t value = 0x1E;
constexpr uint8_t errorColour = 0x4F;
constexpr uint8_t valueColumn = 36;

// Both windows exist only while runMainScreen runs and are null otherwise.
Window* infoWindow = nullptr;
ListBox* driveList = nullptr;
uint8_t selectedRow = 0;

// Code page 437: double-line box pieces and the tree branch.
const char doubleHorizontal = '\xCD';
const char branch[] = "\xC0\xC4\x10 ";

// An NTFS drive also copies and unerases: its line is wider, and centred
// on the panel's whole bottom frame.
const char ntfsDriveStatus[] = "\xB5 ~ENTER~-Scan  ~Ctrl+~ ~F~-Search ~C~-Copy ~U~-Unerase \xC6";
// A control key's code is its letter's place in the alphabet: C is 3, F is 6, U is 21 (15h).
constexpr uint16_t keyCtrlC = 0x03;
constexpr uint16_t keyCtrlF = 0x06;
constexpr uint16_t keyCtrlU = 0x15;

// Indexed by row kind, except that entry 0 is also drawn once at the start as the F1 hint. The
// tildes switch the highlight and take no cell, so the Scan and Search text fills exactly the 29
// cells given to drawKeyHelp.
const char* const statusTexts[7] = {
    "\xB5 ~F1~-Help \xC6",
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD",
    "\xB5 ~ENTER~-Scan  ~Ctrl+F~-Search \xC6",
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD",
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD",
    "\xB5 ~ENTER~-Scan  ~Ctrl+F~-Search \xC6",
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD",
};


String number(uint32_t n) { return String::decimal(n, 0); }

// Sector numbers and counts are 64-bit.
String number64(uint64_t n) { return String::decimal64(n, 0); }

// Boot-sector texts end at their first zero byte.
String bootText(const uint8_t* bytes, uint16_t most) {
    // Room for 11 characters and the closing zero, so `most` may not exceed 11; the callers pass 8
    // and 11.
    char text[12];
    uint16_t n = 0;
    while (n < most && bytes[n] != 0) {
        text[n] = char(bytes[n]);
        ++n;
    }
    text[n] = 0;
    return String(text);
}

// Drops the leading seven characters of the 32-bit form; what is left goes over the "**" of a
// panel title.
String hexByte(uint8_t byte) {
    String text = String::hex(byte);
    text.dropFirst(7);
    return text;
}

// Values share column 36 whatever the label's column, so a label at column 15 has 21 cells at most
// before its value overwrites it.
void line(uint8_t row, uint8_t column, const char* text, const String& shown) {
    infoWindow->putText(String(text), row, column, label);
    infoWindow->putText(shown, row, valueColumn, value);
}

// Rows 2 to 4, the same for every kind of area; the rows below belong to the caller.
void areaLines(const DriveEntry& row) {
    line(2, 4, "Drive's first sector:", number64(row.start));
    line(3, 4, "Total number of sectors:", number64(row.length));
    line(4, 30, "Size:", formatSize(row.length));
}

// `gpt` counts from 1 and 0 means no GPT entry, so 1 gives gptPartitions[0]. A number past the
// count gives null as well.
const GptPartition* gptOf(const DriveEntry& row) {
    return row.gpt != 0 && row.gpt <= gptPartitionCount ? &gptPartitions[row.gpt - 1] : nullptr;
}

// The partition's name from its table entry, converted as file names are,
// cut where the panel's frame begins.
String gptName(const GptPartition& p) {
    // convertName works in place: the UTF-16 units go in low byte first, and the text is read back
    // from the start, one byte per unit. The buffer is static, so each call overwrites it; the
    // returned String is built from a separate copy.
    static uint8_t area[nameAreaSize];
    // The name is drawn from column 17, so 34 cells reach column 50, the last one inside the
    // 52-column window's frame.
    constexpr uint8_t cells = 34;
    fillBytes(area, ' ', sizeof area);
    uint8_t units = 0;
    while (units < gptNameUnits && p.name[units] != 0) {
        area[2 * units] = uint8_t(p.name[units]);
        area[2 * units + 1] = uint8_t(p.name[units] >> 8);
        ++units;
    }
    convertName(area, units);
    char text[cells + 1];
    uint8_t n = units < cells ? units : cells;
    copyBytes(text, area, n);
    text[n] = 0;
    return String(text);
}

// The common test for a row whose volume can be opened; openVolume, actOnKey and the status line
// all depend on it.
bool isLettered(const DriveEntry& row) {
    return (row.kind == kindPrimary || row.kind == kindLogical) && row.hasLetter;
}

// FAT32 keeps its FAT size in a 32-bit field of its own and has no fixed root directory, so those
// rows take another source or say "not used".
void fatLines(uint8_t code, const FatParams& p) {
    bool fat32 = code == fsFat32;
    line(7, 15, "OEM identifier:", bootText(p.oemName, 8));
    line(8, 15, "Bytes per sector:", number(p.bytesPerSector));
    line(9, 15, "Sectors per cluster:", number(p.sectorsPerCluster));
    line(10, 15, "Reserved sectors:", number(p.reservedSectors));
    line(11, 15, "Number of FATs:", number(p.fatCount));
    line(12, 15, "Root entries:", fat32 ? String("not used") : number(p.rootEntries));
    line(13, 15, "Sectors per one FAT:", fat32 ? number(p.fatSize32()) : number(p.sectorsPerFat));
    line(14, 15, "Sectors per track:", fat32 ? String("not used") : number(p.sectorsPerTrack));
    line(15, 15, "Number of heads:", number(p.heads));
    line(16, 15, "Hidden sectors:", number(p.hiddenSectors));
    line(17, 15, "Number of sectors:", number(p.totalSectors));
    line(18, 15, "Serial number:", String::hex(p.serialNumber));
    line(19, 15, "Volume label:", bootText(p.volumeLabel, 11));
    line(20, 15, "System ID:", bootText(p.systemId, 8));
}

void ntfsLines(const NtfsParams& p) {
    line(7, 15, "OEM identifier:", bootText(p.oemName, 8));
    line(8, 15, "Bytes per sector:", number(p.bytesPerSector));
    line(9, 15, "Sectors per cluster:", number(p.sectorsPerCluster));
    line(10, 15, "Reserved sectors:", number(p.reservedSectors));
    line(11, 15, "Sectors per track:", number(p.sectorsPerTrack));
    line(12, 15, "Number of heads:", number(p.heads));
    line(13, 15, "Hidden sectors:", number(p.hiddenSectors));
    line(14, 15, "Total sectors:", number64(p.totalSectors));
    line(15, 15, "Cluster $MFT:", number64(p.mftCluster));
    line(16, 15, "Cluster $MFTMirr:", number64(p.mftMirrCluster));
    line(17, 15, "Clusters per FRS:", number(p.clustersPerRecord));
    line(18, 15, "Clusters per IB:", number(p.clustersPerIndexBlock));
    // The 64-bit serial number takes two rows, high half first, because String::hex is given 32
    // bits at a time.
    line(19, 15, "Serial number:", String::hex(uint32_t(p.serialNumber >> 32)));
    line(20, 15, "            +:", String::hex(uint32_t(p.serialNumber)));
}

// A box 35 cells wide over rows 10 to 15. The title is written after the top edge, which would
// otherwise cover it.
void errorBox() {
    String inner = String::repeated(doubleHorizontal, 33);
    String top("\xC9");
    top.append(inner);
    top.append("\xBB");
    String middle("\xBA");
    middle.append(String::repeated(' ', 33));
    middle.append("\xBA");
    String bottom("\xC8");
    bottom.append(inner);
    bottom.append("\xBC");
    infoWindow->putText(top, 10, 8, errorColour);
    for (uint8_t r = 11; r <= 14; ++r) infoWindow->putText(middle, r, 8, errorColour);
    infoWindow->putText(bottom, 15, 8, errorColour);
    infoWindow->putText(String(" Error "), 10, 22, errorColour);
    infoWindow->putText(String("Error reading sector # 0"), 12, 12, errorColour);
    infoWindow->putText(String("or BOOT sector is invalid."), 13, 12, errorColour);
}

// Sets the shared currentSource and currentVolume for the row. Both must be closed beforehand, or
// the old objects are lost. For a row without a letter, or with a file system not handled here,
// both stay null, and the panel code has to allow for that.
void openVolume(const DriveEntry& row) {
    if (!isLettered(row)) return;
    currentSource = newObject<LetterSource>(row.index);
    checkAlloc(currentSource);
    switch (fsCode(row.type)) {
    case fsFat12:
    case fsFat16:
        currentVolume = newObject<FatVolume>(currentSource);
        break;
    case fsFat32:
        currentVolume = newObject<Fat32Volume>(currentSource);
        break;
    case fsNtfs:
        currentVolume = newObject<NtfsVolume>(currentSource, scanProgress);
        break;
    default:
        deleteObject(currentSource);
        currentSource = nullptr;
        return;
    }
    checkAlloc(currentVolume);
}

// The volume goes first because it was built on the source. Clearing both pointers lets this run
// again when nothing is open, as it does for disk rows.
void closeVolume() {
    deleteObject(currentVolume);
    currentVolume = nullptr;
    deleteObject(currentSource);
    currentSource = nullptr;
}

void notForFat() {
    messageBox(String("Error"), String("Sablewick does not work with FAT volumes."), errorColour, helpNone);
}

// The drive's whole tree into a folder the user chooses: its existing
// entries (Ctrl+C), or its deleted ones, each in its folder (Ctrl+U).
void copyDrive(char letter, bool unerase) {
    // The last character becomes the drive letter, so drive D proposes the name DRIVE_D.
    char name[] = "DRIVE_?";
    name[6] = letter;
    String destination = chooseDestination(String(name), destinationFolder);
    if (unerase) unereaseVolume(destination);
    else copyTree(NtfsVolume::rootRecord, destination, CopyScope::live, 0, 0, 0);
}

// Must run between openVolume and closeVolume, since browsing, searching and copying need the
// row's volume open. Keys other than these four do nothing.
void actOnKey(uint16_t key, const DriveEntry& row) {
    if (!isLettered(row)) return;
    bool ntfs = fsCode(row.type) == fsNtfs;
    char letter = char('A' + row.index);
    if (key == keyCtrlC || key == keyCtrlU) {
        if (!ntfs) return notForFat();
        copyDrive(letter, key == keyCtrlU);
    } else if (key == keyCtrlF) {
        if (!ntfs) return notForFat();
        uint32_t folder = 0;
        String path;
        uint32_t record = 0;
        uint8_t shortName[11];
        // runSearch fills in the folder, path, record and short name, and the browser then opens
        // at the entry found. When it returns false, the screen simply stays.
        if (runSearch(folder, path, record, shortName)) browseFolder(letter, folder, path, record, shortName);
    } else if (key == keyEnter) {
        if (!ntfs) return notForFat();
        browseFolder(letter, 0, String());
    }
}

void drawNtfsDriveStatus() {
    String text(ntfsDriveStatus);
    uint16_t visible = 0;
    // Tildes are not drawn, so they are left out of the width. The text shows 47 characters, which
    // leaves 1 line piece on the left and 2 on the right to fill 50.
    for (uint16_t k = 0; k < text.length(); ++k) visible += text.charAt(k) != '~';
    String line = String::repeated(doubleHorizontal, uint16_t((50 - visible) / 2));
    line.append(text);
    line.append(String::repeated(doubleHorizontal, uint16_t(50 - visible - (50 - visible) / 2)));
    // Column 28 is the first cell inside the panel's frame, as infoWindow starts at screen column
    // 27.
    drawKeyHelp(line, '~', 22, 28, 50, label, value);
}

void drawPanel(uint8_t rowNumber) {
    // Checked before DriveTable is indexed, since an empty table has no row to describe.
    if (driveCount == 0) return showDiskPanel(rowNumber);
    const DriveEntry& row = DriveTable[rowNumber];
    switch (row.kind) {
    case kindDisk: showDiskPanel(rowNumber); break;
    case kindPrimary:
    case kindLogical: showLogicalPanel(rowNumber, char('A' + row.index)); break;
    case kindExtended: showExtendedPanel(rowNumber); break;
    case kindFree:
    case kindExtFree: showFreePanel(rowNumber); break;
    default: break;
    }
}

// `visible` is passed separately because the text may hold tildes that are not drawn; it must not
// exceed `width`. An odd cell goes to the right: 34 characters in 59 get 12 blanks before and 13
// after.
String centred(const String& text, uint16_t visible, uint16_t width) {
    uint16_t left = uint16_t((width - visible) / 2);
    String out = String::repeated(' ', left);
    out.append(text);
    out.append(String::repeated(' ', uint16_t(width - visible - left)));
    return out;
}

String boxRow(char leftEdge, const String& inside, char rightEdge) {
    String row(" ");
    char edge[2] = {leftEdge, 0};
    row.append(edge);
    row.append(inside);
    edge[0] = rightEdge;
    row.append(edge);
    row.append(" ");
    return row;
}

void drawClosingBox() {
    const uint8_t column = 9, width = 63;
    String rule = String::repeated(doubleHorizontal, 59);
    String blank = String::repeated(' ', 59);
    String thanks("Thank you for choosing Brindlemoor");
    String products("You can see all products at  ~");
    products.append(makerAddress);
    products.append("~");
    // Leaves out the two tildes around the address.
    uint16_t productsVisible = uint16_t(products.length() - 2);
    const String rows[6] = {
        boxRow('\xC9', rule, '\xBB'),
        boxRow('\xBA', blank, '\xBA'),
        boxRow('\xBA', centred(thanks, thanks.length(), 59), '\xBA'),
        boxRow('\xBA', centred(products, productsVisible, 59), '\xBA'),
        boxRow('\xBA', blank, '\xBA'),
        boxRow('\xC8', rule, '\xBC'),
    };
    // Each row is 63 cells: 59 inside, two edges and a blank at either side.
    for (uint8_t i = 0; i < 6; ++i) drawKeyHelp(rows[i], '~', uint8_t(11 + i), column, width, 0x1E, 0x1F);
}

void drawBottomLines(Window& background) {
    String blanks = String::repeated(' ', 80);
    for (uint8_t r = 0; r <= 22; ++r) background.putText(blanks, r, 0, label);
    background.putText(String("Sablewick for DOS v 1.0.1"), 23, 0, white);
    // Starting at 80 less the length makes the text end in the last column.
    background.putText(String(makerAddress), 23, uint8_t(80 - textLength(makerAddress)), white);
    background.putText(String("<FREEWARE>"), 24, 0, white);
    background.putText(String(makerNotice), 24, uint8_t(80 - textLength(makerNotice)), white);
}

}  // namespace

// Gives a size in seven cells, moving to the next unit once the number would need a third digit
// before the point. Zero gives seven blanks. A sector counts as half a Kb: 4096 sectors are 2048
// Kb, so the result is 2.00 Mb.
String formatSize(uint64_t sectors) {
    if (sectors == 0) return String::repeated(' ', 7);
    float v = float(sectors) / 2.0f;
    String text;
    if (v < 100) {
        text = String::fixed(v, 2, 1);
        text.append(" Kb");
        return text;
    }
    v = v / 1024;
    if (v < 100) {
        text = v < 10 ? String::fixed(v, 1, 2) : String::fixed(v, 2, 1);
        text.append(" Mb");
        return text;
    }
    v = v / 1024;
    if (v < 100) {
        text = v < 10 ? String::fixed(v, 1, 2) : String::fixed(v, 2, 1);
        text.append(" Gb");
        return text;
    }
    // Disks of today: whole gigabytes, then terabytes, in the same seven
    // cells.
    if (v < 1000) {
        // Only Gb shows three whole digits, with the fraction cut off. From 1000 Gb on the value
        // moves to Tb, where 1000 Gb is a little under 1.
        text = String::decimal(uint32_t(v), 4);
        text.append(" Gb");
        return text;
    }
    v = v / 1024;
    // From 10000 Tb on the number stays at 10000, which also keeps the conversion to uint32_t in
    // range for the largest sector counts.
    if (v < 10) text = String::fixed(v, 1, 2);
    else if (v < 100) text = String::fixed(v, 2, 1);
    else text = String::decimal(v < 10000 ? uint32_t(v) : 10000, 4);
    text.append(" Tb");
    return text;
}

// Adds one item for each DriveTable row, in the same order, so the row selected in the list is
// also the index into the table.
void fillDriveList() {
    driveList->clear();
    for (int i = 0; i < driveCount; ++i) {
        const DriveEntry& row = DriveTable[i];
        String item(" ");
        switch (row.kind) {
        case kindDisk:
            item.append("HDD 8");
            // The "8" is already in the text, so only the offset from 80h follows: drive 81h reads
            // "HDD 81h".
            item.append(number(uint32_t(diskTable[row.index].biosDrive - 0x80)));
            item.append("h");
            break;
        case kindPrimary:
        case kindLogical: {
            item.append(row.kind == kindPrimary ? "   " : "      ");
            item.append(branch);
            const GptPartition* gpt = gptOf(row);
            // A drive letter takes precedence over the GPT kind, and "Partition" is left for rows
            // with neither.
            if (row.hasLetter) {
                char letter[] = "Logical ?:";
                letter[8] = char('A' + row.index);
                item.append(letter);
            } else if (gpt) {
                item.append(gptShortName(gpt->kind));
            } else {
                item.append("Partition");
            }
            break;
        }
        case kindExtended:
            item.append("   ");
            item.append(branch);
            item.append("Extended");
            break;
        case kindFree:
        case kindExtFree:
            item.append(row.kind == kindFree ? "   " : "      ");
            item.append(branch);
            item.append("Unallocated");
            break;
        default:
            break;
        }
        // Added even for an unknown kind, as a skipped row would shift every later index.
        driveList->add(item);
    }
}

void showDiskPanel(uint8_t rowNumber) {
    // Needed here as well as in drawPanel, because runMainScreen calls this function directly for
    // the first display.
    if (driveCount == 0) {
        infoWindow->putText(String(" No hard disk "), 0, 19, label);
        infoWindow->putText(String("No hard disk was found on this computer."), 2, 4, label);
        return;
    }
    const DriveEntry& row = DriveTable[rowNumber];
    const DiskRecord& disk = diskTable[row.index];
    infoWindow->putText(String(" Physical drive **h "), 0, 14, label);
    // Covers the "**" of the title: the title starts at column 14 and the stars are 16 characters
    // in, so column 30.
    infoWindow->putText(hexByte(disk.biosDrive), 0, 30, label);
    infoWindow->putText(String("Physical drive geometry (from BIOS):"), 2, 4, label);
    // With LBA in use the BIOS heads and cylinders are not shown; the size below comes from the
    // table row either way.
    line(3, 10, "Number of heads:", disk.useLba ? String("LBA") : number(disk.heads));
    line(4, 10, "Number of cylinders:", disk.useLba ? String("LBA") : number(disk.cylinders));
    line(5, 10, "Number of sectors:", number(disk.sectorsPerTrack));
    line(7, 4, "Total number of sectors:", number64(row.length));
    line(8, 30, "Size:", formatSize(row.length));
}

// The row's volume must already be open. There are three endings: a partition without a letter
// shows its place and type, an unknown file system stops after its name, and the others list their
// boot sector or show the error box.
void showLogicalPanel(uint8_t rowNumber, char letter) {
    const DriveEntry& row = DriveTable[rowNumber];
    const GptPartition* gpt = gptOf(row);
    if (!row.hasLetter) {
        // A GPT partition shows its name where a table entry's type is shown.
        String kind = gpt ? gptName(*gpt) : String(typeName(row.type));
        // A partition of a kind Quarrik cannot open: where it lies and
        // what its type says, nothing more.
        infoWindow->putText(String(" Partition "), 0, 19, label);
        areaLines(row);
        line(5, 4, "File system:", String());
        infoWindow->putText(kind, 5, 17, value);
        if (gpt) {
            line(6, 4, "Type:", String());
            infoWindow->putText(String(gptTypeName(gpt->kind)), 6, 17, value);
        }
        return;
    }
    char title[] = " Logical drive ?: ";
    title[15] = letter;
    infoWindow->putText(String(title), 0, 15, label);
    areaLines(row);
    // The boot sector says which file system a GPT partition holds; its
    // type GUID says only "basic data" for NTFS and FAT alike.
    infoWindow->putText(String("File system:"), 5, 4, label);
    infoWindow->putText(String(typeName(row.type)), 5, 17, value);
    if (gpt) {
        line(6, 4, "Type:", String());
        infoWindow->putText(String(gptTypeName(gpt->kind)), 6, 17, value);
    }
    infoWindow->putText(String("BOOT info:"), 7, 4, label);
    uint8_t code = fsCode(row.type);
    // This relies on the codes of known file systems starting at fsFat12, with unknown ones below
    // it.
    if (code < fsFat12) {
        infoWindow->putText(String("Unknown file system:"), 7, 10, label);
        infoWindow->putText(String(typeName(row.type)), 7, valueColumn, value);
        return;
    }
    // Also covers a volume that was never opened, so the casts below have an object to work on.
    if (!currentVolume || !currentVolume->isValid()) return errorBox();
    // openVolume makes an NtfsVolume for every NTFS row and a FatVolume (or
    // Fat32Volume) for every FAT one.
    if (code == fsNtfs) ntfsLines(static_cast<NtfsVolume*>(currentVolume)->params);
    else fatLines(code, static_cast<FatVolume*>(currentVolume)->params);
}

void showExtendedPanel(uint8_t rowNumber) {
    const DriveEntry& row = DriveTable[rowNumber];
    infoWindow->putText(String(" Extended partition **h "), 0, 12, label);
    infoWindow->putText(hexByte(diskTable[row.index].biosDrive), 0, 32, label);
    areaLines(row);
}

void showFreePanel(uint8_t rowNumber) {
    infoWindow->putText(String(" Unallocated area "), 0, 14, label);
    areaLines(DriveTable[rowNumber]);
}

// Builds the windows, loops until Esc, then takes everything down. The list is filled before the
// first panel is drawn, and row 0 is shown before any key is read.
int runMainScreen() {
    Window* background = newObject<Window>(0, 0, 80, 25, white, 0, String());
    checkAlloc(background);
    drawBottomLines(*background);
    infoWindow = newObject<Window>(27, 0, 52, 23, label, 1, String());
    checkAlloc(infoWindow);
    driveList = newObject<ListBox>(1, 0, 25, 23, label, 0xF1, String("Drives"), helpDriveTree);
    checkAlloc(driveList);
    driveList->open(0x71);
    fillDriveList();
    drawKeyHelp(String(statusTexts[0]), '~', 22, 8, 11, label, value);
    drawKeyHelp(String(statusTexts[1]), '~', 22, 38, 29, label, value);
    selectedRow = 0;
    showDiskPanel(0);

    // The value 1 only means "not zero". When the list returns 0, the next pass does not wait: it
    // redraws the selected row with key 1, which actOnKey ignores, and the pass after that waits
    // again.
    uint16_t lastKey = 1;
    for (;;) {
        const DriveEntry& before = DriveTable[selectedRow];
        uint16_t key = 1;
        if (lastKey != 0) {
            helpContext = before.kind == kindDisk ? 0
                        : (before.kind == kindPrimary || before.kind == kindLogical) ? 1 : -1;
            // step may change selectedRow, so the help context comes from the row before it and
            // `row` is taken afresh after it.
            key = driveList->step(selectedRow);
            helpContext = 0;
        }
        lastKey = key;
        const DriveEntry& row = DriveTable[selectedRow];

        infoWindow->putText(String::repeated(doubleHorizontal, 50), 22, 1, label);
        // Opened before rows 1 to 21 are wiped, so the previous panel stays visible while the
        // volume is being opened.
        openVolume(row);
        String blanks = String::repeated(' ', 50);
        for (uint8_t r = 1; r <= 21; ++r) infoWindow->putText(blanks, r, 1, label);
        // Redraws the top frame, removing the last panel's title, which may be longer than the new
        // one.
        infoWindow->putText(String::repeated(doubleHorizontal, 50), 0, 1, label);
        drawPanel(selectedRow);

        // Leaves with the volume still open; the closeVolume after the loop releases it.
        if (key == keyEsc) break;
        actOnKey(key, row);
        closeVolume();
        // A partition without a letter offers no keys: nothing opens it.
        uint8_t kind = driveCount && row.hasLetter ? row.kind : uint8_t(kindDisk);
        if (isLettered(row) && fsCode(row.type) == fsNtfs) drawNtfsDriveStatus();
        else drawKeyHelp(String(statusTexts[kind < 7 ? kind : 1]), '~', 22, 38, 29, label, value);
    }

    driveList->close();
    deleteObject(driveList);
    driveList = nullptr;
    deleteObject(infoWindow);
    infoWindow = nullptr;
    closeVolume();
    shutdown();
    deleteObject(background);
    // Drawn last, once all three windows are gone, so that no window's removal can disturb it.
    drawClosingBox();
    return 0;
}
