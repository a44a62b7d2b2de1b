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

namespace {

// The drives DOS can write, as letters; with nothing to offer DOS is asked
// once more: a drive may have got its media since start-up.
String offeredDrives() {
    if (dosDriveMask == 0) rebuildDosDriveMask();
    String drives;
    for (uint8_t bit = 0; bit <= lastDriveBit; ++bit) {
        if (!(dosDriveMask & (1u << bit))) continue;
        char letter[2] = {char('A' + bit), 0};
        drives.append(letter);
    }
    return drives;
}

// The dialog as the browser is shaped: its state, what draws it from that
// state, and what a key does to it.
class DestinationDialog {
public:
    DestinationDialog(const String& name, bool fileMode, const String& longName);
    ~DestinationDialog() { deleteObject(folders_); }
    DestinationDialog(const DestinationDialog&) = delete;
    DestinationDialog& operator=(const DestinationDialog&) = delete;

    // The chosen path, or the empty String when the user cancels.
    String run();

private:
    void takeDrive();
    void draw();
    void drawLists();
    void drawFileName();
    void drawFocus();
    void act(uint16_t key);
    void moveFocus(bool forward);
    void moveUp();
    void moveDown();
    void moveHome();
    void moveEnd();
    void enter();
    void enterFolder();
    void makeNewFolder();
    void type(uint16_t key);

    const bool fileMode_;
    const String name_;      // the 8.3 name offered
    const String longName_;  // the long one, offered where the drive keeps it
    const String drives_;
    const uint8_t driveCount_;
    FolderList* folders_;
    Window window_;
    SavedCursor savedCursor_;

    uint8_t driveCursor_ = 0;
    uint8_t driveTop_ = 0;
    uint16_t folderCursor_ = 0;
    uint16_t folderTop_ = 0;
    // On a drive that keeps long names the file is offered under its long
    // one, which the field scrolls through; else under its 8.3 name. An
    // offer the user has not touched follows the drive.
    bool longField_ = false;
    String fileName_;
    bool offerTouched_ = false;
    uint8_t position_ = 0;
    uint8_t fieldStart_ = 0;
    uint8_t focus_ = focusDrives;
    bool driveChanged_ = true;
    bool rereadFolders_ = false;
    bool toldNoDrive_ = false;
    bool open_ = true;
    String path_;
    String result_;
};

DestinationDialog::DestinationDialog(const String& name, bool fileMode, const String& longName)
    : fileMode_(fileMode),
      name_(name),
      longName_(longName),
      drives_(offeredDrives()),
      driveCount_(uint8_t(drives_.length())),
      folders_(newObject<FolderList>()),
      window_(4, 2, 72, 19, dialogColour, 1, "SAVE IN DOS REAL MODE"),
      fileName_(name) {
    checkAlloc(folders_);
    drawFixedParts(window_, fileMode_);
    uint16_t current = uint16_t(drives_.find(char('A' + currentDosDrive())));
    if (current > 0) driveCursor_ = uint8_t(current - 1);
}

String DestinationDialog::run() {
    while (open_) {
        // With no drive offered there is no path: a bare "\" would name the
        // root of whatever drive DOS has current.
        if (driveChanged_ && driveCount_ > 0) takeDrive();
        driveChanged_ = false;
        if (rereadFolders_) {
            readFolders(*folders_, path_);
            folderCursor_ = 0;
            rereadFolders_ = false;
        }
        draw();
        // Empty lists alone would not say why nothing can be chosen.
        if (driveCount_ == 0 && !toldNoDrive_) {
            messageBox("Warning", noDriveMessage, errorColour, 0);
            toldNoDrive_ = true;
        }
        act(readKey(0));
    }
    return result_;
}

// The drive under the cursor becomes the path's, at DOS's current folder
// there; the offered name follows it until the user types in it.
void DestinationDialog::takeDrive() {
    char letter = drives_.charAt(driveCursor_);
    char prefix[3] = {letter, ':', 0};
    path_ = prefix;
    path_.append(currentFolder(uint8_t(letter - 0x40)));
    rereadFolders_ = true;
    longField_ = fileMode_ && takesLongNames(path_);
    if (!offerTouched_) {
        fileName_ = longField_ && longName_.length() ? longName_ : name_;
        position_ = 0;
        fieldStart_ = 0;
    }
    // The 12 cells of an 8.3 field: a longer proposal would be confirmed
    // with characters the user never saw.
    if (!longField_ && fileName_.length() > nameCells) {
        fileName_.resize(nameCells);
        if (position_ > nameCells) position_ = nameCells;
    }
}

void DestinationDialog::draw() {
    drawLists();
    drawFileName();
    drawFocus();
    String shownResult = shortenPath(joined(path_, fileName_), resultCells);
    shownResult.resize(resultCells);
    window_.putText(shownResult, buttonRow, resultColumn, fieldColour);
}

void DestinationDialog::drawLists() {
    scroll(driveCursor_, driveTop_, driveRows);
    for (uint8_t row = 0; row < driveRows; ++row) {
        uint8_t index = uint8_t(driveTop_ + row);
        String text("        ");
        if (index < driveCount_) {
            char shown[9] = {'D', 'r', 'i', 'v', 'e', ' ', drives_.charAt(index), ':', 0};
            text = shown;
        }
        window_.putText(text, uint8_t(firstListRow + row), driveColumn, fieldColour);
    }
    scroll(folderCursor_, folderTop_, folderRows);
    for (uint8_t row = 0; row < folderRows; ++row) {
        uint16_t index = uint16_t(folderTop_ + row);
        String text;
        if (index < folders_->count()) text = folders_->name(index);
        text.resize(nameCells);
        window_.putText(text, uint8_t(firstListRow + row), folderColumn, fieldColour);
    }
}

void DestinationDialog::drawFileName() {
    const uint16_t fieldLength = longField_ ? longNameCharacters : nameCells;
    if (position_ > fieldLength - 1) position_ = uint8_t(fieldLength - 1);
    // The cells show the part of the name around the typing position.
    if (position_ < fieldStart_) fieldStart_ = position_;
    if (position_ >= fieldStart_ + nameCells) fieldStart_ = uint8_t(position_ - nameCells + 1);
    if (!fileMode_) return;
    String shown(fileName_);
    shown.dropFirst(fieldStart_);
    shown.resize(nameCells);
    window_.putText(shown, nameRow, folderColumn, fieldColour);
}

void DestinationDialog::drawFocus() {
    window_.paint(newFolderRow, folderColumn, nameCells, buttonColour);
    window_.paint(buttonRow, okColumn, buttonCells, buttonColour);
    window_.paint(buttonRow, cancelColumn, buttonCells, buttonColour);
    switch (focus_) {
    case focusOk:
        window_.paint(buttonRow, okColumn, buttonCells, focusColour);
        break;
    case focusCancel:
        window_.paint(buttonRow, cancelColumn, buttonCells, focusColour);
        break;
    case focusDrives:
        if (driveCount_ > 0) {
            window_.paint(uint8_t(firstListRow + driveCursor_ - driveTop_), driveColumn, driveCells, cursorColour);
        }
        window_.paint(buttonRow, okColumn, buttonCells, focusColour);
        break;
    case focusFolders:
        if (folders_->count() > 0) {
            window_.paint(uint8_t(firstListRow + folderCursor_ - folderTop_), folderColumn, nameCells,
                          cursorColour);
        }
        break;
    case focusNewFolder:
        window_.paint(newFolderRow, folderColumn, nameCells, focusColour);
        break;
    case focusFileName:
        window_.paint(nameRow, uint8_t(folderColumn + position_ - fieldStart_), 1, cursorColour);
        window_.paint(buttonRow, okColumn, buttonCells, focusColour);
        break;
    }
    // Only the file name takes typing: the cursor shows there alone.
    if (focus_ == focusFileName) {
        showCursorAt(uint8_t(window_.y() + nameRow), uint8_t(window_.x() + folderColumn + position_ - fieldStart_));
    } else {
        hideCursor();
    }
}

void DestinationDialog::act(uint16_t key) {
    switch (key) {
    case keyTab:
        moveFocus(true);
        break;
    case keyShiftTab:
        moveFocus(false);
        break;
    case keyUp:
        moveUp();
        break;
    case keyDown:
        moveDown();
        break;
    case keyHome:
        moveHome();
        break;
    case keyEnd:
        moveEnd();
        break;
    case keyLeft:
        if (focus_ == focusFileName && position_ > 0) --position_;
        break;
    case keyRight:
        if (focus_ == focusFileName && position_ < fileName_.length()) ++position_;
        break;
    case keyDelete:
        if (focus_ == focusFileName && position_ < fileName_.length()) {
            fileName_ = spliced(fileName_, position_, 1, "");
            offerTouched_ = true;
        }
        break;
    case keyBackspace:
        if (focus_ == focusFileName && position_ > 0) {
            --position_;
            fileName_ = spliced(fileName_, position_, 1, "");
            offerTouched_ = true;
        }
        break;
    case keyEsc:
        open_ = false;
        break;
    case keyEnter:
        enter();
        break;
    default:
        type(key);
        break;
    }
}

// Tab walks the controls in their order, the file name only in file mode.
void DestinationDialog::moveFocus(bool forward) {
    if (forward) {
        if (focus_ == focusNewFolder) {
            focus_ = fileMode_ ? focusFileName : focusOk;
        } else {
            focus_ = focus_ == focusFileName ? uint8_t(focusOk) : uint8_t(focus_ + 1);
        }
    } else if (focus_ == focusOk) {
        focus_ = fileMode_ ? focusFileName : focusNewFolder;
    } else {
        --focus_;
    }
}

void DestinationDialog::moveUp() {
    if (focus_ == focusDrives && driveCursor_ > 0) {
        --driveCursor_;
        driveChanged_ = true;
    } else if (focus_ == focusFolders && folderCursor_ > 0) {
        --folderCursor_;
    }
}

void DestinationDialog::moveDown() {
    if (focus_ == focusDrives && driveCursor_ + 1 < driveCount_) {
        ++driveCursor_;
        driveChanged_ = true;
    } else if (focus_ == focusFolders && folderCursor_ + 1 < folders_->count()) {
        ++folderCursor_;
    }
}

void DestinationDialog::moveHome() {
    if (focus_ == focusDrives && driveCursor_ != 0) {
        driveCursor_ = 0;
        driveChanged_ = true;
    } else if (focus_ == focusFolders) {
        folderCursor_ = 0;
    } else if (focus_ == focusFileName) {
        position_ = 0;
    }
}

void DestinationDialog::moveEnd() {
    if (focus_ == focusDrives && driveCount_ > 0 && driveCursor_ != driveCount_ - 1) {
        driveCursor_ = uint8_t(driveCount_ - 1);
        driveChanged_ = true;
    } else if (focus_ == focusFolders && folders_->count() > 0) {
        folderCursor_ = uint16_t(folders_->count() - 1);
    } else if (focus_ == focusFileName) {
        position_ = uint8_t(fileName_.length());
    }
}

void DestinationDialog::enter() {
    if (focus_ == focusCancel) {
        open_ = false;
    } else if (focus_ == focusFolders) {
        enterFolder();
    } else if (driveCount_ == 0) {
        messageBox("Warning", noDriveMessage, errorColour, 0);
    } else if (focus_ == focusNewFolder) {
        makeNewFolder();
    } else if (!fileMode_ || (longField_ ? isLongFileName(fileName_) : isDosFileName(fileName_))) {
        result_ = joined(path_, fileName_);
        open_ = false;
    }
}

// Enter on a folder of the list: into it, up to the root, or up one.
void DestinationDialog::enterFolder() {
    if (folders_->count() == 0) return;
    const String& chosen = folders_->name(folderCursor_);
    String before(path_);
    if (chosen.equals(".")) {
        if (path_.length() > 2) path_.resize(2);
    } else if (chosen.equals("..")) {
        dropLastComponent(path_);
    } else if (isPlainAscii(chosen)) {
        path_ = joined(path_, chosen);
    }
    if (!path_.equals(before)) rereadFolders_ = true;
}

void DestinationDialog::makeNewFolder() {
    String folder = inputFileName(" Enter ", "Enter new folder name:", 0x7F, 0x0F, 0xF0, String(), 0);
    if (folder.length() == 0) return;
    if (makeFolder(joined(path_, folder))) {
        rereadFolders_ = true;
    } else {
        messageBox("Error", "Error creating folder.", errorColour, 0);
    }
}

void DestinationDialog::type(uint16_t key) {
    const bool typable = longField_ ? isLongNameCharacter(key) && fileName_.length() < longNameCharacters
                                    : isFileNameCharacter(key);
    if (focus_ != focusFileName || !typable) return;
    char typed[2] = {char(key), 0};
    fileName_ = spliced(fileName_, position_, 0, typed);
    // A full 8.3 field keeps its 12 cells: the last character goes.
    if (!longField_) fileName_.mid(0, nameCells);
    ++position_;
    offerTouched_ = true;
}

}  // namespace

String chooseDestination(const String& name, uint16_t mode, const String& longName) {
    DestinationDialog dialog(name, mode == destinationFile, longName);
    return dialog.run();
}
