#include "copy/copy_engine.h"

#include <cstring>

#include "base/memory.h"
#include "copy/browser_notices.h"
#include "copy/destination_names.h"
#include "copy/dos_file_layer.h"
#include "disk/bios_disk.h"
#include "fs/current_volume.h"
#include "fs/lznt1.h"
#include "fs/name_conversion.h"
#include "fs/ntfs_volume.h"
#include "ui/keyboard.h"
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
    // Of the destination folder's path with this level's component, and
    // where that component starts in it.
    uint16_t pathLength;
    uint16_t componentStart;
    uint16_t time;
    uint16_t date;
    // The entry's 8.3 name, which its folder is made under when the drive
    // will not make its long one; empty for none.
    char shortName[40];
};

void keepShortName(Level& level, const String& name) {
    fillBytes(level.shortName, 0, sizeof level.shortName);
    if (name.length() < sizeof level.shortName) copyBytes(level.shortName, name.text(), name.length());
}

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
    line.append(shownPath(path, 50));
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

bool writeAll(uint16_t handle, const uint8_t* data, uint32_t bytes) {
    while (bytes) {
        uint16_t n = bytes > writeBlockBytes ? writeBlockBytes : uint16_t(bytes);
        if (!writeFile(handle, data, n)) return false;
        data += n;
        bytes -= n;
    }
    return true;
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

uint16_t cellsFor(uint64_t done, uint64_t size) {
    // The second form keeps done * 50 within 64 bits.
    return uint16_t(size <= 0xFFFFFFFFFFFFull ? done * barCells / size : done / (size / barCells));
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

// Sectors from `index` on that need not be written, when enough of them
// to spare the host a block: within the compression unit they lie in, as
// the next unit is looked at anew.
constexpr uint32_t fewestSkipped = 8;
uint32_t zerosToSkip(const Volume& volume, uint32_t index, uint64_t remaining) {
    uint32_t zeros = volume.zeroSectorsAt(index);
    if (copySession.sourceCompressed && volume.unitSectors) {
        uint32_t unitLeft = volume.unitSectors - index % volume.unitSectors;
        if (zeros > unitLeft) zeros = unitLeft;
    }
    const uint64_t sectorsLeft = (remaining + sectorSize - 1) / sectorSize;
    if (zeros > sectorsLeft) zeros = uint32_t(sectorsLeft);
    return zeros >= fewestSkipped ? zeros : 0;
}

CopyOutcome copyData(uint16_t handle, uint64_t size, Window& window) {
    Volume& volume = *currentVolume;
    uint8_t* staged = newArray<uint8_t>(writeBlockBytes);
    checkAlloc(staged);
    UnitBlocks unit;
    uint16_t stagedBytes = 0;
    uint64_t remaining = size;
    uint32_t index = 0;
    uint16_t cellsShown = 0xFFFF;
    CopyOutcome outcome = {0, Failure::none, 0};
    auto writeFailed = [&]() {
        outcome.failure = Failure::writing;
        outcome.dosError = lastFileError();
    };
    auto flush = [&]() -> bool {
        if (stagedBytes == 0) return true;
        bool written = writeFile(handle, staged, stagedBytes);
        stagedBytes = 0;
        return written;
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
            uint32_t length = remaining < unitBytes ? uint32_t(remaining) : unitBytes;
            if (!volume.readUnitSectors(index, count, unit.stored)) {
                outcome.failure = Failure::reading;
            } else if (decompressLznt1(unit.data, unit.dataBytes, unit.stored, unit.storedBytes, length) != Lznt1Outcome::ok) {
                outcome.failure = Failure::decompressing;
            } else {
                zeroUninitialized(volume, index, unit.data, length);
                if (!writeAll(handle, unit.data, length)) {
                    writeFailed();
                } else {
                    remaining -= length;
                    index += unitSize;
                }
            }
        } else if (uint32_t zeros = zerosToSkip(volume, index, remaining)) {
            // A hole, or data never written: the file position passes over
            // it, which costs the host no blocks; a write of nothing makes
            // a file that ends in one as long as it is.
            if (!flush()) {
                writeFailed();
                break;
            }
            uint64_t bytes = uint64_t(zeros) * sectorSize;
            if (bytes > remaining) bytes = remaining;
            remaining -= bytes;
            index += zeros;
            if (!seekTo(handle, size - remaining) || (remaining == 0 && !writeFile(handle, staged, 0))) writeFailed();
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

namespace {

// Errors DOS gives a name it will not make: on a drive with long names
// the 8.3 name is tried instead.
bool refusesName(uint16_t error) { return error == 2 || error == 3 || error == 5 || error == 0x7B; }

// The largest stream the copy reads: its sectors are numbered in 32 bits.
constexpr uint64_t largestStream = 0xFFFFFFFFull * sectorSize;

// The copy of the open file to `destination`, or to `fallback` (its 8.3
// name, in the same form) when DOS will not make the long one; an empty
// fallback when there is none.
uint16_t copyFileAs(uint64_t size, String destination, String fallback) {
    if (destination.length() == 0) return 1;
    Volume* volume = currentVolume;
    // The stream's own size may say 4 GiB where the entry's does not.
    const bool large = size > 0xFFFFFFFFu || (volume && volume->fileOversized);
    for (;;) {
        // Failures known before anything is written are reported before the
        // destination is touched, so that an existing file is never given
        // up for a copy that cannot be made.
        Failure early = Failure::none;
        uint16_t earlyError = 0;
        if (!volume) {
            early = Failure::reading;
        } else if (volume->fileDataElsewhere) {
            // Windows keeps the data elsewhere; the zeros here are not the file.
            early = Failure::decompressing;
        } else if ((large && pathForm() == PathForm::shortNames) || size > largestStream) {
            // 4 GiB or more: no file of a DOS without long names can hold it.
            early = Failure::writing;
            earlyError = tooLargeForDos;
        } else if (!formTakesName(lastComponent(destination))) {
            early = Failure::writing;
            earlyError = 3;
        }
        // An existing file is replaced only by a whole copy: the copy is
        // written under a name of its own and takes the file's name at the
        // end.
        // Where one DOS call both looks and makes, a free name is taken at
        // once; a name that is there goes the long way, through Replace?.
        const uint16_t made = early == Failure::none ? createNewFile(destination, large) : 0;
        bool replacing = false;
        if (!made && early == Failure::none && fileExists(destination)) {
            if (copySession.overwritePolicy == policyKeep) return 1;
            if (copySession.overwritePolicy == policyAsk &&
                askYesNo(String("Warning"), String("File already exists. Replace?"), errorColour, 0) != 2) {
                return 1;
            }
            replacing = true;
        }

        Window window(12, 5, 56, 7, boxColour, 1, shownPath(destination, 50));
        String wait("Copying file.");
        wait.append(" Please wait ...");
        window.putText(wait, 2, 3, boxColour);
        window.putText(String("(Press [ESC] to stop process)"), 4, 24, boxColour);
        if (early != Failure::none) return reportFailure(early, earlyError, destination);

        String written = replacing ? unusedNameBeside(destination, ".TMP") : destination;
        if (written.length() == 0) return reportFailure(Failure::writing, 5, destination);
        uint16_t handle = made ? made : createFile(written, large);
        if (handle == 0) {
            const uint16_t error = lastFileError();
            if (!replacing && fallback.length() && !fallback.equals(destination) && refusesName(error)) {
                destination = fallback;
                fallback = String();
                continue;
            }
            return reportFailure(Failure::writing, error, destination);
        }
        CopyOutcome outcome = copyData(handle, size, window);
        // The entry's time, once nothing more is written; a DOS that cannot
        // set it leaves the time of the copy.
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
}

// While one lives, the file layer writes in the richest form the drive of
// the destination takes; `path` is the destination spelled in it.
struct DestinationForm {
    explicit DestinationForm(const String& destination) : path(enterDestinationForm(destination)) {}
    ~DestinationForm() { leaveDestinationForm(); }
    DestinationForm(const DestinationForm&) = delete;
    DestinationForm& operator=(const DestinationForm&) = delete;
    String path;
};

// The path a copy makes for an entry the dialog offered as `offered`:
// taken as offered, it gets the entry's own name in the form (its long
// one where the drive keeps it); `fallback` is then the path with its 8.3
// name. A name the user typed is taken as typed.
String entryPath(const String& formPath, const String& typed, const OfferedName* offered, String& fallback) {
    fallback = String();
    if (!offered) return formPath;
    const bool asOffered = typed.equals(offered->shown) ||
                           (offered->longShown.length() && typed.equals(offered->longShown));
    if (!asOffered) return formPath;
    String folder(formPath);
    dropLastComponent(folder);
    String path(folder);
    path.append("\\");
    path.append(entryComponent(offered->longName, offered->shortName));
    fallback = folder;
    fallback.append("\\");
    fallback.append(shortComponent(offered->shortName));
    return path;
}

}  // namespace

uint16_t copyFile(uint64_t size, const String& destination) { return copyFileAs(size, destination, String()); }

uint16_t copyOfferedFile(uint64_t size, const String& destination, const OfferedName& offered) {
    if (destination.length() == 0) return 1;
    DestinationForm form(destination);
    String fallback;
    String path = entryPath(form.path, lastComponent(destination), &offered, fallback);
    return copyFileAs(size, path, fallback);
}

namespace {

// Inside a folder copy, a file that cannot be given back: its box asks
// whether to go on. 1 for Yes.
uint16_t askAfterDamage(const String& path) {
    Window window(15, 7, 51, 7, errorColour, 1, shownPath(path, 45));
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

// Level k's component becomes `name`; the paths of the levels below it
// move with it.
void renameLevel(uint16_t k, const String& name) {
    String& path = copySession.destinationFolder;
    Level& level = levels[k];
    String rebuilt(path);
    rebuilt.resize(level.componentStart);
    rebuilt.append(name);
    String rest(path);
    rest.dropFirst(level.pathLength);
    rebuilt.append(rest);
    const uint16_t oldLength = uint16_t(level.pathLength - level.componentStart);
    path = rebuilt;
    level.pathLength = uint16_t(level.componentStart + name.length());
    for (uint16_t j = uint16_t(k + 1); j <= levelDepth; ++j) {
        if (!levels[j].pathLength) continue;
        levels[j].pathLength = uint16_t(levels[j].pathLength - oldLength + name.length());
        levels[j].componentStart = uint16_t(levels[j].componentStart - oldLength + name.length());
    }
}

// Makes the folder of level k, with the window that says so, under its 8.3
// name when the drive will not make its long one; false (and reported)
// when it cannot be made.
bool makeLevelFolder(uint16_t k) {
    String path = levelPath(k);
    Window window(12, 5, 56, 7, boxColour, 1, shownPath(path, 50));
    String text("Creating folder.");
    text.append(" Please wait ...");
    window.putText(text, 2, 3, boxColour);
    if (folderExists(path)) return true;
    bool made = formTakesName(lastComponent(path)) && makeFolder(path);
    if (!made && levels[k].shortName[0] && refusesName(lastFileError())) {
        String fallback = shortComponent(String(levels[k].shortName));
        if (!fallback.equals(lastComponent(path))) {
            renameLevel(k, fallback);
            path = levelPath(k);
            if (folderExists(path)) return true;
            made = makeFolder(path);
        }
    }
    if (!made) {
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
void startWalk(const String& destination, bool pending, uint8_t timed, uint16_t time, uint16_t date,
               const String& shortName = String()) {
    copySession.destinationFolder = destination;
    copySession.skipping = 0;
    levelDepth = 1;
    restoringDepth = 0;
    Level& top = levels[1];
    top.marks = pending ? pendingFolder : 0;
    top.pathLength = destination.length();
    top.componentStart = uint16_t(destination.length() - lastComponent(destination).length());
    top.time = time;
    top.date = date;
    keepShortName(top, shortName);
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
bool prepareTop(String& destination, const String& fallback, bool pending, bool& made) {
    made = false;
    for (;;) {
        if (folderExists(destination)) {
            uint8_t answer = askYesNo(String("Warning"), String("Folder already exists. Replace existing files?"),
                                      errorColour, 0);
            if (answer == 0) return false;
            copySession.overwritePolicy = answer == 2 ? policyReplace : policyKeep;
            return true;
        }
        if (formTakesName(lastComponent(destination))) {
            if (pending) return true;
            if (makeFolder(destination)) {
                made = true;
                return true;
            }
        }
        // The drive will not make the long name: its 8.3 name, once.
        if (fallback.length() == 0 || fallback.equals(destination) || !refusesName(lastFileError())) break;
        destination = fallback;
    }
    messageBox(String("Error"), String("Error creating folder."), errorColour, 0);
    return false;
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
              uint16_t date, const OfferedName* offered) {
    if (destination.length() == 0 || !currentVolume) return;
    DestinationForm form(destination);
    String fallback;
    String top = entryPath(form.path, lastComponent(destination), offered, fallback);
    // An unerase of deleted entries makes its folder once one comes back.
    const bool pending = scope == CopyScope::deletedOnly;
    bool made = false;
    if (!prepareTop(top, fallback, pending, made)) {
        copySession.overwritePolicy = policyAsk;
        return;
    }
    beginFolderCopy(scope);
    {
        WaitWindow wait;
        String shortName = fallback.length() ? lastComponent(fallback) : String();
        startWalk(top, pending && !made && !folderExists(top), timed, time, date, shortName);
        if (made) levels[1].marks |= madeFolder;
        walkInto(folder);
        endWalk();
    }
    endFolderCopy();
}

void copyFolder(uint16_t index, const String& destination, CopyScope scope, const OfferedName* offered) {
    if (!currentVolume) return;
    const DirItem& item = currentVolume->items[index];
    bool dotRow = item.shortName[0] == '.';
    copyTree(currentVolume->itemRecord(index), destination, scope, dotRow ? 0 : 1, item.dosTime, item.dosDate,
             offered);
}

void unereaseVolume(const String& dosDestination) {
    if (dosDestination.length() == 0 || !currentVolume) return;
    DestinationForm form(dosDestination);
    String destination = form.path;
    bool made = false;
    if (!prepareTop(destination, String(), true, made)) {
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
                levels[1].componentStart = uint16_t(destination.length() - lastComponent(destination).length());
                keepShortName(levels[1], String());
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
    // Its own name on the destination, its 8.3 name where the drive keeps
    // no long names (or will not make this one).
    LongName longName;
    currentVolume->walkLongName(longName);
    const String component = entryComponent(longName, name);
    if (folder) {
        Level level{0, 0, 0, entry.dosTime, entry.dosDate, {}};
        const CopyScope scope = scopeHere();
        if (session.skipping) {
            // Passed over with the folder it lies in.
        } else if (deleted && scope == CopyScope::live) {
            session.skipping = 1;
            level.marks = startedSkipping;
        } else if (!staysInItsFolder(component)) {
            String path(session.destinationFolder);
            path.append("\\");
            path.append(component);
            messageBox(String("Error"), String("Error creating folder."), errorColour, 0);
            noteNotCopied("Folder not made", path);
            session.skipping = 1;
            level.marks = startedSkipping;
        } else {
            session.destinationFolder.append("\\");
            level.componentStart = session.destinationFolder.length();
            session.destinationFolder.append(component);
            keepShortName(level, shortComponent(name));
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
    path.append(component);
    String fallback(session.destinationFolder);
    fallback.append("\\");
    fallback.append(shortComponent(name));
    if (!staysInItsFolder(component)) return reportFailure(Failure::writing, 3, path);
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
    uint16_t result = copyFileAs(size, path, staysInItsFolder(shortComponent(name)) ? fallback : String());
    session.timed = 0;
    currentVolume->closeFile();
    return result;
}
