// The order of a listing page and the text of its rows.
#include "fs/volume.h"

#include "base/memory.h"

namespace {

// Keys are compared over all 11 bytes, 8 of name and 3 of extension, so the space padding is part
// of the match.
const uint8_t rootKey[11] = {'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
const uint8_t upKey[11] = {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
const uint8_t blankKey[11] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

bool isDotRow(const DirItem& item) {
    return compareBytes(item.shortName, rootKey, 11) == 0 || compareBytes(item.shortName, upKey, 11) == 0;
}

bool isOrphanRow(const DirItem& item) { return (item.flags & itemFolder) && item.record == orphanFolderRecord; }

// The count must be at most 36: the buffer's 37th byte is for the ending zero.
String trimmedBytes(const uint8_t* bytes, uint16_t count) {
    char text[37];
    copyBytes(text, bytes, count);
    text[count] = 0;
    // A zero byte inside the field ends the text there.
    String result(text);
    result.trim();
    return result;
}

// Cells past the row's end are dropped, but a zero byte in the text does not stop the copy, so
// count must stay within the text.
void putText(String& row, uint16_t column, const char* text, uint16_t count) {
    for (uint16_t k = 0; k < count && column + k < row.length(); ++k) row.text()[column + k] = text[k];
}

// Adding 100 keeps the leading zero: 7 becomes 107, and the digits after the first are 07. The
// value must be below 100.
void putTwoDigits(String& row, uint16_t column, uint32_t value) {
    String digits = String::decimal(value + 100, 3);
    putText(row, column, digits.text() + 1, 2);
}

}  // namespace

namespace {

// A size in the row's ten cells: in bytes up to 9,999,999,999, past that
// in gigabytes, terabytes or petabytes (each 1024 of the one before) with
// two decimals, cut rather than rounded up. A damaged record may claim
// any 64-bit size; it still fits.
String sizeCells(uint64_t size) {
    if (size <= 9999999999ull) return String::decimal64(size, 10);
    static const char* const units[] = {" Gb", " Tb", " Pb"};
    uint16_t unit = 0;
    // Shifting before multiplying keeps the product within 64 bits. A size of 10,000,000,000 gives
    // 9536, then 931 hundredths: 9.31 Gb.
    uint64_t hundredths = (size >> 20) * 100 / 1024;
    // A million hundredths is 10000 units, one digit too many for the four cells before the point.
    while (hundredths >= 1000000 && unit < 2) {
        ++unit;
        hundredths = (size >> (20 + 10 * unit)) * 100 / 1024;
    }
    String cells;
    // Only petabytes can still be this large here; they go without decimals, at most 16383, in
    // seven cells plus the unit's three.
    if (hundredths >= 1000000) {
        cells = String::decimal64(size >> 50, 7);
    } else {
        cells = String::decimal(uint32_t(hundredths / 100), 4);
        cells.append(".");
        String decimals = String::decimal(uint32_t(hundredths % 100) + 100, 3);
        decimals.dropFirst(1);
        cells.append(decimals);
    }
    cells.append(units[unit]);
    return cells;
}

}  // namespace

// The dot is not stored, so it is added only when an extension remains after trimming: "README
// TXT" gives README.TXT.
String shortNameText(const uint8_t* shortName) {
    char base[9];
    char extension[4];
    copyBytes(base, shortName, 8);
    base[8] = 0;
    copyBytes(extension, shortName + 8, 3);
    extension[3] = 0;
    String name(base);
    name.trim();
    String tail(extension);
    tail.trim();
    if (tail.length()) {
        name.append(".");
        name.append(tail);
    }
    return name;
}

// A selection sort in place: folders before files, each group by the raw bytes of the short name.
// Whole items are swapped, so a row index from before the sort may name another entry after it.
void Volume::sortItems() {
    // The orphan folder's row stays after every entry.
    uint16_t sorted = itemCount;
    if (sorted && isOrphanRow(items[sorted - 1])) --sorted;
    if (sorted < 2) return;
    for (uint16_t p = 0; p + 1 < sorted; ++p) {
        // A dot row keeps its place, though one further down is still a candidate for an earlier
        // place.
        if (isDotRow(items[p])) continue;
        const uint8_t* bestKey = items[p].shortName;
        bool bestFolder = (items[p].flags & itemFolder) != 0;
        int best = -1;
        for (uint16_t q = uint16_t(p + 1); q < sorted; ++q) {
            bool folder = (items[q].flags & itemFolder) != 0;
            if (bestFolder && !folder) continue;
            // The first folder found beats a file whatever their names; from then on files are
            // passed over.
            if (!bestFolder && folder) {
                bestKey = items[q].shortName;
                bestFolder = true;
                best = q;
                continue;
            }
            if (compareBytes(bestKey, items[q].shortName, 11) == 1) {
                bestKey = items[q].shortName;
                best = q;
            }
        }
        if (best >= 0) {
            DirItem swapped = items[p];
            items[p] = items[best];
            items[best] = swapped;
        }
    }
}

String Volume::itemDosName(uint16_t i) { return shortNameText(items[i].shortName); }

String Volume::itemLongName(uint16_t i) {
    String name = trimmedBytes(items[i].longName, 36);
    if (name.length() == 0) return itemDosName(i);
    return name;
}

// A name starting with a dot and a space answers 0 whatever its record field holds; the ".." row
// gives its stored record.
uint32_t Volume::itemRecord(uint16_t i) {
    if (items[i].shortName[0] == '.' && items[i].shortName[1] == ' ') return 0;
    return items[i].record;
}

uint64_t Volume::itemSize(uint16_t i) { return items[i].size; }
// These flag getters return the masked bit itself, so test for nonzero, not for 1.
uint16_t Volume::itemIsFolder(uint16_t i) { return items[i].flags & itemFolder; }
uint16_t Volume::itemIsDeleted(uint16_t i) { return items[i].flags & itemDeleted; }
uint16_t Volume::itemIsCompressed(uint16_t i) { return items[i].flags & itemCompressed; }
uint16_t Volume::itemDataElsewhere(uint16_t i) { return items[i].dataElsewhere; }

String Volume::formatRow(uint16_t i, uint16_t dosView) {
    const DirItem& item = items[i];
    String row;
    row.resize(52);
    char* text = row.text();
    text[0] = char(0xBA);
    text[51] = char(0xBA);
    if (item.flags & itemDeleted) text[2] = char(0xB2);

    String size;
    if (item.flags & itemFolder) {
        // Two dots must be tested first, since the one-dot test would match them too.
        if (item.shortName[0] == '.' && item.shortName[1] == '.') size = "<<  UP  >>";
        else if (item.shortName[0] == '.') size = "<< ROOT >>";
        else size = "<<FOLDER>>";
    } else {
        size = sizeCells(item.size);
    }
    bool unnamed = compareBytes(item.shortName, blankKey, 11) == 0;

    if (dosView) {
        // The lines part name, size, attributes, date and time; the texts below are placed to fit
        // between them.
        for (uint16_t column : {15, 26, 33, 44}) text[column] = char(0xB3);
        if (!unnamed) {
            putText(row, 3, reinterpret_cast<const char*>(item.shortName), 8);
            putText(row, 12, reinterpret_cast<const char*>(item.shortName + 8), 3);
        } else {
            putText(row, 3, "!UNASSIGNED!", 12);
            size = "<<------>>";
        }
        putText(row, 16, size.text(), 10);
        // The size label doubles as the mark of rows without attributes and date, so a label
        // changed above must change here too.
        if (!size.equals("<< ROOT >>") && !size.equals("<<  UP  >>") && !size.equals("<<------>>") &&
            !isOrphanRow(item)) {
            const struct {
                uint8_t bit;
                char letter;
            } attributes[6] = {{0x20, 'A'}, {0x80, 'C'}, {0x08, 'V'}, {0x04, 'S'}, {0x02, 'H'}, {0x01, 'R'}};
            for (uint16_t k = 0; k < 6; ++k)
                text[27 + k] = (item.flags & attributes[k].bit) ? attributes[k].letter : '.';
            // Day is the low 5 bits, month the next 4, year since 1980 the top 7: 0x5A2F gives
            // 15.01.2025.
            putTwoDigits(row, 34, item.dosDate & 0x1F);
            text[36] = '.';
            putTwoDigits(row, 37, (item.dosDate >> 5) & 0x0F);
            text[39] = '.';
            String year = String::decimal(uint32_t(item.dosDate >> 9) + 1980, 4);
            putText(row, 40, year.text(), 4);
            // Hours are the top 5 bits, minutes the next 6: 0x6B80 gives 13:28. The low 5 bits are
            // not shown.
            putTwoDigits(row, 45, item.dosTime >> 11);
            text[47] = ':';
            putTwoDigits(row, 48, (item.dosTime >> 5) & 0x3F);
        }
    } else {
        text[39] = char(0xB3);
        if (unnamed) size = "<<------>>";
        putText(row, 40, size.text(), 10);
        String name = itemLongName(i);
        // The cut at 36 ends the name in column 38, just short of the line in 39.
        putText(row, 3, name.text(), name.length() < 36 ? name.length() : 36);
    }
    return row;
}
