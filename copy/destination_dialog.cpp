#include "copy/destination_dialog.h"

#include "base/dos_calls.h"
#include "base/memory.h"
#include "copy/dos_file_layer.h"
#include "disk/dos_drive_mask.h"
#include "ui/input_field.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/text_cursor.h"
#include "ui/window.h"

namespace {

constexpr uint8_t dialogColour = 0x3F;
constexpr uint8_t shadowColour = 0x37;
constexpr uint8_t fieldColour = 0x0F;
constexpr uint8_t buttonColour = 0x17;
constexpr uint8_t focusColour = 0x9F;
constexpr uint8_t cursorColour = 0xF0;
constexpr uint8_t errorColour = 0x4F;

// Tab walks the controls in this order; the file name only in file mode.
enum Focus : uint8_t {
    focusOk = 0,
    focusCancel = 1,
    focusDrives = 2,
    focusFolders = 3,
    focusNewFolder = 4,
    focusFileName = 5,
};

constexpr uint8_t driveRows = 10;
constexpr uint8_t folderRows = 8;
constexpr uint8_t firstListRow = 3;
constexpr uint8_t driveColumn = 46;
constexpr uint8_t driveCells = 8;
constexpr uint8_t folderColumn = 57;
constexpr uint8_t nameCells = 12;
constexpr uint8_t nameRow = 14;
constexpr uint8_t buttonRow = 16;
constexpr uint8_t newFolderRow = 12;
constexpr uint8_t okColumn = 51;
constexpr uint8_t cancelColumn = 61;
constexpr uint8_t buttonCells = 8;
constexpr uint8_t resultColumn = 11;
constexpr uint8_t resultCells = 38;
// A FAT folder holds at most 65,536 entries, "." and ".." among them.
constexpr uint16_t mostFolders = 0xFFFF;
constexpr uint8_t lastDriveBit = 25;  // Z:
const char noDriveMessage[] = "No drive to save to.";

// Window rows 2 to 17, from column 2. Code page 437: single-line box
// pieces around the notice, half blocks as the buttons' shadows.
const char* const fixedTexts[16] = {
    " \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF   Drives:    Folders:     ",
    " \xB3      Save  operation   is  performed \xB3                           ",
    " \xB3 using standard  DOS  functions,  and \xB3                           ",
    " \xB3 you can  save  data  onto  the  only \xB3                           ",
    " \xB3 logical drives having FAT  or to the \xB3                           ",
    " \xB3 network drives.  That's  why  number \xB3                           ",
    " \xB3 and names of drives in  the  listbox \xB3                           ",
    " \xB3 can differ from previous window.     \xB3                           ",
    " \xB3      Use  'Tab'  and 'Shift+Tab'  to \xB3                           ",
    " \xB3 move   between   controls,   arrows, \xB3                           ",
    " \xB3 'Home', 'End', 'Enter' and 'Esc' for \xB3               New folder \xDC",
    " \xB3 path selection.                      \xB3               \xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF",
    " \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9   File name:              ",
    "                                                                    ",
    " Result:                                            Ok   \xDC  Cancel \xDC",
    "                                                  \xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF  \xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF",
};
const char warningLine[] = "\xB5 PLEASE DO NOT RECOVER FILE TO THE SAME DRIVE WHERE IT'S LOCATED! \xC6";

struct Shadow {
    uint8_t row, column, count;
};
const Shadow shadows[] = {
    {12, 69, 1}, {13, 58, 12},  // New folder
    {16, 59, 1}, {17, 52, 8},   // Ok
    {16, 69, 1}, {17, 62, 8},   // Cancel
};

// The sub-folders of the path shown, as DOS lists them: every one of them,
// however many the folder holds.
class FolderList {
public:
    FolderList() = default;
    FolderList(const FolderList&) = delete;
    FolderList& operator=(const FolderList&) = delete;
    ~FolderList() { clear(); }

    uint16_t count() const { return count_; }
    const String& name(uint16_t index) const { return *names_[index]; }
    void clear() {
        for (uint16_t k = 0; k < count_; ++k) deleteObject(names_[k]);
        if (names_) deleteArray(names_);
        names_ = nullptr;
        count_ = capacity_ = 0;
    }
    void add(const String& name) {
        if (count_ == mostFolders) return;
        if (count_ == capacity_) {
            uint32_t larger = capacity_ ? uint32_t(capacity_) * 2 : 64;
            if (larger > mostFolders) larger = mostFolders;
            String** grown = newArray<String*>(larger);
            checkAlloc(grown);
            for (uint16_t k = 0; k < count_; ++k) grown[k] = names_[k];
            if (names_) deleteArray(names_);
            names_ = grown;
            capacity_ = uint16_t(larger);
        }
        names_[count_] = newObject<String>(name);
        checkAlloc(names_[count_]);
        ++count_;
    }

private:
    String** names_ = nullptr;
    uint16_t count_ = 0;
    uint16_t capacity_ = 0;
};

void drawFixedParts(Window& window, bool fileMode) {
    for (uint8_t i = 0; i < 16; ++i) window.putText(fixedTexts[i], uint8_t(2 + i), 2, dialogColour);
    for (const Shadow& s : shadows) window.paint(s.row, s.column, s.count, shadowColour);
    window.putText(warningLine, 18, 2, dialogColour);
    if (!fileMode) window.putText("          ", nameRow, 46, dialogColour);
}

uint8_t currentDosDrive() { return dos::currentDrive(); }  // 0 = A:

String joined(const String& path, const String& name) {
    String text(path);
    text.append("\\");
    text.append(name);
    return text;
}

// Every sub-folder of `path`, in the order DOS gives them.
void readFolders(FolderList& folders, const String& path) {
    folders.clear();
    if (!findFirst(path)) return;
    for (;;) {
        uint8_t attribute = 0;
        String name = findNext(attribute);
        if (name.length() == 0) break;
        if (attribute & 0x10) folders.add(name);
    }
}

// Keeps the cursor's row among the `rows` shown.
template <class Index>
void scroll(Index cursor, Index& top, uint8_t rows) {
    if (cursor < top) top = cursor;
    if (top + (rows - 1) < cursor) top = Index(cursor - (rows - 1));
}

}  // namespace

namespace {

// The most a long file name holds, as DOS 7 takes it.
constexpr uint16_t longNameCharacters = 255;

// Whether the drive of `path` ("G:...") keeps long names.
bool takesLongNames(const String& path) { return pathFormFor(path) != PathForm::shortNames; }

// A character a long name may hold: what DOS 7 refuses in one aside.
bool isLongNameCharacter(uint16_t key) {
    if (key < 0x20 || key > 0xFF) return false;
    for (const char* refused = "\\/:*?\"<>|"; *refused; ++refused)
        if (key == uint8_t(*refused)) return false;
    return true;
}

// A long name DOS 7 would make: not empty, not only points and blanks, no
// character it refuses.
bool isLongFileName(const String& name) {
    bool named = false;
    for (uint16_t k = 0; k < name.length(); ++k) {
        const uint8_t c = uint8_t(name.charAt(k));
        if (!isLongNameCharacter(c)) return false;
        if (c != '.' && c != ' ') named = true;
    }
    return named;
}

}  // namespace

String chooseDestination(const String& name, uint16_t mode, const String& longName) {
    const bool fileMode = mode == destinationFile;

    // With nothing to offer DOS is asked once more: a drive may have got
    // its media since start-up.
    if (dosDriveMask == 0) rebuildDosDriveMask();
    String drives;
    for (uint8_t bit = 0; bit <= lastDriveBit; ++bit) {
        if (!(dosDriveMask & (1u << bit))) continue;
        char letter[2] = {char('A' + bit), 0};
        drives.append(letter);
    }
    const uint8_t driveCount = uint8_t(drives.length());

    FolderList* folders = newObject<FolderList>();
    checkAlloc(folders);
    Window window(4, 2, 72, 19, dialogColour, 1, "SAVE IN DOS REAL MODE");
    SavedCursor savedCursor;
    drawFixedParts(window, fileMode);

    uint8_t driveCursor = 0;
    uint16_t current = uint16_t(drives.find(char('A' + currentDosDrive())));
    if (current > 0) driveCursor = uint8_t(current - 1);
    uint8_t driveTop = 0;
    uint16_t folderCursor = 0;
    uint16_t folderTop = 0;
    // On a drive that keeps long names the file is offered under its long
    // one, which the field scrolls through; else under its 8.3 name. An
    // offer the user has not touched follows the drive.
    bool longField = false;
    String fileName(name);
    bool offerTouched = false;
    uint8_t position = 0;
    uint8_t fieldStart = 0;
    uint8_t focus = focusDrives;
    bool driveChanged = true;
    bool rereadFolders = false;
    bool toldNoDrive = false;
    String path;
    String result;

    for (bool open = true; open;) {
        // With no drive offered there is no path: a bare "\" would name the
        // root of whatever drive DOS has current.
        if (driveChanged && driveCount > 0) {
            char letter = drives.charAt(driveCursor);
            char prefix[3] = {letter, ':', 0};
            path = prefix;
            path.append(currentFolder(uint8_t(letter - 0x40)));
            rereadFolders = true;
            longField = fileMode && takesLongNames(path);
            if (!offerTouched) {
                fileName = longField && longName.length() ? longName : name;
                position = 0;
                fieldStart = 0;
            }
            // The 12 cells of an 8.3 field: a longer proposal would be
            // confirmed with characters the user never saw.
            if (!longField && fileName.length() > nameCells) {
                fileName.resize(nameCells);
                if (position > nameCells) position = nameCells;
            }
        }
        driveChanged = false;
        if (rereadFolders) {
            readFolders(*folders, path);
            folderCursor = 0;
            rereadFolders = false;
        }

        scroll(driveCursor, driveTop, driveRows);
        for (uint8_t row = 0; row < driveRows; ++row) {
            uint8_t index = uint8_t(driveTop + row);
            String text("        ");
            if (index < driveCount) {
                char shown[9] = {'D', 'r', 'i', 'v', 'e', ' ', drives.charAt(index), ':', 0};
                text = shown;
            }
            window.putText(text, uint8_t(firstListRow + row), driveColumn, fieldColour);
        }
        scroll(folderCursor, folderTop, folderRows);
        for (uint8_t row = 0; row < folderRows; ++row) {
            uint16_t index = uint16_t(folderTop + row);
            String text;
            if (index < folders->count()) text = folders->name(index);
            text.resize(nameCells);
            window.putText(text, uint8_t(firstListRow + row), folderColumn, fieldColour);
        }

        const uint16_t fieldLength = longField ? longNameCharacters : nameCells;
        if (position > fieldLength - 1) position = uint8_t(fieldLength - 1);
        // The cells show the part of the name around the typing position.
        if (position < fieldStart) fieldStart = position;
        if (position >= fieldStart + nameCells) fieldStart = uint8_t(position - nameCells + 1);
        if (fileMode) {
            String shown(fileName);
            shown.dropFirst(fieldStart);
            shown.resize(nameCells);
            window.putText(shown, nameRow, folderColumn, fieldColour);
        }

        window.paint(newFolderRow, folderColumn, nameCells, buttonColour);
        window.paint(buttonRow, okColumn, buttonCells, buttonColour);
        window.paint(buttonRow, cancelColumn, buttonCells, buttonColour);
        switch (focus) {
        case focusOk:
            window.paint(buttonRow, okColumn, buttonCells, focusColour);
            break;
        case focusCancel:
            window.paint(buttonRow, cancelColumn, buttonCells, focusColour);
            break;
        case focusDrives:
            if (driveCount > 0) {
                window.paint(uint8_t(firstListRow + driveCursor - driveTop), driveColumn, driveCells,
                             cursorColour);
            }
            window.paint(buttonRow, okColumn, buttonCells, focusColour);
            break;
        case focusFolders:
            if (folders->count() > 0) {
                window.paint(uint8_t(firstListRow + folderCursor - folderTop), folderColumn, nameCells,
                             cursorColour);
            }
            break;
        case focusNewFolder:
            window.paint(newFolderRow, folderColumn, nameCells, focusColour);
            break;
        case focusFileName:
            window.paint(nameRow, uint8_t(folderColumn + position - fieldStart), 1, cursorColour);
            window.paint(buttonRow, okColumn, buttonCells, focusColour);
            break;
        }
        // Only the file name takes typing: the cursor shows there alone.
        if (focus == focusFileName) {
            showCursorAt(uint8_t(window.y() + nameRow), uint8_t(window.x() + folderColumn + position - fieldStart));
        } else {
            hideCursor();
        }
        String shownResult = shortenPath(joined(path, fileName), resultCells);
        shownResult.resize(resultCells);
        window.putText(shownResult, buttonRow, resultColumn, fieldColour);

        // Empty lists alone would not say why nothing can be chosen.
        if (driveCount == 0 && !toldNoDrive) {
            messageBox("Warning", noDriveMessage, errorColour, 0);
            toldNoDrive = true;
        }
        uint16_t key = readKey(0);
        switch (key) {
        case keyTab:
            if (focus == focusNewFolder) {
                focus = fileMode ? focusFileName : focusOk;
            } else {
                focus = focus == focusFileName ? uint8_t(focusOk) : uint8_t(focus + 1);
            }
            break;
        case keyShiftTab:
            if (focus == focusOk) {
                focus = fileMode ? focusFileName : focusNewFolder;
            } else {
                --focus;
            }
            break;
        case keyUp:
            if (focus == focusDrives && driveCursor > 0) {
                --driveCursor;
                driveChanged = true;
            } else if (focus == focusFolders && folderCursor > 0) {
                --folderCursor;
            }
            break;
        case keyDown:
            if (focus == focusDrives && driveCursor + 1 < driveCount) {
                ++driveCursor;
                driveChanged = true;
            } else if (focus == focusFolders && folderCursor + 1 < folders->count()) {
                ++folderCursor;
            }
            break;
        case keyHome:
            if (focus == focusDrives && driveCursor != 0) {
                driveCursor = 0;
                driveChanged = true;
            } else if (focus == focusFolders) {
                folderCursor = 0;
            } else if (focus == focusFileName) {
                position = 0;
            }
            break;
        case keyEnd:
            if (focus == focusDrives && driveCount > 0 && driveCursor != driveCount - 1) {
                driveCursor = uint8_t(driveCount - 1);
                driveChanged = true;
            } else if (focus == focusFolders && folders->count() > 0) {
                folderCursor = uint16_t(folders->count() - 1);
            } else if (focus == focusFileName) {
                position = uint8_t(fileName.length());
            }
            break;
        case keyLeft:
            if (focus == focusFileName && position > 0) --position;
            break;
        case keyRight:
            if (focus == focusFileName && position < fileName.length()) ++position;
            break;
        case keyDelete:
            if (focus == focusFileName && position < fileName.length()) {
                fileName = spliced(fileName, position, 1, "");
                offerTouched = true;
            }
            break;
        case keyBackspace:
            if (focus == focusFileName && position > 0) {
                --position;
                fileName = spliced(fileName, position, 1, "");
                offerTouched = true;
            }
            break;
        case keyEsc:
            open = false;
            break;
        case keyEnter:
            if (focus == focusCancel) {
                open = false;
            } else if (focus == focusFolders) {
                if (folders->count() == 0) break;
                const String& chosen = folders->name(folderCursor);
                String before(path);
                if (chosen.equals(".")) {
                    if (path.length() > 2) path.resize(2);
                } else if (chosen.equals("..")) {
                    dropLastComponent(path);
                } else if (isPlainAscii(chosen)) {
                    path = joined(path, chosen);
                }
                if (!path.equals(before)) rereadFolders = true;
            } else if (driveCount == 0) {
                messageBox("Warning", noDriveMessage, errorColour, 0);
            } else if (focus == focusNewFolder) {
                String folder = inputFileName(" Enter ", "Enter new folder name:", 0x7F, 0x0F, 0xF0,
                                              String(), 0);
                if (folder.length() == 0) break;
                if (makeFolder(joined(path, folder))) {
                    rereadFolders = true;
                } else {
                    messageBox("Error", "Error creating folder.", errorColour, 0);
                }
            } else if (!fileMode || (longField ? isLongFileName(fileName) : isDosFileName(fileName))) {
                result = joined(path, fileName);
                open = false;
            }
            break;
        default:
            const bool typable = longField ? isLongNameCharacter(key) && fileName.length() < longNameCharacters
                                           : isFileNameCharacter(key);
            if (focus == focusFileName && typable) {
                char typed[2] = {char(key), 0};
                fileName = spliced(fileName, position, 0, typed);
                // A full 8.3 field keeps its 12 cells: the last character
                // goes.
                if (!longField) fileName.mid(0, nameCells);
                ++position;
                offerTouched = true;
            }
            break;
        }
    }
    deleteObject(folders);
    return result;
}
