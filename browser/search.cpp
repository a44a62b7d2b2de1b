// The search: a mask typed in a prompt, the volume scan with a progress
// line, and one result window a hit, over the progress window.
#include "browser/search.h"

#include "base/memory.h"
#include "fs/current_volume.h"
#include "fs/ntfs_volume.h"
#include "ui/key_help.h"
#include "ui/keyboard.h"
#include "ui/line_editor.h"
#include "ui/message_box.h"
#include "ui/text_cursor.h"
#include "ui/window.h"

String lastSearchMask;

namespace {

constexpr uint8_t dialogColour = 0x3F;
constexpr uint8_t valueColour = 0x3E;
constexpr uint16_t keyCtrlF = 0x06;

// Codes 33 to 126 without those DOS refuses in a name, the path
// separators and the brackets: "*", "?" and "." stay for the masks.
const char maskCharacters[] =
    "!#$%&'()*-.0123456789?@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`abcdefghijklmnopqrstuvwxyz{}~";

// The search under way: its progress window and the hit chosen.
Window* progressWindow = nullptr;
uint16_t foundFlag = 0;
uint32_t foundLocation = 0;
String foundPath;
// The hit chosen, for the browser's cursor.
uint32_t foundRecord = 0;
uint8_t foundShortName[11];
// The hits shown so far, for the word at the end.
uint32_t hitsShown = 0;
// Set when the user ended the search before the scan did.
bool searchStopped = false;


// What the progress line last showed, and the steps since the keyboard
// was last looked at: both cost more than a record's own work, so the
// bar is drawn when it changes and the keyboard looked at when the
// percentage moves or every few thousand records.
uint16_t shownFilled = 0xFFFF;
uint16_t lastPercent = 0xFFFF;
uint16_t stepsUnlooked = 0;
constexpr uint16_t stepsBetweenLooks = 4096;

// Esc stops the scan, any other key is dropped. 0 to stop.
uint16_t stepProgress(uint16_t percent) {
    if (percent != lastPercent || ++stepsUnlooked >= stepsBetweenLooks) {
        lastPercent = percent;
        stepsUnlooked = 0;
        if (keyPressed() && readKey(0) == keyEsc) {
            searchStopped = true;
            return 0;
        }
    }
    uint16_t filled = uint16_t(percent * 2 / 5);
    if (filled > 40) filled = 40;
    if (progressWindow && filled != shownFilled) {
        shownFilled = filled;
        String bar = String::repeated('\xB2', filled);
        bar.append(String::repeated('\xB0', uint16_t(40 - filled)));
        progressWindow->putText(bar, 3, 5, 0x1E);
    }
    return 1;
}

// The last search's mask taken apart, and the text it was taken from: a
// search takes it apart once, and again only when the mask changed.
String compiledFrom;
SearchMask compiledMask{String()};

const SearchMask& searchMask() {
    if (!compiledFrom.equals(lastSearchMask)) {
        compiledFrom = lastSearchMask;
        compiledMask = SearchMask(lastSearchMask);
    }
    return compiledMask;
}

// The volume's own listing progress belongs to the browser's Wait window;
// while the search runs, the scan's first pass reports here instead.
uint16_t scanPassProgress(uint8_t percent) { return stepProgress(percent); }

// Two digits with a leading zero.
String twoDigits(uint16_t value) {
    String text = String::decimal(uint32_t(value % 100) + 100, 3);
    text.dropFirst(1);
    return text;
}

String shownLocation(const String& path) {
    if (path.length() == 0) return String("<<ROOT>>");
    if (path.length() <= 36) return path;
    String tail(path);
    tail.dropFirst(uint16_t(path.length() - 33));
    String shown("...");
    shown.append(tail);
    return shown;
}

void showHit(Window& window, uint16_t folder, uint16_t deleted, uint64_t size, uint16_t time, uint16_t date,
             const String& name, const String& path) {
    window.putText("Found:", 1, 2, dialogColour);
    window.putText(String::repeated('-', 46), 2, 2, dialogColour);
    window.putText("Location:", 3, 2, dialogColour);
    window.putText("Size:                             Deleted:", 4, 2, dialogColour);
    window.putText("Modified date:            Modified time:", 5, 2, dialogColour);
    String shownName(name);
    shownName.resize(36);
    window.putText(shownName, 1, 12, 0x0F);
    String location = shownLocation(path);
    location.resize(36);
    window.putText(location, 3, 12, valueColour);
    window.putText(folder ? String("<<FOLDER>>") : String::decimal64(size, 0), 4, 12, valueColour);
    window.putText(deleted ? "Yes" : " No", 4, 45, valueColour);
    String day = twoDigits(date & 0x1F);
    day.append(".");
    day.append(twoDigits((date >> 5) & 0x0F));
    day.append(".");
    day.append(String::decimal(1980u + (date >> 9), 4));
    window.putText(day, 5, 17, valueColour);
    String clock = twoDigits(time >> 11);
    clock.append(":");
    clock.append(twoDigits((time >> 5) & 0x3F));
    window.putText(clock, 5, 43, valueColour);
}

}  // namespace

uint16_t searchHit(uint16_t percent, uint16_t folder, uint32_t parent, uint16_t deleted, uint64_t size,
                   uint16_t time, uint16_t date, String name, String path) {
    if (!stepProgress(percent)) return 0;
    // The whole long name, or the 8.3 name the rows show.
    const DirItem& entry = currentVolume->walkEntry;
    const SearchMask& mask = searchMask();
    if (!mask.matches(name) && !mask.matchesShortName(entry.shortName)) return 1;
    ++hitsShown;
    Window window(15, 9, 50, 7, dialogColour, 1, String("Search Results"));
    showHit(window, folder, deleted, size, time, date, name, path);
    drawKeyHelp("\xB5 ~ENTER~ - go to  ~Ctrl+F~ - next \xC6", '~', 15, 24, 32, dialogColour, valueColour);
    for (;;) {
        uint16_t key = readKey(0);
        if (key == keyCtrlF) return 1;
        if (key == keyEsc) {
            searchStopped = true;
            return 0;
        }
        if (key == keyEnter) {
            foundFlag = 1;
            foundLocation = parent;
            foundPath = path;
            foundRecord = entry.record;
            copyBytes(foundShortName, entry.shortName, 11);
            return 0;
        }
    }
}

String searchPrompt(const String& initial) {
    Window window(15, 9, 50, 7, dialogColour, 1, String("Search"));
    window.putText("Type file name or mask to search by:", 2, 7, dialogColour);
    LineEditor editor{&window, 4, 7, 36, 35, 36, maskCharacters, 0x0F, 0xF0, 0, String(initial), 0};
    SavedCursor cursor;
    for (;;) {
        uint16_t key = editor.step();
        if (key == keyEsc) return String();
        if (key == keyEnter) return editor.text;
    }
}

uint8_t runSearch(uint32_t& folder, String& path, uint32_t& record, uint8_t* shortName) {
    String mask = searchPrompt(lastSearchMask);
    if (mask.length() == 0) return 0;
    lastSearchMask = mask;
    progressWindow = newObject<Window>(15, 9, 50, 7, dialogColour, 1, mask);
    checkAlloc(progressWindow);
    progressWindow->putText("Search is in progress ....", 2, 5, dialogColour);
    progressWindow->putText("(Press [ESC] to stop process)", 4, 16, dialogColour);
    foundFlag = 0;
    foundLocation = 0;
    foundPath = String();
    searchStopped = false;
    hitsShown = 0;
    shownFilled = 0xFFFF;
    lastPercent = 0xFFFF;
    stepsUnlooked = 0;
    uint32_t unreadable = 0;
    // A volume that did not open was not searched: its error is on the
    // screen already, and "No files found." would claim a walk.
    const bool walked = currentVolume && currentVolume->isValid();
    if (walked) {
        NtfsVolume* ntfs = currentVolume->isNtfs(0) ? static_cast<NtfsVolume*>(currentVolume) : nullptr;
        ProgressCallback listingProgress = ntfs ? ntfs->progress : nullptr;
        if (ntfs) ntfs->progress = scanPassProgress;
        currentVolume->scanVolume(searchHit);
        if (ntfs) ntfs->progress = listingProgress;
        if (ntfs) unreadable = ntfs->unreadableRecords;
    }
    deleteObject(progressWindow);
    progressWindow = nullptr;
    // A search that ran to its end says what it found; and what could not
    // be read cannot be found, so it says that too, rather than seem to
    // have looked everywhere.
    if (walked && !foundFlag && !searchStopped) {
        String found("No files found.");
        if (hitsShown) {
            found = String::decimal(hitsShown, 0);
            found.append(hitsShown == 1 ? " file found." : " files found.");
        }
        messageBox(String(mask), found, dialogColour, 0);
    }
    if (walked && !foundFlag && !searchStopped && unreadable) {
        String text = String::decimal(unreadable, 0);
        text.append(unreadable == 1 ? " record of the volume could not be read." : " records of the volume could not be read.");
        messageBox(String("Warning"), text, 0x4F, 0);
    }
    folder = foundLocation;
    path = foundPath;
    record = foundRecord;
    copyBytes(shortName, foundShortName, 11);
    return uint8_t(foundFlag);
}
