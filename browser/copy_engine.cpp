#include "browser/copy_engine.h"

#include <cstring>

#include "browser/dos_file_layer.h"
#include "disk/bios_disk.h"
#include "fs/current_volume.h"
#include "fs/lznt1.h"
#include "fs/name_conversion.h"
#include "ui/keyboard.h"
#include "ui/memory.h"
#include "ui/message_box.h"
#include "ui/window.h"

CopySession copySession = {};

namespace {

constexpr uint8_t policyAsk = 0;
constexpr uint8_t policyKeep = 1;
constexpr uint8_t policyReplace = 2;

constexpr uint8_t boxColour = 0x3F;
constexpr uint8_t barColour = 0x3E;
constexpr uint8_t errorColour = 0x4F;
constexpr uint16_t barCells = 50;

// Plain sectors are gathered and written in blocks of this size, and a
// decompressed unit is written in pieces of it: one DOS call per sector
// would cost more than reading the sector does. It is a whole number of
// sectors and fits writeFile's 16-bit count.
constexpr uint16_t writeBlockBytes = 32768;
constexpr uint16_t sectorsPerBlock = writeBlockBytes / sectorSize;

// The walk enters at most this many levels, the start folder being the
// first; a folder met at the last one is reported and ended at once.
constexpr uint16_t walkLevels = 255;

// What a folder entry of the walk did, undone by its folder-end call.
constexpr uint8_t addedComponent = 1;
constexpr uint8_t startedSkipping = 2;

uint8_t levelUndo[walkLevels + 2];
uint16_t levelDepth;

void zeroBlock(uint8_t* block, uint32_t bytes) {
    while (bytes) {
        uint16_t n = bytes > writeBlockBytes ? writeBlockBytes : uint16_t(bytes);
        fillBytes(block, 0, n);
        block += n;
        bytes -= n;
    }
}

// All `bytes` in order, in as many calls as writeFile's count needs.
// What lies past the stream's initialized size was never written: NTFS
// reads it as zeros, whatever the unit's data decode to.
void zeroUninitialized(const Volume& volume, uint32_t index, uint8_t* data, uint32_t length) {
    uint64_t start = uint64_t(index) * sectorSize;
    uint64_t initialized = volume.fileInitialized;
    if (initialized >= start + length) return;
    uint32_t kept = initialized > start ? uint32_t(initialized - start) : 0;
    std::memset(data + kept, 0, length - kept);
}

uint8_t writeAll(uint16_t handle, const uint8_t* data, uint32_t bytes) {
    while (bytes) {
        uint16_t n = bytes > writeBlockBytes ? writeBlockBytes : uint16_t(bytes);
        if (writeFile(handle, data, n) != 0) return 255;
        data += n;
        bytes -= n;
    }
    return 0;
}

bool isDeviceName(const char* base, uint16_t length) {
    static const char* const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                          "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    for (const char* device : devices) {
        uint16_t k = 0;
        while (k < length && device[k]) {
            char c = base[k];
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            if (c != device[k]) break;
            ++k;
        }
        if (k == length && device[k] == 0) return true;
    }
    return false;
}

bool isNameByte(uint8_t c) {
    if (c <= 0x20 || c == 0x7F) return false;
    for (const char* refused = "\"*+,./:;<=>?[\\]|"; *refused; ++refused) {
        if (c == uint8_t(*refused)) return false;
    }
    return true;
}

// Whether DOS takes `name` as one 8.3 file or folder name: a base of 1 to
// 8 characters, optionally a point and 1 to 3 more, nothing DOS refuses,
// and no device name, which DOS would open instead of making the entry.
bool isDosName(const String& name) {
    uint16_t length = name.length();
    const char* text = name.text();
    uint16_t dot = length;
    for (uint16_t k = 0; k < length; ++k) {
        if (text[k] == '.') {
            if (dot != length) return false;
            dot = k;
        } else if (!isNameByte(uint8_t(text[k]))) {
            return false;
        }
    }
    if (dot == 0 || dot > 8) return false;
    if (dot < length && (length - dot - 1 == 0 || length - dot - 1 > 3)) return false;
    return !isDeviceName(text, dot);
}

// The last component of a DOS path.
String lastComponent(const String& path) {
    String name(path);
    for (uint16_t k = path.length(); k > 0; --k) {
        char c = path.charAt(uint16_t(k - 1));
        if (c == '\\' || c == ':') {
            name.dropFirst(k);
            break;
        }
    }
    return name;
}

// The report of a failed copy: a question inside a folder copy (1 goes
// on), a message outside one.
uint16_t reportFailure(const char* text) {
    if (copySession.folderMode) {
        String question(text);
        question.append(" ");
        question.append("Continue process ?");
        return askYesNo(String("Error"), question, errorColour, 0) == 2 ? 1 : 0;
    }
    messageBox(String("Error"), String(text), errorColour, 0);
    return 1;
}

uint16_t cellsFor(uint32_t done, uint32_t size) {
    // The second form keeps done * 50 within 32 bits.
    return uint16_t(size <= 0xFFFFFFu ? done * barCells / size : done / (size / barCells));
}

void drawBar(Window& window, uint16_t cells) {
    char bar[barCells + 1];
    for (uint16_t k = 0; k < barCells; ++k) bar[k] = k < cells ? '\xB2' : '\xB0';
    bar[barCells] = 0;
    window.putText(String(bar), 3, 3, barColour);
}

// The blocks one compression unit goes through, kept for the whole file
// and grown when a unit needs more.
struct UnitBlocks {
    uint8_t* stored = nullptr;
    uint32_t storedBytes = 0;
    uint8_t* data = nullptr;
    uint32_t dataBytes = 0;

    ~UnitBlocks() {
        deleteArray(stored);
        deleteArray(data);
    }
    // Room for `count` stored sectors and `unit` sectors of data, each with
    // one byte more, zero: a chunk header read right after the last chunk
    // of a full block reads as the end of the stream.
    void prepare(uint32_t count, uint32_t unit) {
        if (count * sectorSize + 1 > storedBytes) {
            deleteArray(stored);
            storedBytes = count * sectorSize + 1;
            stored = newArray<uint8_t>(storedBytes);
            checkAlloc(stored);
        }
        if (unit * sectorSize + 1 > dataBytes) {
            deleteArray(data);
            dataBytes = unit * sectorSize + 1;
            data = newArray<uint8_t>(dataBytes);
            checkAlloc(data);
        }
        stored[count * sectorSize] = 0;
        // A stream that ends before the unit does leaves zeros, which is
        // what the rest of the unit holds.
        zeroBlock(data, unit * sectorSize + 1);
    }
};

// How the copy of a file's data ended: stopped by Esc, or with the text
// of its failure; neither when all bytes were written.
struct CopyOutcome {
    uint8_t stopped;
    const char* failure;
};

CopyOutcome copyData(uint16_t handle, uint32_t size, Window& window) {
    Volume& volume = *currentVolume;
    uint8_t* staged = newArray<uint8_t>(writeBlockBytes);
    checkAlloc(staged);
    UnitBlocks unit;
    uint16_t stagedBytes = 0;
    uint32_t remaining = size;
    uint32_t index = 0;
    uint16_t cellsShown = 0xFFFF;
    CopyOutcome outcome = {0, nullptr};
    // Written before anything else is: a failed copy keeps all it read.
    auto flush = [&]() -> bool {
        if (stagedBytes == 0) return true;
        uint8_t result = writeFile(handle, staged, stagedBytes);
        stagedBytes = 0;
        return result == 0;
    };
    while (remaining > 0 && !outcome.stopped && !outcome.failure) {
        if (keyPressed() && readKey(0) == keyEsc) {
            // A failed write of what was read is no more than the stop.
            flush();
            outcome.stopped = 1;
            break;
        }
        uint64_t first = 0;
        uint32_t count = 0, unitSize = 0;
        uint16_t kind = copySession.sourceCompressed ? volume.compressedUnitAt(index, first, count, unitSize)
                                                     : unitNone;
        if (kind == unitUndecodable) {
            flush();
            outcome.failure = "Error decompressing file.";
        } else if (kind == unitCompressed) {
            if (!flush()) {
                outcome.failure = "Error writing file.";
                break;
            }
            unit.prepare(count, unitSize);
            uint32_t unitBytes = unitSize * sectorSize;
            uint32_t length = remaining < unitBytes ? remaining : unitBytes;
            if (!volume.readUnitSectors(index, count, unit.stored)) {
                outcome.failure = "Error reading file.";
            } else if (!decompressLznt1(unit.data, unit.dataBytes, unit.stored, unit.storedBytes, length)) {
                outcome.failure = "Error decompressing file.";
            } else {
                zeroUninitialized(volume, index, unit.data, length);
                if (writeAll(handle, unit.data, length) != 0) {
                    outcome.failure = "Error writing file.";
                } else {
                    remaining -= length;
                    index += unitSize;
                }
            }
        } else {
            // Plain sectors, up to a block of them, until the next unit
            // may start: units start at multiples of the unit size.
            uint16_t sectors = 0;
            while (remaining > 0 && sectors < sectorsPerBlock) {
                if (volume.readFileSector(index) == Volume::failedSector) {
                    flush();
                    outcome.failure = "Error reading file.";
                    break;
                }
                uint16_t length = remaining < sectorSize ? uint16_t(remaining) : sectorSize;
                copyBytes(staged + stagedBytes, sectorBuffer, length);
                stagedBytes = uint16_t(stagedBytes + length);
                remaining -= length;
                ++index;
                ++sectors;
                if (stagedBytes == writeBlockBytes && !flush()) {
                    outcome.failure = "Error writing file.";
                    break;
                }
                if (copySession.sourceCompressed && volume.unitSectors && index % volume.unitSectors == 0) break;
            }
        }
        if (!outcome.failure && remaining == 0 && !flush()) outcome.failure = "Error writing file.";
        if (outcome.failure) break;
        uint16_t cells = cellsFor(size - remaining, size);
        if (cells != cellsShown) {
            drawBar(window, cells);
            cellsShown = cells;
        }
    }
    deleteArray(staged);
    return outcome;
}

}  // namespace

uint16_t copyFile(uint32_t size, const String& destination) {
    if (destination.length() == 0) return 1;
    Volume* volume = currentVolume;
    // Failures known before anything is written are reported before the
    // destination is touched, so that an existing file is never given up
    // for a copy that cannot be made.
    const char* early = nullptr;
    if (!volume) {
        early = "Error reading file.";
    } else if (volume->fileDataElsewhere) {
        // Windows keeps the data elsewhere; the zeros here are not the file.
        early = "Error decompressing file.";
    } else if (volume->fileOversized) {
        // 4 GiB or more: no DOS file can hold it.
        early = "Error writing file.";
    } else if (!isDosName(lastComponent(destination))) {
        early = "Error writing file.";
    }
    if (!early && fileExists(destination)) {
        if (copySession.overwritePolicy == policyKeep) return 1;
        if (copySession.overwritePolicy == policyAsk &&
            askYesNo(String("Warning"), String("File already exists. Replace?"), errorColour, 0) != 2) {
            return 1;
        }
        deleteFile(destination);
    }

    Window window(12, 5, 56, 7, boxColour, 1, shortenPath(destination, 50));
    String wait("Copying file.");
    wait.append(" Please wait ...");
    window.putText(wait, 2, 3, boxColour);
    window.putText(String("(Press [ESC] to stop process)"), 4, 24, boxColour);
    if (early) return reportFailure(early);

    uint16_t handle = createFile(destination);
    if (handle == 0) return reportFailure("Error writing file.");
    CopyOutcome outcome = copyData(handle, size, window);
    closeHandle(handle);
    if (outcome.stopped) return 0;
    if (outcome.failure) return reportFailure(outcome.failure);
    ++copySession.copiedCount;
    return 1;
}

void copyFolder(uint16_t index, const String& destination) {
    if (destination.length() == 0 || !currentVolume) return;
    if (folderExists(destination)) {
        uint8_t answer =
            askYesNo(String("Warning"), String("Folder already exists. Replace existing files?"), errorColour, 0);
        if (answer == 0) return;
        copySession.overwritePolicy = answer == 2 ? policyReplace : policyKeep;
    } else if (!isDosName(lastComponent(destination)) || !makeFolder(destination)) {
        messageBox(String("Error"), String("Error creating folder."), errorColour, 0);
        return;
    }
    copySession.destinationFolder = destination;
    copySession.folderMode = 1;
    copySession.skipping = 0;
    copySession.copiedCount = 0;
    copySession.totalCount = 0;
    levelDepth = 1;
    levelUndo[1] = 0;
    {
        Window wait(12, 5, 56, 7, boxColour, 1, String("Wait"));
        String text("Scanning folder.");
        text.append(" Please wait ...");
        wait.putText(text, 2, 3, boxColour);
        // Every name the walk gives, and every file it opens, is converted
        // through the table: remembered while the copy lasts.
        TableCharacterMemo characters;
        currentVolume->walkTree(currentVolume->itemRecord(index), copyTreeEntry);
    }
    String summary("Copied/restored ");
    summary.append(String::decimal(copySession.copiedCount, 0));
    summary.append(" of ");
    summary.append(String::decimal(copySession.totalCount, 0));
    summary.append(".");
    messageBox(String(), summary, boxColour, 0);
    copySession.overwritePolicy = policyAsk;
    copySession.folderMode = 0;
    copySession.skipping = 0;
}

uint16_t copyTreeEntry(uint16_t folder, uint32_t record, uint32_t size, uint16_t deleted, uint16_t compressed,
                       String name) {
    CopySession& session = copySession;
    if (folder && name.length() == 0) {
        // The end of a folder the walk entered; the start folder's own end
        // leaves the depth at 1.
        if (levelDepth > 1) {
            uint8_t undo = levelUndo[levelDepth--];
            if (undo & addedComponent) dropLastComponent(session.destinationFolder);
            if (undo & startedSkipping) session.skipping = 0;
        }
        return 1;
    }
    if (folder) {
        uint8_t undo = 0;
        if (deleted) {
            if (!session.skipping) {
                session.skipping = 1;
                undo = startedSkipping;
            }
        } else if (!session.skipping) {
            session.destinationFolder.append("\\");
            session.destinationFolder.append(name);
            undo = addedComponent;
            Window window(12, 5, 56, 7, boxColour, 1, shortenPath(session.destinationFolder, 50));
            String text("Creating folder.");
            text.append(" Please wait ...");
            window.putText(text, 2, 3, boxColour);
            if (!folderExists(session.destinationFolder) &&
                (!isDosName(name) || !makeFolder(session.destinationFolder))) {
                messageBox(String("Error"), String("Error creating folder."), errorColour, 0);
                session.skipping = 1;
                undo |= startedSkipping;
            }
        }
        // Every folder entry is ended by a folder-end call, whether the
        // walk went into it or not.
        if (levelDepth <= walkLevels) levelUndo[++levelDepth] = undo;
        return 1;
    }
    if (deleted) return 1;
    ++session.totalCount;
    if (session.skipping) return 1;
    String path(session.destinationFolder);
    path.append("\\");
    path.append(name);
    if (currentVolume->openFile(record)) {
        session.sourceCompressed = compressed ? 1 : 0;
        uint16_t result = copyFile(size, path);
        currentVolume->closeFile();
        return result;
    }
    currentVolume->closeFile();
    Window window(15, 7, 51, 7, errorColour, 1, shortenPath(path, 45));
    window.putText(String("File has been overwritten or damaged."), 2, 5, errorColour);
    window.putText(String("Recovering is not possible."), 3, 5, errorColour);
    window.putText(String("Continue process ?"), 4, 20, errorColour);
    window.putText(String("[Y/N]"), 4, 39, errorColour);
    return readYesNoKey(0) == 2 ? 1 : 0;
}
