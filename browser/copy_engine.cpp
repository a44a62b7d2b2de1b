#include "browser/copy_engine.h"

#include <cstring>

#include "browser/browser_notices.h"
#include "browser/dos_file_layer.h"
#include "disk/bios_disk.h"
#include "fs/current_volume.h"
#include "fs/lznt1.h"
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"
#include "ui/keyboard.h"
#include "ui/memory.h"
#include "ui/message_box.h"
#include "ui/text_pane.h"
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
// The folder is not made yet: an unerase makes the existing folders on
// the way to a deleted entry only when one is given back into them.
constexpr uint8_t pendingFolder = 4;
// This copy made it: it gets its entry's time once it is filled.
constexpr uint8_t madeFolder = 8;
// A deleted folder met by an unerase of deleted entries: everything in it
// comes back.
constexpr uint8_t restoringAll = 16;
// A folder without an entry of its own (the top of a copy of the whole
// volume, the orphans' folder): it keeps the time of the copy.
constexpr uint8_t untimed = 32;

struct Level {
    uint8_t marks;
    // Of the destination folder's path with this level's component.
    uint16_t pathLength;
    uint16_t time;
    uint16_t date;
};

// Level 1 is the folder the walk starts in; the walk enters at most
// walkLevels, and a folder met at the last is ended at once: one level
// more.
constexpr uint16_t levelCount = walkLevels + 1;
Level levels[levelCount + 1];
uint16_t levelDepth;
// Inside a deleted folder restored whole, the depth of its level; 0 when none.
uint16_t restoringDepth;
// Set when the user stopped the copy: a second walk of it does not start.
uint8_t copyStopped;

// What an unerase could not give back, for the list after its summary (a
// copy of existing entries ends with its summary alone).
struct NotCopied {
    String* lines[TextPane::largestCount];
    uint16_t count;
    uint32_t more;  // past what the list holds
    bool kept;      // while an unerase runs
};
NotCopied notCopied;

void forgetNotCopied() {
    for (uint16_t k = 0; k < notCopied.count; ++k) deleteObject(notCopied.lines[k]);
    notCopied.count = 0;
    notCopied.more = 0;
}

// The reason in a column of its own, then the path, within the pane's
// width.
void noteNotCopied(const char* reason, const String& path) {
    if (!notCopied.kept) return;
    // A header line and a rule lead the pane.
    if (notCopied.count == TextPane::largestCount - 3) {
        ++notCopied.more;
        return;
    }
    String line(" ");
    line.append(reason);
    while (line.length() < 24) line.append(" ");
    line.append(shortenPath(path, 50));
    String* kept = newObject<String>(line);
    checkAlloc(kept);
    notCopied.lines[notCopied.count++] = kept;
}

// Why a file's copy failed: its message, and its reason in the list of an
// unerase.
enum class Failure : uint8_t { none, reading, decompressing, writing };

const char* reasonOf(Failure failure) {
    switch (failure) {
    case Failure::reading: return "Read error";
    case Failure::decompressing: return "Cannot decompress";
    case Failure::writing: return "Write error";
    default: return "Stopped";
    }
}

// The error DOS gave for a file it could not make or write, in words; a
// file too large for DOS has none of its own.
constexpr uint16_t tooLargeForDos = 0xFFFF;
const char* causeOf(uint16_t dosError) {
    switch (dosError) {
    case 3: return "Path not found.";
    case 4: return "Too many open files.";
    case 5: return "Access denied.";
    case 0x15:
    case 0x53: return "Drive not ready.";
    case diskFullError: return "Disk is full.";
    case tooLargeForDos: return "Too large for DOS.";
    default: return nullptr;
    }
}

String failureText(Failure failure, uint16_t dosError) {
    if (failure == Failure::reading) return String("Error reading file.");
    if (failure == Failure::decompressing) return String("Error decompressing file.");
    String text("Error writing file.");
    const char* cause = causeOf(dosError);
    if (cause) {
        text.append(" ");
        text.append(cause);
    } else if (dosError) {
        text.append(" DOS error ");
        text.append(String::decimal(dosError, 0));
        text.append(".");
    }
    return text;
}

CopyScope scopeHere() { return restoringDepth ? CopyScope::everything : copySession.scope; }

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
uint16_t reportFailure(Failure failure, uint16_t dosError, const String& destination) {
    String text = failureText(failure, dosError);
    if (copySession.folderMode) {
        noteNotCopied(reasonOf(failure), destination);
        String question(text);
        question.append(" ");
        question.append("Continue process ?");
        return askYesNo(String("Error"), question, errorColour, 0) == 2 ? 1 : 0;
    }
    messageBox(String("Error"), text, errorColour, 0);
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

// How the copy of a file's data ended: stopped by Esc, or with its failure
// and the DOS error of a write; neither when all bytes were written.
struct CopyOutcome {
    uint8_t stopped;
    Failure failure;
    uint16_t dosError;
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
    CopyOutcome outcome = {0, Failure::none, 0};
    auto writeFailed = [&]() {
        outcome.failure = Failure::writing;
        outcome.dosError = lastFileError();
    };
    auto flush = [&]() -> bool {
        if (stagedBytes == 0) return true;
        uint8_t result = writeFile(handle, staged, stagedBytes);
        stagedBytes = 0;
        return result == 0;
    };
    while (remaining > 0 && !outcome.stopped && outcome.failure == Failure::none) {
        if (keyPressed() && readKey(0) == keyEsc) {
            outcome.stopped = 1;
            break;
        }
        uint64_t first = 0;
        uint32_t count = 0, unitSize = 0;
        uint16_t kind = copySession.sourceCompressed ? volume.compressedUnitAt(index, first, count, unitSize)
                                                     : unitNone;
        if (kind == unitUndecodable) {
            outcome.failure = Failure::decompressing;
        } else if (kind == unitCompressed) {
            if (!flush()) {
                writeFailed();
                break;
            }
            unit.prepare(count, unitSize);
            uint32_t unitBytes = unitSize * sectorSize;
            uint32_t length = remaining < unitBytes ? remaining : unitBytes;
            if (!volume.readUnitSectors(index, count, unit.stored)) {
                outcome.failure = Failure::reading;
            } else if (!decompressLznt1(unit.data, unit.dataBytes, unit.stored, unit.storedBytes, length)) {
                outcome.failure = Failure::decompressing;
            } else {
                zeroUninitialized(volume, index, unit.data, length);
                if (writeAll(handle, unit.data, length) != 0) {
                    writeFailed();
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
                    outcome.failure = Failure::reading;
                    break;
                }
                uint16_t length = remaining < sectorSize ? uint16_t(remaining) : sectorSize;
                copyBytes(staged + stagedBytes, sectorBuffer, length);
                stagedBytes = uint16_t(stagedBytes + length);
                remaining -= length;
                ++index;
                ++sectors;
                if (stagedBytes == writeBlockBytes && !flush()) {
                    writeFailed();
                    break;
                }
                if (copySession.sourceCompressed && volume.unitSectors && index % volume.unitSectors == 0) break;
            }
        }
        if (outcome.failure == Failure::none && remaining == 0 && !flush()) writeFailed();
        if (outcome.failure != Failure::none) break;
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

namespace {

// A name in the folder of `path` that nothing there has: a new copy is
// written under it until it is whole, and a file it replaces waits under
// another until the new one has taken its name. Empty when none is free.
String unusedNameBeside(const String& path, const char* extension) {
    String folder(path);
    uint16_t keep = folder.length();
    while (keep > 0 && folder.charAt(uint16_t(keep - 1)) != '\\' && folder.charAt(uint16_t(keep - 1)) != ':') --keep;
    folder.resize(keep);
    for (uint32_t n = 0; n < 10000; ++n) {
        String name(folder);
        name.append("~QRK");
        String digits = String::decimal(n + 10000, 5);
        digits.dropFirst(1);
        name.append(digits);
        name.append(extension);
        if (!fileExists(name) && !folderExists(name)) return name;
    }
    return String();
}

// The whole copy at `written` takes the name of the file it replaces. The
// old file steps aside first and is removed only once the new one has its
// name: whatever fails, one of the two is there whole under it. A file DOS
// will not remove (read-only) is put back, as DOS would refuse to create
// over it. 0 when it is done, else the DOS error.
uint16_t takeTheName(const String& written, const String& destination) {
    String aside = unusedNameBeside(destination, ".OLD");
    if (aside.length() == 0 || !renameFile(destination, aside)) return lastFileError() ? lastFileError() : 5;
    if (!renameFile(written, destination)) {
        uint16_t error = lastFileError();
        renameFile(aside, destination);
        return error ? error : 5;
    }
    if (!deleteFile(aside)) {
        uint16_t error = lastFileError();
        if (renameFile(destination, written)) renameFile(aside, destination);
        return error ? error : 5;
    }
    return 0;
}

}  // namespace

uint16_t copyFile(uint64_t size, const String& destination) {
    if (destination.length() == 0) return 1;
    Volume* volume = currentVolume;
    // Failures known before anything is written are reported before the
    // destination is touched, so that an existing file is never given up
    // for a copy that cannot be made.
    Failure early = Failure::none;
    uint16_t earlyError = 0;
    if (!volume) {
        early = Failure::reading;
    } else if (volume->fileDataElsewhere) {
        // Windows keeps the data elsewhere; the zeros here are not the file.
        early = Failure::decompressing;
    } else if (volume->fileOversized || size > 0xFFFFFFFFu) {
        // 4 GiB or more: no DOS file can hold it.
        early = Failure::writing;
        earlyError = tooLargeForDos;
    } else if (!isDosName(lastComponent(destination))) {
        early = Failure::writing;
        earlyError = 3;
    }
    // An existing file is replaced only by a whole copy: the copy is written
    // under a name of its own and takes the file's name at the end.
    bool replacing = false;
    if (early == Failure::none && fileExists(destination)) {
        if (copySession.overwritePolicy == policyKeep) return 1;
        if (copySession.overwritePolicy == policyAsk &&
            askYesNo(String("Warning"), String("File already exists. Replace?"), errorColour, 0) != 2) {
            return 1;
        }
        replacing = true;
    }

    Window window(12, 5, 56, 7, boxColour, 1, shortenPath(destination, 50));
    String wait("Copying file.");
    wait.append(" Please wait ...");
    window.putText(wait, 2, 3, boxColour);
    window.putText(String("(Press [ESC] to stop process)"), 4, 24, boxColour);
    if (early != Failure::none) return reportFailure(early, earlyError, destination);

    String written = replacing ? unusedNameBeside(destination, ".TMP") : destination;
    if (written.length() == 0) return reportFailure(Failure::writing, 5, destination);
    uint16_t handle = createFile(written);
    if (handle == 0) return reportFailure(Failure::writing, lastFileError(), destination);
    CopyOutcome outcome = copyData(handle, uint32_t(size), window);
    // The entry's time, once nothing more is written; a DOS that cannot set
    // it leaves the time of the copy.
    const bool whole = !outcome.stopped && outcome.failure == Failure::none;
    if (whole && copySession.timed) setFileTime(handle, copySession.fileTime, copySession.fileDate);
    closeHandle(handle);
    // A file cut short is not left under a name that says it is the file.
    if (!whole) deleteFile(written);
    if (outcome.stopped) {
        if (copySession.folderMode) noteNotCopied(reasonOf(Failure::none), destination);
        copyStopped = 1;
        return 0;
    }
    if (outcome.failure != Failure::none) return reportFailure(outcome.failure, outcome.dosError, destination);
    if (replacing) {
        if (uint16_t error = takeTheName(written, destination)) {
            deleteFile(written);
            return reportFailure(Failure::writing, error, destination);
        }
    }
    ++copySession.copiedCount;
    return 1;
}

namespace {

// Inside a folder copy, a file that cannot be given back: its box asks
// whether to go on. 1 for Yes.
uint16_t askAfterDamage(const String& path) {
    Window window(15, 7, 51, 7, errorColour, 1, shortenPath(path, 45));
    window.putText(String("File has been overwritten or damaged."), 2, 5, errorColour);
    window.putText(String("Recovering is not possible."), 3, 5, errorColour);
    window.putText(String("Continue process ?"), 4, 20, errorColour);
    window.putText(String("[Y/N]"), 4, 39, errorColour);
    return readYesNoKey(0) == 2 ? 1 : 0;
}

}  // namespace

uint16_t mayUnerase(const String& destination, uint16_t& goOn) {
    goOn = 1;
    DataLeft left = currentVolume->dataLeft();
    if (left.whole()) return 1;
    CopySession& session = copySession;
    if (left.unknown()) {
        // The bitmap cannot tell: the user takes the chance or not, once for
        // a whole folder copy.
        uint8_t policy = session.folderMode ? session.unknownPolicy : 0;
        if (policy == 0) {
            uint8_t answer = askYesNo(String("Warning"), String("Cannot tell whether the file is overwritten. Unerase?"),
                                      errorColour, 0);
            if (answer == 0 && session.folderMode) {
                goOn = 0;
                copyStopped = 1;
                noteNotCopied("Stopped", destination);
                return 0;
            }
            policy = answer == 2 ? 2 : 1;
            if (session.folderMode) session.unknownPolicy = policy;
        }
        if (policy == 2) return 1;
        if (session.folderMode) noteNotCopied("Unknown, passed over", destination);
        return 0;
    }
    if (!session.folderMode) {
        showDamagedFileBox();
        return 0;
    }
    if (left.state == DataLeft::damaged) {
        noteNotCopied("Damaged", destination);
    } else {
        String reason("Overwritten, ");
        reason.append(String::decimal(left.percent(), 0));
        reason.append("% free");
        noteNotCopied(reason.text(), destination);
    }
    goOn = askAfterDamage(destination);
    if (!goOn) copyStopped = 1;
    return 0;
}

namespace {

// The folder of the destination path up to level k's component.
String levelPath(uint16_t k) {
    String path(copySession.destinationFolder);
    path.resize(levels[k].pathLength);
    return path;
}

// Makes the folder of level k, with the window that says so; false (and
// reported) when it cannot be made.
bool makeLevelFolder(uint16_t k) {
    String path = levelPath(k);
    Window window(12, 5, 56, 7, boxColour, 1, shortenPath(path, 50));
    String text("Creating folder.");
    text.append(" Please wait ...");
    window.putText(text, 2, 3, boxColour);
    if (folderExists(path)) return true;
    if (!isDosName(lastComponent(path)) || !makeFolder(path)) {
        messageBox(String("Error"), String("Error creating folder."), errorColour, 0);
        if (copySession.folderMode) noteNotCopied("Folder not made", path);
        return false;
    }
    levels[k].marks |= madeFolder;
    return true;
}

// The folders on the way to the walk's place that an unerase has not made
// yet, made now that something comes back into them; false when one could
// not be: everything below it is then passed over.
bool makePendingFolders() {
    for (uint16_t k = 1; k <= levelDepth; ++k) {
        if (!(levels[k].marks & pendingFolder)) continue;
        levels[k].marks &= uint8_t(~pendingFolder);
        if (!makeLevelFolder(k)) {
            copySession.skipping = 1;
            levels[k].marks |= startedSkipping;
            return false;
        }
    }
    return true;
}

// Opens the walk's first level: the folder `destination`, made already or
// to be made when something comes into it.
void startWalk(const String& destination, bool pending, uint8_t timed, uint16_t time, uint16_t date) {
    copySession.destinationFolder = destination;
    copySession.skipping = 0;
    levelDepth = 1;
    restoringDepth = 0;
    Level& top = levels[1];
    top.marks = pending ? pendingFolder : 0;
    top.pathLength = destination.length();
    top.time = time;
    top.date = date;
    if (!timed) top.marks |= untimed;
}

// The end of the walk's first level: its folder gets its time once filled.
void endWalk() {
    Level& top = levels[1];
    if ((top.marks & (madeFolder | untimed)) == madeFolder) setPathTime(levelPath(1), top.time, top.date);
}

// The top folder of a copy: asked about when it exists, made when it does
// not (not yet when `pending`: an unerase makes it once something comes
// into it). False when the copy does not start.
bool prepareTop(const String& destination, bool pending, bool& made) {
    made = false;
    if (folderExists(destination)) {
        uint8_t answer =
            askYesNo(String("Warning"), String("Folder already exists. Replace existing files?"), errorColour, 0);
        if (answer == 0) return false;
        copySession.overwritePolicy = answer == 2 ? policyReplace : policyKeep;
        return true;
    }
    if (!isDosName(lastComponent(destination))) {
        messageBox(String("Error"), String("Error creating folder."), errorColour, 0);
        return false;
    }
    if (pending) return true;
    if (!makeFolder(destination)) {
        messageBox(String("Error"), String("Error creating folder."), errorColour, 0);
        return false;
    }
    made = true;
    return true;
}

void beginFolderCopy(CopyScope scope) {
    copySession.folderMode = 1;
    copySession.scope = scope;
    copySession.copiedCount = 0;
    copySession.totalCount = 0;
    copySession.unknownPolicy = 0;
    copyStopped = 0;
    forgetNotCopied();
    notCopied.kept = scope != CopyScope::live;
}

// One walk of the folder copy, from `folder` into the walk's first level.
void walkInto(uint32_t folder) {
    // Every name the walk gives, and every file it opens, is converted
    // through the table: remembered while the copy lasts.
    TableCharacterMemo characters;
    currentVolume->walkTree(folder, copyTreeEntry);
}

// What a folder copy could not write, one line each, until Esc or Enter.
void showNotCopied() {
    if (notCopied.count == 0) return;
    TextPane pane(4, 3, 72, 18, 2, boxColour, String("Not restored"), 0);
    uint32_t total = notCopied.count + notCopied.more;
    String header(" ");
    header.append(String::decimal(total, 0));
    header.append(total == 1 ? " entry could not be written:" : " entries could not be written:");
    pane.addLine(header);
    pane.addLine(String::repeated('\xC4', 70));
    for (uint16_t k = 0; k < notCopied.count; ++k) pane.addLine(*notCopied.lines[k]);
    if (notCopied.more) {
        String more(" ... and ");
        more.append(String::decimal(notCopied.more, 0));
        more.append(" more.");
        pane.addLine(more);
    }
    pane.open();
    for (;;) {
        uint16_t key = pane.step();
        if (key == keyEsc || key == keyEnter) break;
    }
    pane.close();
}

void endFolderCopy() {
    String summary("Copied/restored ");
    summary.append(String::decimal(copySession.copiedCount, 0));
    summary.append(" of ");
    summary.append(String::decimal(copySession.totalCount, 0));
    summary.append(".");
    messageBox(String(), summary, boxColour, 0);
    showNotCopied();
    forgetNotCopied();
    notCopied.kept = false;
    copySession.overwritePolicy = policyAsk;
    copySession.folderMode = 0;
    copySession.skipping = 0;
    copySession.scope = CopyScope::live;
    copySession.unknownPolicy = 0;
}

// The "Wait" window under every window of a folder copy.
struct WaitWindow {
    WaitWindow() : window(12, 5, 56, 7, boxColour, 1, String("Wait")) {
        String text("Scanning folder.");
        text.append(" Please wait ...");
        window.putText(text, 2, 3, boxColour);
    }
    Window window;
};

}  // namespace

void copyTree(uint32_t folder, const String& destination, CopyScope scope, uint8_t timed, uint16_t time,
              uint16_t date) {
    if (destination.length() == 0 || !currentVolume) return;
    // An unerase of deleted entries makes its folder once one comes back.
    const bool pending = scope == CopyScope::deletedOnly;
    bool made = false;
    if (!prepareTop(destination, pending, made)) {
        copySession.overwritePolicy = policyAsk;
        return;
    }
    beginFolderCopy(scope);
    {
        WaitWindow wait;
        startWalk(destination, pending && !made && !folderExists(destination), timed, time, date);
        if (made) levels[1].marks |= madeFolder;
        walkInto(folder);
        endWalk();
    }
    endFolderCopy();
}

void copyFolder(uint16_t index, const String& destination, CopyScope scope) {
    if (!currentVolume) return;
    const DirItem& item = currentVolume->items[index];
    bool dotRow = item.shortName[0] == '.';
    copyTree(currentVolume->itemRecord(index), destination, scope, dotRow ? 0 : 1, item.dosTime, item.dosDate);
}

void unereaseVolume(const String& destination) {
    if (destination.length() == 0 || !currentVolume) return;
    bool made = false;
    if (!prepareTop(destination, true, made)) {
        copySession.overwritePolicy = policyAsk;
        return;
    }
    beginFolderCopy(CopyScope::deletedOnly);
    {
        WaitWindow wait;
        // The root's tree, then the orphans in a folder of their own; both
        // folders are made only when something comes back into them.
        startWalk(destination, !folderExists(destination), 0, 0, 0);
        walkInto(NtfsVolume::rootRecord);
        endWalk();
        if (!copyStopped) {
            String orphans(destination);
            orphans.append("\\");
            orphans.append(orphanFolderCopyName);
            copySession.scope = CopyScope::everything;
            startWalk(orphans, true, 0, 0, 0);
            // The destination itself may still be to make.
            if (!folderExists(destination)) {
                levels[2] = levels[1];
                levels[1].marks = pendingFolder | untimed;
                levels[1].pathLength = destination.length();
                levelDepth = 2;
            }
            walkInto(orphanFolderRecord);
            endWalk();
        }
    }
    endFolderCopy();
}

uint16_t copyTreeEntry(uint16_t folder, uint32_t record, uint64_t size, uint16_t deleted, uint16_t compressed,
                       String name) {
    CopySession& session = copySession;
    const DirItem& entry = currentVolume->walkEntry;
    if (folder && name.length() == 0) {
        // The end of a folder the walk entered; the start folder's own end
        // leaves the depth at 1.
        if (levelDepth > 1) {
            uint16_t k = levelDepth--;
            Level& level = levels[k];
            if ((level.marks & (madeFolder | untimed)) == madeFolder) setPathTime(levelPath(k), level.time, level.date);
            if (level.marks & addedComponent) dropLastComponent(session.destinationFolder);
            if (level.marks & startedSkipping) session.skipping = 0;
            if (restoringDepth == k) restoringDepth = 0;
        }
        return 1;
    }
    if (folder) {
        Level level{0, 0, entry.dosTime, entry.dosDate};
        const CopyScope scope = scopeHere();
        if (session.skipping) {
            // Passed over with the folder it lies in.
        } else if (deleted && scope == CopyScope::live) {
            session.skipping = 1;
            level.marks = startedSkipping;
        } else {
            session.destinationFolder.append("\\");
            session.destinationFolder.append(name);
            level.marks = addedComponent;
            level.pathLength = session.destinationFolder.length();
            if (scope == CopyScope::deletedOnly && !deleted) {
                // An existing folder is made only when a deleted entry comes
                // back into it.
                level.marks |= pendingFolder;
            } else {
                if (scope == CopyScope::deletedOnly) level.marks |= restoringAll;
            }
        }
        // Every folder entry is ended by a folder-end call, whether the walk
        // went into it or not.
        if (levelDepth < levelCount) {
            levels[++levelDepth] = level;
            if (level.marks & addedComponent && !(level.marks & pendingFolder)) {
                if (makePendingFolders() && !makeLevelFolder(levelDepth)) {
                    session.skipping = 1;
                    levels[levelDepth].marks |= startedSkipping;
                }
                if (level.marks & restoringAll) restoringDepth = levelDepth;
            }
        }
        return 1;
    }
    const CopyScope scope = scopeHere();
    if (scope == CopyScope::live && deleted) return 1;
    if (scope == CopyScope::deletedOnly && !deleted) return 1;
    ++session.totalCount;
    if (session.skipping) return 1;
    String path(session.destinationFolder);
    path.append("\\");
    path.append(name);
    if (!currentVolume->openFile(record)) {
        currentVolume->closeFile();
        noteNotCopied("Damaged", path);
        uint16_t goOn = askAfterDamage(path);
        if (!goOn) copyStopped = 1;
        return goOn;
    }
    uint16_t goOn = 1;
    if (deleted && !mayUnerase(path, goOn)) {
        currentVolume->closeFile();
        return goOn;
    }
    // The folders on the way are made only for a file that comes back.
    if (!makePendingFolders()) {
        currentVolume->closeFile();
        return 1;
    }
    session.sourceCompressed = compressed ? 1 : 0;
    session.timed = 1;
    session.fileTime = entry.dosTime;
    session.fileDate = entry.dosDate;
    uint16_t result = copyFile(size, path);
    session.timed = 0;
    currentVolume->closeFile();
    return result;
}
