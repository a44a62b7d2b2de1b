// The DOS CD-ROM extensions on the multiplex interrupt: they give the
// drives of the CD-ROM device drivers their letters, list the drivers and
// pass device-driver requests on. Without a --cdrom option none are loaded.
#include <algorithm>
#include <cctype>
#include <cerrno>

#include "pc/cdrom_drive.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "pc/volume_letters.h"

namespace pc {

namespace {

// The driver pointer is borrowed from one of the two owners in Extensions, so that owner must not
// be reset while a letter refers to it.
struct DriveLetter {
    uint8_t number;  // 0 = A:
    CdromDriver* driver;
    uint8_t subunit;
};

struct Extensions {
    // One driver serves all simulated drives and one all Linux devices,
    // each drive a subunit, as a real ATAPI driver serves several drives.
    std::unique_ptr<CdromDriver> simulated;
    std::unique_ptr<CdromDriver> host;
    std::vector<DriveLetter> letters;  // in drive order, consecutive
};

// Built on the first call, so the options and the interrupt service share one state whichever
// comes first.
Extensions& extensions() {
    static Extensions state;
    return state;
}

constexpr uint8_t functionDriveCount = 0x00;
constexpr uint8_t functionDeviceList = 0x01;
constexpr uint8_t functionSendRequest = 0x10;
constexpr uint16_t errorInvalidDrive = 0x000F;
// A subunit byte, then the offset and segment words of the driver's device header.
constexpr size_t deviceListEntryBytes = 5;

uint16_t wordAt(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

void putWord(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

// A caller's buffer given by its far address must lie inside memory.
uint8_t* callerBuffer(const Regs& regs, size_t bytes) {
    // A host pointer is taken as it is; the range check below applies to ES:BX addresses alone.
    if (regs.esPtr) return static_cast<uint8_t*>(regs.esPtr);
    uint32_t linear = (uint32_t(regs.es) << 4) + regs.bx;
    // Comparing with the room left, after linear is known to be within memory, avoids both
    // underflow and an overflowing sum.
    if (linear > memorySize || bytes > memorySize - linear) return nullptr;
    return farPointer(regs.es, regs.bx);
}

// Writes one entry per letter in drive order, so three drives need 15 bytes. An unlisted drive
// keeps its place and subunit, with a zero header address, so later entries don't shift.
void writeDeviceList(Regs& regs) {
    const Extensions& state = extensions();
    uint8_t* list = callerBuffer(regs, state.letters.size() * deviceListEntryBytes);
    if (!list) return;
    for (const DriveLetter& letter : state.letters) {
        bool listed = !letter.driver->drive(letter.subunit).unlisted();
        list[0] = letter.subunit;
        putWord(list + 1, listed ? letter.driver->headerOffset() : 0);
        putWord(list + 3, listed ? letter.driver->headerSegment() : 0);
        list += deviceListEntryBytes;
    }
}

// Like the real extensions: the request goes to the driver's strategy and
// interrupt routines with the drive's subunit filled in.
void sendRequest(Regs& regs) {
    const Extensions& state = extensions();
    // All of CX is compared, with 0 for A:, so 3 finds D: and 0x0103 finds nothing.
    auto found = std::find_if(state.letters.begin(), state.letters.end(),
                              [&](const DriveLetter& letter) { return letter.number == regs.cx; });
    // Two bytes are enough for the subunit written here at offset 1; the rest of the request is
    // left to the driver.
    uint8_t* request = callerBuffer(regs, 2);
    if (found == state.letters.end() || !request) {
        regs.ax = errorInvalidDrive;
        regs.carry = true;
        return;
    }
    request[1] = found->subunit;
    uint16_t segment = found->driver->headerSegment();
    const uint8_t* header = farPointer(segment, found->driver->headerOffset());
    // The routines work on a copy, so of the caller's registers just carry changes on this path.
    // ES:BX in the copy still points to the request.
    Regs call = regs;
    // Header words 6 and 8 hold the strategy and interrupt offsets. Strategy must run first: it
    // keeps the request that the interrupt routine then serves.
    farCall(segment, wordAt(header + 6), call);
    farCall(segment, wordAt(header + 8), call);
    // Clear carry means the request was passed on; the drive's own result is not examined here.
    regs.carry = false;
}

}  // namespace

void multiplexService(Regs& regs) {
    if (regs.ah() == machineMultiplexNumber) {
        machineMultiplexService(regs);
        return;
    }
    const Extensions& state = extensions();
    // Without letters the registers stay untouched, as if no extensions answered.
    if (state.letters.empty() || regs.ah() != 0x15) return;
    int savedErrno = errno;
    switch (regs.al()) {
    case functionDriveCount:
        // With D: and E: present, BX becomes 2 and CX 3.
        regs.bx = uint16_t(state.letters.size());
        regs.cx = state.letters.front().number;
        break;
    case functionDeviceList:
        writeDeviceList(regs);
        break;
    case functionSendRequest:
        sendRequest(regs);
        break;
    default:
        break;
    }
    errno = savedErrno;
}

// Adds one drive from "X=DEVICE" text. Each check, and the opening of the drive, comes before any
// change to the letters or drivers, so a refused option leaves them as they were.
bool applyCdromOption(const char* value, std::string& error) {
    int savedErrno = errno;
    std::string text = value;
    std::string prefix = "--cdrom " + text + ": ";
    Extensions& state = extensions();
    if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        error = prefix + "expected X=DEVICE or X=sim[,OPTIONS] with a drive letter X";
        return false;
    }
    uint8_t number = uint8_t(std::toupper(static_cast<unsigned char>(text[0])) - 'A');
    // The letters have no gaps, so the first and last describe the whole range. With D: and E:
    // taken, C: or F: may follow, while G: is refused.
    if (!state.letters.empty()) {
        uint8_t first = state.letters.front().number;
        uint8_t last = state.letters.back().number;
        if (number >= first && number <= last) {
            error = prefix + "drive " + char('A' + number) + ": is given twice";
            return false;
        }
        if (number + 1 != first && number != last + 1) {
            error = prefix + "CD-ROM drive letters must be consecutive (" + char('A' + first) +
                    ": to " + char('A' + last) + ": so far)";
            return false;
        }
    }
    std::string device = text.substr(2);
    // rfind with position 0 tests for a prefix. The comma is required, so "simx" is taken as a
    // device path.
    bool simulated = device == "sim" || device.rfind("sim,", 0) == 0;
    std::string driveError;
    std::unique_ptr<CdromDrive> drive =
        simulated ? openSimulatedDrive(device.size() > 3 ? device.substr(4) : "", driveError)
                  : openLinuxDrive(device, driveError);
    errno = savedErrno;
    if (!drive) {
        error = prefix + driveError;
        return false;
    }
    // Each kind's driver is made with its first usable drive and shared by later ones.
    std::unique_ptr<CdromDriver>& driver = simulated ? state.simulated : state.host;
    if (!driver) driver = std::make_unique<CdromDriver>(simulated ? "SIMCD001" : "HOSTCD01");
    uint8_t subunit = driver->addDrive(std::move(drive), char('A' + number));
    DriveLetter letter{number, driver.get(), subunit};
    // Subunits follow the order of the options, letters the alphabet: D: then C: of one kind gives
    // D: subunit 0 and C: subunit 1, with C: first in the list.
    if (!state.letters.empty() && number < state.letters.front().number)
        state.letters.insert(state.letters.begin(), letter);
    else
        state.letters.push_back(letter);
    return true;
}

}  // namespace pc
