// The host options that give the BIOS its disks: --disk, --no-ext and
// --geometry.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/attached_disks.h"
#include "pc/host_options.h"

namespace pc {

// Takes the number in hex with or without the suffix, so "80" and "80h" both give 80h. `drive` is
// written only on success.
bool parseBiosDrive(const std::string& text, uint8_t& drive) {
    std::string t = text;
    if (!t.empty() && (t.back() == 'h' || t.back() == 'H')) t.pop_back();
    char* end = nullptr;
    unsigned long value = std::strtoul(t.c_str(), &end, 16);
    // The range is tested before the cast: 180h cut to a byte would otherwise pass as drive 80h.
    // The empty test catches a lone "h".
    if (t.empty() || *end != '\0' || value > 0xFF || slotOf(uint8_t(value)) < 0) return false;
    drive = uint8_t(value);
    return true;
}

bool applyDiskOption(const char* value, std::string& error) {
    // Splits at the first '=', so the path itself may contain more of them.
    std::string text = value;
    size_t equals = text.find('=');
    uint8_t drive = 0;
    if (equals == std::string::npos || !parseBiosDrive(text.substr(0, equals), drive)) {
        error = std::string("--disk: expected DRIVE=PATH with DRIVE one of 00h, 01h, 80h-83h: ") + value;
        return false;
    }
    std::string path = text.substr(equals + 1);
    if (path.empty()) {
        error = "--disk: no path given for drive " + text.substr(0, equals);
        return false;
    }
    // A second image for the same drive is a slip of the command line;
    // taking either one silently would read a disk the user did not mean.
    if (attachedDisk(drive)) {
        error = "--disk: drive " + text.substr(0, equals) + " is given twice";
        return false;
    }
    if (!attachDisk(drive, path, error)) {
        error = "--disk: " + error;
        return false;
    }
    std::string note = attachedDiskNote(drive);
    if (!note.empty()) std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, path.c_str(), note.c_str());
    return true;
}

bool applyNoExtOption(const char* value, std::string& error) {
    uint8_t drive = 0;
    if (!parseBiosDrive(value, drive) || isFloppy(drive)) {
        error = std::string("--no-ext: expected a hard disk 80h-83h: ") + value;
        return false;
    }
    // The flag stays in the slot when no disk is attached yet, and attachDisk applies it through
    // settle; --no-ext and --disk may therefore come in either order.
    attachedDisks[slotOf(drive)].noExtensions = true;
    if (attachedDisk(drive)) settle(drive);
    return true;
}

bool applyGeometryOption(const char* value, std::string& error) {
    std::string text = value;
    size_t equals = text.find('=');
    size_t slash = text.find('/');
    uint8_t drive = 0;
    unsigned long heads = 0, sectors = 0;
    // The slash must follow the equals sign, or the length taken between them below would wrap.
    // For "80h=16/63" they stand at 3 and 6, which gives "16" and "63".
    bool ok = equals != std::string::npos && slash != std::string::npos && slash > equals &&
              parseBiosDrive(text.substr(0, equals), drive);
    if (ok) {
        char* end = nullptr;
        std::string h = text.substr(equals + 1, slash - equals - 1);
        std::string s = text.substr(slash + 1);
        heads = std::strtoul(h.c_str(), &end, 10);
        // Checked before the next strtoul overwrites `end`; trailing characters make the option
        // invalid.
        ok = !h.empty() && *end == '\0';
        sectors = std::strtoul(s.c_str(), &end, 10);
        // The limits match function 02h, which has eight bits for the head, counted from 0, and
        // six for the sector, counted from 1.
        ok = ok && !s.empty() && *end == '\0' && heads >= 1 && heads <= 256 && sectors >= 1 && sectors <= 63;
    }
    if (!ok) {
        error = std::string("--geometry: expected DRIVE=HEADS/SECTORS (1-256 heads, 1-63 sectors): ") + value;
        return false;
    }
    AttachedDisk& disk = attachedDisks[slotOf(drive)];
    // Tells settle to keep these numbers instead of its defaults, also for a disk attached later.
    disk.geometryGiven = true;
    disk.info.heads = uint32_t(heads);
    disk.info.sectorsPerTrack = uint32_t(sectors);
    if (disk.image) settle(drive);
    return true;
}

}  // namespace pc
