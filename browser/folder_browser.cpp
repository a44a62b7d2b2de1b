#include "browser/folder_browser.h"

#include "base/memory.h"
#include "browser/disk_viewer.h"
#include "copy/browser_notices.h"
#include "copy/copy_engine.h"
#include "copy/destination_dialog.h"
#include "copy/destination_names.h"
#include "copy/dos_file_layer.h"
#include "fs/current_volume.h"
#include "fs/dir_item.h"
#include "fs/ntfs_volume.h"
#include "ui/help_topics.h"
#include "ui/key_help.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"

Window* waitWindow = nullptr;

namespace {

constexpr uint8_t frameColour = 0x1F;
constexpr uint8_t titleColour = 0x1E;
constexpr uint8_t barColour = 0xF1;
constexpr uint8_t waitColour = 0x3F;
constexpr uint8_t waitBarColour = 0x3E;
constexpr uint8_t errorColour = 0x4F;
constexpr uint16_t keyCtrlC = 3;
constexpr uint16_t keyCtrlU = 0x15;
constexpr uint16_t noPage = 0xFFFF;
constexpr uint16_t noFigure = 0xFFFF;
constexpr uint8_t listRows = 18;
constexpr uint8_t firstListRow = 3;
// The 50 visible cells plus the six tildes around the three key names.
constexpr uint16_t keyHelpLength = 56;

// The percentage the bar of the open "Wait" window shows; -1 before the
// first report of a listing.
int16_t drawnPercent = -1;


// One line of the browser's frame: its two edges, the fill between them
// and the crossing at each column separator of the view.
String frameRow(uint8_t dosView, char left, char fill, char cross, char right) {
    static const uint8_t dosSeparators[] = {15, 26, 33, 44};
    static const uint8_t longSeparators[] = {39};
    String row = String::repeated(fill, 52);
    char* text = row.text();
    text[0] = left;
    text[51] = right;
    const uint8_t* separators = dosView ? dosSeparators : longSeparators;
    uint8_t count = dosView ? 4 : 1;
    for (uint8_t i = 0; i < count; ++i) text[separators[i]] = cross;
    return row;
}

String emptyListRow(uint8_t dosView) { return frameRow(dosView, '\xBA', ' ', '\xB3', '\xBA'); }

class FolderBrowser {
public:
    FolderBrowser(char letter, uint32_t folder, const String& startPath);
    ~FolderBrowser();
    FolderBrowser(const FolderBrowser&) = delete;
    FolderBrowser& operator=(const FolderBrowser&) = delete;

    void run();
    // Puts the cursor on the entry of `record` named `shortName`, paging on
    // until its page is listed; stays on the first row when it is not there.
    void selectEntry(uint32_t record, const uint8_t* shortName);

private:
    void list();
    void drawPath();
    void drawFrame();
    void drawKeyHelpLine();
    void drawPageIndicator();
    void drawRows();
    // 0 when the key ends the browser.
    uint16_t act(uint16_t key);
    void openFolder();
    void previewFile();
    // Ctrl+C (unerase 0) and Ctrl+U (1).
    void copyItem(bool unerase);
    void copyOffered(bool unerase, const OfferedName& offered);
    void changePage(uint16_t newPage);
    // How much of the deleted file under the cursor is still on the disk,
    // as the top line shows it; empty for other rows.
    String recoveryFigure();

    Volume* volume_;
    Window* window_;
    String path_;
    uint32_t folder_;
    // Non-zero while the folder on show was opened from a deleted row: its
    // pages come from listDeletedFolder.
    uint8_t deletedListing_;
    uint16_t page_;
    uint8_t lastPage_;
    uint8_t result_;
    uint8_t view_;
    uint16_t top_;
    uint16_t cursor_;
    uint8_t drawnView_;
    uint16_t drawnTop_;
    uint16_t drawnCursor_;
    // The figure of the row at figureCursor_ (noFigure: none made for this
    // listing yet): one look at the bitmap for each row the cursor stops at.
    String figure_;
    uint16_t figureCursor_;
    // Entries of the folder just listed that its index names but no record
    // tells of; told of once its rows are drawn.
    uint32_t lostEntries_;
    void tellLostEntries();
};

FolderBrowser::FolderBrowser(char letter, uint32_t folder, const String& startPath)
    : volume_(currentVolume), window_(nullptr), folder_(folder), deletedListing_(0), page_(noPage),
      lastPage_(0), result_(listingDone), view_(1), top_(0), cursor_(0), drawnView_(0), drawnTop_(1),
      drawnCursor_(1), figureCursor_(noFigure), lostEntries_(0) {
    window_ = newObject<Window>(27, 1, 52, 22, frameColour, uint8_t(0), String());
    checkAlloc(window_);
    String edge("\xBA");
    edge.append(String::repeated(' ', 50));
    edge.append("\xBA");
    window_->putText(edge, 0, 0, frameColour);
    window_->paint(0, 2, 48, titleColour);
    char drive[] = "?:\\";
    drive[0] = letter;
    path_ = drive;
    path_.append(startPath);
    list();
}

FolderBrowser::~FolderBrowser() { deleteObject(window_); }

void FolderBrowser::list() {
    waitWindow = newObject<Window>(20, 8, 40, 5, waitColour, uint8_t(1), String("Wait"));
    checkAlloc(waitWindow);
    waitWindow->putText(String("Scanning folder. Please wait ..."), 2, 4, waitColour);
    drawnPercent = -1;
    result_ = deletedListing_ ? volume_->listDeletedFolder(folder_, page_ == noPage ? 0 : page_)
                              : volume_->listFolder(folder_, page_ == noPage ? 0 : page_);
    volume_->sortItems();
    deleteObject(waitWindow);
    waitWindow = nullptr;
    figureCursor_ = noFigure;
    // Entries whose records cannot be read are in no listing; the folder's
    // own index still names them, and the user is told how many once the
    // rows are on the screen.
    if (page_ == noPage || page_ == 0) lostEntries_ = volume_->unreadableEntryCount(folder_);
}

void FolderBrowser::tellLostEntries() {
    if (!lostEntries_) return;
    String text = String::decimal(lostEntries_, 0);
    text.append(lostEntries_ == 1 ? " entry of this folder could not be read."
                                  : " entries of this folder could not be read.");
    lostEntries_ = 0;
    messageBox(String("Warning"), text, errorColour, helpNone);
}

void FolderBrowser::selectEntry(uint32_t record, const uint8_t* shortName) {
    for (;;) {
        uint16_t count = volume_->itemCountValue();
        for (uint16_t i = 0; i < count; ++i) {
            const DirItem& item = volume_->items[i];
            if (item.record == record && compareBytes(item.shortName, shortName, 11) == 0) {
                cursor_ = i;
                return;
            }
        }
        if (result_ != listingMore) break;
        // The paging warning would have come before page 1 was asked for.
        if (page_ == noPage) {
            showPagingWarning();
            page_ = 0;
        }
        changePage(uint16_t(page_ + 1));
    }
    // Not found: the folder's first page, as it was.
    if (page_ != noPage && page_ != 0) {
        page_ = noPage;
        lastPage_ = 0;
        list();
    }
    cursor_ = 0;
}

void FolderBrowser::drawPath() {
    if (figureCursor_ != cursor_) {
        figure_ = recoveryFigure();
        figureCursor_ = cursor_;
    }
    // The figure ends where the page indicator begins, or at the frame; the
    // path gives up the room it takes.
    uint16_t pathRoom = 36;
    window_->putChars(String::repeated(' ', 48), 0, 2);
    if (figure_.length()) {
        uint16_t end = result_ == listingMore ? 39 : 49;
        uint16_t start = uint16_t(end + 1 - figure_.length());
        window_->putChars(figure_, 0, uint8_t(start));
        pathRoom = uint16_t(start - 3);
    }
    window_->putChars(shortenPath(path_, pathRoom), 0, 2);
}

String FolderBrowser::recoveryFigure() {
    uint16_t count = volume_->itemCountValue();
    if (cursor_ >= count || volume_->itemIsFolder(cursor_) || !volume_->itemIsDeleted(cursor_)) return String();
    if (!volume_->openFile(volume_->itemRecord(cursor_))) return String();
    DataLeft left = volume_->dataLeft();
    volume_->closeFile();
    String figure("Recoverable: ");
    if (left.state == DataLeft::damaged) {
        figure.append("damaged");
    } else if (left.state == DataLeft::resident && volume_->itemSize(cursor_) > 0) {
        figure.append("resident");
    } else if (left.unknown()) {
        figure.append("unknown");
    } else {
        figure.append(String::decimal(left.percent(), 0));
        figure.append("%");
    }
    return figure;
}

void FolderBrowser::drawFrame() {
    window_->putText(frameRow(view_, '\xC7', '\xC4', '\xC2', '\xB6'), 1, 0, frameColour);
    // Blanks row 2 for the headings and rows 3 to 20 for the list, so drawRows has to come after
    // this.
    for (uint8_t row = 2; row <= 20; ++row) window_->putText(emptyListRow(view_), row, 0, frameColour);
    window_->putText(frameRow(view_, '\xC8', '\xCD', '\xCF', '\xBC'), 21, 0, frameColour);
    if (view_) {
        window_->putText(String("Name"), 2, 6, titleColour);
        window_->putText(String("Size"), 2, 19, titleColour);
        window_->putText(String("Attrib"), 2, 27, titleColour);
        window_->putText(String("Date"), 2, 37, titleColour);
        window_->putText(String("Time"), 2, 46, titleColour);
    } else {
        window_->putText(String("Long file name"), 2, 13, titleColour);
        window_->putText(String("Size"), 2, 44, titleColour);
    }
}

void FolderBrowser::drawKeyHelpLine() {
    String text("\xB5 ");
    text.append(view_ ? "~Tab~-Long names  " : "~Tab~-DOS names  ");
    uint16_t count = volume_->itemCountValue();
    bool folder = cursor_ < count && volume_->itemIsFolder(cursor_);
    bool deleted = cursor_ < count && volume_->itemIsDeleted(cursor_);
    text.append(folder ? "~ENTER~-Scan  " : "~ENTER~-Preview  ");
    // A deleted row is given back; Ctrl+C does the same there.
    text.append(deleted ? "~Ctrl+U~-Unerase" : "~Ctrl+C~-Copy");
    text.append(" \xC6");
    // Rules on both sides, one at a time from the end, centre the text.
    bool atEnd = true;
    while (text.length() < keyHelpLength) {
        if (atEnd) {
            text.append("\xCD");
        } else {
            String longer("\xCD");
            longer.append(text);
            text = longer;
        }
        atEnd = !atEnd;
    }
    text.resize(keyHelpLength);
    drawKeyHelp(text, '~', 22, 28, 50, frameColour, titleColour);
}

void FolderBrowser::drawPageIndicator() {
    if (result_ == listingMore) {
        if (page_ == noPage) {
            showPagingWarning();
            page_ = 0;
        }
        String indicator(" Page: ");
        indicator.append(String::decimal(page_, 3));
        indicator.append(" ");
        window_->putText(indicator, 0, 40, titleColour);
    } else if (!figure_.length()) {
        window_->putText(String::repeated(' ', 11), 0, 40, titleColour);
    }
}

void FolderBrowser::drawRows() {
    uint16_t count = volume_->itemCountValue();
    for (uint8_t i = 0; i < listRows; ++i) {
        uint16_t item = uint16_t(top_ + i);
        String row = item < count ? volume_->formatRow(item, view_) : emptyListRow(view_);
        window_->putText(row, uint8_t(firstListRow + i), 0, frameColour);
    }
    // Needs cursor_ within the 18 rows from top_, which run sees to first. With top_ 5 and cursor_
    // 10 the bar is on row 8.
    window_->paint(uint8_t(firstListRow + cursor_ - top_), 1, 50, barColour);
    drawnView_ = view_;
    drawnTop_ = top_;
    drawnCursor_ = cursor_;
}

void FolderBrowser::run() {
    for (;;) {
        drawPath();
        if (view_ != drawnView_) drawFrame();
        drawKeyHelpLine();
        drawPageIndicator();
        uint16_t count = volume_->itemCountValue();
        if (count == 0) {
            tellLostEntries();
            while (readKey(helpNone) != keyEsc) {
            }
            return;
        }
        if (cursor_ < top_) top_ = cursor_;
        if (top_ + listRows - 1 < cursor_) top_ = uint16_t(cursor_ - (listRows - 1));
        if (view_ != drawnView_ || top_ != drawnTop_ || cursor_ != drawnCursor_) drawRows();
        tellLostEntries();
        if (!act(readKey(helpFolderBrowser))) return;
    }
}

uint16_t FolderBrowser::act(uint16_t key) {
    uint16_t count = volume_->itemCountValue();
    uint16_t last = uint16_t(count - 1);
    switch (key) {
    case keyUp:
        if (cursor_ > 0) --cursor_;
        break;
    case keyDown:
        if (cursor_ < last) ++cursor_;
        break;
    case keyHome:
        cursor_ = 0;
        break;
    case keyEnd:
        cursor_ = last;
        break;
    case keyPgUp:
        cursor_ = cursor_ >= 17 ? uint16_t(cursor_ - 17) : uint16_t(0);
        break;
    case keyPgDn:
        if (count < listRows) cursor_ = last;
        else cursor_ = cursor_ <= count - listRows ? uint16_t(cursor_ + 17) : last;
        break;
    case keyTab:
        view_ = !view_;
        break;
    case keyEnter:
        if (volume_->itemIsFolder(cursor_)) openFolder();
        else previewFile();
        break;
    case keyCtrlC:
        copyItem(false);
        break;
    case keyCtrlU:
        copyItem(true);
        break;
    case keyCtrlPgDn:
        if (page_ != noPage && !lastPage_) changePage(uint16_t(page_ + 1));
        break;
    case keyCtrlPgUp:
        if (page_ != noPage && page_ > 0) changePage(uint16_t(page_ - 1));
        break;
    case keyEsc:
        return 0;
    default:
        break;
    }
    return 1;
}

void FolderBrowser::openFolder() {
    String name = volume_->itemDosName(cursor_);
    if (name.equals(String("."))) {
        // "." leads to the root here, so the path is cut back to the drive, as in "C:\".
        path_.resize(3);
    } else if (name.equals(String(".."))) {
        // Drop the last folder; the drive's own backslash stays.
        uint16_t length = path_.length();
        // "C:\A\B\" first loses its closing backslash, then the loop drops "B" and stops at
        // "C:\A\".
        if (length > 3) --length;
        while (length > 3 && path_.charAt(uint16_t(length - 1)) != '\\') --length;
        path_.resize(length);
    } else {
        path_.append(name);
        path_.append("\\");
    }
    // Record and deleted flag are read before list replaces the items that cursor_ points into.
    // The new folder starts with noPage, whatever page the old one was on.
    folder_ = volume_->itemRecord(cursor_);
    deletedListing_ = volume_->itemIsDeleted(cursor_) ? 1 : 0;
    page_ = noPage;
    lastPage_ = 0;
    list();
    cursor_ = 0;
    drawnCursor_ = 1;
}

void FolderBrowser::previewFile() {
    uint64_t size = volume_->itemSize(cursor_);
    if (size == 0) return;
    if (!volume_->openFile(volume_->itemRecord(cursor_))) {
        messageBox(String("Error"), String("Error reading file."), errorColour, helpNone);
        return;
    }
    if (volume_->itemIsDeleted(cursor_)) {
        // Another file's bytes are not this one's; when the bitmap cannot
        // tell, the bytes are shown for the user to judge.
        DataLeft left = volume_->dataLeft();
        if (!left.whole() && !left.unknown()) {
            volume_->closeFile();
            return showDamagedFileBox();
        }
    }
    if (volume_->itemIsCompressed(cursor_)) showCompressedWarning();
    // The viewer counts sectors in 32 bits: 2 TiB of a file.
    uint64_t sectors = ((size - 1) >> 9) + 1;
    viewedSectors = sectors > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(sectors);
    lastSectorBytes = sectors > 0xFFFFFFFFu ? uint16_t(512) : uint16_t(((size - 1) & 0x1FF) + 1);
    SectorPage first = fileSectorPage(0);
    sectorLoader = loadFileSector;
    viewSectors(volume_->itemLongName(cursor_), 0, 0, viewedSectors == 1 ? lastSectorBytes : uint16_t(512),
                first.header);
    volume_->closeFile();
}

void FolderBrowser::copyItem(bool unerase) {
    const bool folder = volume_->itemIsFolder(cursor_) != 0;
    const bool orphans = folder && volume_->itemRecord(cursor_) == orphanFolderRecord;
    String name = orphans ? String(orphanFolderCopyName) : volume_->itemDosName(cursor_);
    if (name.length() == 0 || name.equals(String(".")) || name.equals(String(".."))) return;
    if (uint8_t(name.charAt(0)) == 0xE5) {
        // E5h first marks a deleted entry in a DOS folder: the copy must not
        // start with it.
        char first = volume_->itemLongName(cursor_).charAt(0);
        if (uint8_t(first) == 0xE5) first = '_';
        name.text()[0] = first;
    }
    // Offered under its 8.3 name, it comes back under its own long one
    // where the drive keeps long names.
    OfferedName offered{name, name, {}, String()};
    if (!orphans) {
        const uint32_t here = folder_ ? folder_ : NtfsVolume::rootRecord;
        volume_->longNameIn(volume_->itemRecord(cursor_), here, offered.longName);
        offered.longShown = shownLongName(offered.longName);
    }
    copyOffered(unerase, offered);
}

void FolderBrowser::copyOffered(bool unerase, const OfferedName& offered) {
    const bool deleted = volume_->itemIsDeleted(cursor_) != 0;
    const bool folder = volume_->itemIsFolder(cursor_) != 0;
    const bool orphans = folder && volume_->itemRecord(cursor_) == orphanFolderRecord;
    const String& name = offered.shown;
    if (folder) {
        // A deleted folder comes back whole; Ctrl+U on an existing one gives
        // back the deleted entries below it, each in its folder.
        CopyScope scope = deleted ? CopyScope::everything : unerase ? CopyScope::deletedOnly : CopyScope::live;
        String destination = chooseDestination(name, destinationFolder);
        if (orphans) copyTree(orphanFolderRecord, destination, scope, 0, 0, 0);
        else copyFolder(cursor_, destination, scope, &offered);
        return;
    }
    if (!volume_->openFile(volume_->itemRecord(cursor_))) return showDamagedFileBox();
    if (deleted) {
        uint16_t goOn = 1;
        if (!mayUnerase(String(), goOn)) {
            volume_->closeFile();
            return;
        }
    }
    copySession.sourceCompressed = volume_->itemIsCompressed(cursor_) ? 1 : 0;
    String destination = chooseDestination(name, destinationFile, offered.longShown);
    copySession.timed = 1;
    copySession.fileTime = volume_->items[cursor_].dosTime;
    copySession.fileDate = volume_->items[cursor_].dosDate;
    copyOfferedFile(volume_->itemSize(cursor_), destination, offered);
    copySession.timed = 0;
    volume_->closeFile();
}

void FolderBrowser::changePage(uint16_t newPage) {
    bool forward = newPage > page_;
    page_ = newPage;
    list();
    cursor_ = 0;
    drawnCursor_ = 1;
    // Going back always leaves a later page to return to, so only a step forward can find the last
    // one.
    lastPage_ = forward ? result_ != listingMore : 0;
    // Keeps the page number on show on the last page too, where the listing itself no longer
    // reports listingMore; lastPage_ has already taken the real result.
    result_ = listingMore;
}

}  // namespace

void browseFolder(char letter, uint32_t folder, const String& path, uint32_t selectRecord, const uint8_t* selectName) {
    if (!currentVolume || !currentVolume->isValid()) return;
    FolderBrowser* browser = newObject<FolderBrowser>(letter, folder, path);
    checkAlloc(browser);
    if (selectName) browser->selectEntry(selectRecord, selectName);
    browser->run();
    deleteObject(browser);
}

uint16_t scanProgress(uint8_t percent) {
    if (!waitWindow) return 1;
    if (percent != drawnPercent) {
        drawnPercent = percent;
        // Moves the message from row 2, where list put it, up to row 1; the bar, also 32 cells
        // wide, takes its place.
        waitWindow->putText(String("Scanning folder. Please wait ..."), 1, 4, waitColour);
        // One cell for every 3 percent: 50 fills 16 cells, and from 96 on the bar is full, as 100
        // / 3 would give 33.
        uint16_t filled = uint16_t(percent / 3 < 32 ? percent / 3 : 32);
        String bar = String::repeated('\xB0', 32);
        fillBytes(bar.text(), 0xB2, filled);
        waitWindow->putText(bar, 2, 4, waitBarColour);
        waitWindow->putText(String("(Press [ESC] to stop process)"), 3, 7, waitColour);
    }
    // Checked on every call, even when the percentage has not moved, so Esc also works during a
    // slow step. Any other key is read and dropped.
    if (keyPressed() && readKey(helpNone) == keyEsc) return 0;
    return 1;
}
