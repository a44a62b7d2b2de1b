// The CD-ROM device driver: device header, strategy and interrupt
// routines, and the decoding of the requests the extensions or a program
// hand to it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/cdrom_drive.h"
#include "pc/machine.h"

namespace pc {

namespace {

// Device header fields and where the driver keeps its two routines.
constexpr uint16_t headerBytes = 0x28;
// Both entry points lie inside the header block of 28h bytes, so one allocation holds the header
// and its routines.
constexpr uint16_t strategyOffset = 0x20;
constexpr uint16_t interruptOffset = 0x24;
constexpr uint16_t attributeCharacterIoctl = 0xC800;  // character device, IOCTL, open/close

// Request header fields.
constexpr size_t fieldSubunit = 1;
constexpr size_t fieldCommand = 2;
constexpr size_t fieldStatus = 3;
constexpr size_t fieldTransfer = 14;
// The transfer address starts at 14 and takes four bytes, hence 18.
constexpr size_t requestFieldsRead = 18;  // up to the end of the transfer address

constexpr uint8_t commandIoctlInput = 3;
constexpr uint8_t commandIoctlOutput = 12;
constexpr uint8_t commandDeviceOpen = 13;
constexpr uint8_t commandDeviceClose = 14;

constexpr uint8_t inputMediaChanged = 9;
constexpr uint8_t outputEject = 0;
constexpr uint8_t outputLockDoor = 1;
constexpr uint8_t outputCloseTray = 5;

// Control-block sizes of the IOCTL functions served; 0 for the others.
size_t controlBlockBytes(uint8_t command, uint8_t code) {
    if (command == commandIoctlInput) return code == inputMediaChanged ? 2 : 0;
    switch (code) {
    case outputEject: return 1;
    case outputLockDoor: return 2;
    case outputCloseTray: return 1;
    default: return 0;
    }
}

// The segment is in the high word: 1234:0010 gives 12350h. The result can lie beyond the end of
// memory, so callers check it with fitsInMemory before using it.
uint32_t linearAddress(uint32_t far) {
    return ((far >> 16) << 4) + (far & 0xFFFF);
}

bool fitsInMemory(uint32_t linear, size_t bytes) {
    // The left test guards the right one, whose unsigned subtraction would wrap for an address
    // past the end.
    return linear <= memorySize && bytes <= memorySize - linear;
}

void putWord(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

std::string hexBytes(const uint8_t* bytes, size_t count) {
    std::string text;
    // Room for a blank, two digits and the terminator.
    char digits[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, i ? " %02X" : "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

std::string farText(uint32_t far) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", unsigned(far >> 16), unsigned(far & 0xFFFF));
    return text;
}

}  // namespace

CdromDriver::CdromDriver(const char* name) {
    LowBlock block = allocateLow(headerBytes);
    segment = block.segment;
    uint8_t* header = block.pointer;
    std::memset(header, 0, headerBytes);
    putWord(header + 0, 0xFFFF);  // no next driver
    putWord(header + 2, 0xFFFF);
    putWord(header + 4, attributeCharacterIoctl);
    putWord(header + 6, strategyOffset);
    putWord(header + 8, interruptOffset);
    // The name field is padded with blanks and has no terminator; a longer name is cut at eight
    // characters.
    std::memset(header + 10, ' ', 8);
    std::memcpy(header + 10, name, std::min<size_t>(std::strlen(name), 8));
    header[strategyOffset] = 0xCB;  // RETF, for anyone who disassembles the entry
    header[interruptOffset] = 0xCB;

    // Both entries capture `this`, so the driver must stay at its address for as long as they can
    // be called. Extensions keeps it behind a unique_ptr for that.
    placeFarEntry(makeFar(segment, strategyOffset), [this](Regs& regs) {
        int savedErrno = errno;
        takeRequest(static_cast<uint8_t*>(bufferAt(regs.esPtr, regs.es, regs.bx)), regs.es,
                    regs.bx, regs.esPtr == nullptr);
        errno = savedErrno;
    });
    placeFarEntry(makeFar(segment, interruptOffset), [this](Regs&) {
        int savedErrno = errno;
        serveRequest();
        errno = savedErrno;
    });
}

uint8_t CdromDriver::addDrive(std::unique_ptr<CdromDrive> drive, char letter) {
    units.push_back(Unit{std::move(drive), letter});
    // Byte 21 of the header tells programs how many units the driver has, so it must be updated
    // with every drive added.
    farPointer(segment, 0)[21] = uint8_t(units.size());
    return uint8_t(units.size() - 1);
}

// Keeps the pointer without copying the request, so the caller's header must still be there when
// the interrupt routine runs. A null request makes that routine do nothing.
void CdromDriver::takeRequest(uint8_t* header, uint16_t es, uint16_t bx, bool inMemory) {
    request = header;
    requestEs = es;
    requestBx = bx;
    requestInMemory = inMemory;
    // A header that would run past the end of memory is not a request.
    if (inMemory && !fitsInMemory(linearAddress(makeFar(es, bx)), requestFieldsRead))
        request = nullptr;
}

void CdromDriver::serveRequest() {
    uint8_t* header = request;
    if (!header) return;
    uint8_t subunit = header[fieldSubunit];
    // Such a request is answered but not recorded, since the log belongs to a drive and none was
    // found.
    if (subunit >= units.size()) {
        putWord(header + fieldStatus, failedWith(errorUnknownUnit));
        return;
    }
    Unit& unit = units[subunit];
    uint8_t command = header[fieldCommand];

    // The address is stored low byte first, offset before segment: bytes 10 00 34 12 mean
    // 1234:0010.
    uint32_t transfer = uint32_t(header[fieldTransfer] | (header[fieldTransfer + 1] << 8)) |
                        uint32_t(header[fieldTransfer + 2] | (header[fieldTransfer + 3] << 8)) << 16;
    uint32_t controlLinear = linearAddress(transfer);
    uint8_t* controlBlock = nullptr;
    size_t controlBytes = 0;
    bool ioctl = command == commandIoctlInput || command == commandIoctlOutput;
    // One byte must be readable first, because the function code in it decides how long the block
    // is.
    if (ioctl && fitsInMemory(controlLinear, 1)) {
        controlBlock = memory() + controlLinear;
        controlBytes = controlBlockBytes(command, controlBlock[0]);
        // An unserved function, or a block that runs past the end of memory, is cut to its first
        // byte for the record. serve() then sees a size that does not match and refuses: a lock
        // request on the very last byte has 1 byte where 2 are needed.
        if (controlBytes == 0 || !fitsInMemory(controlLinear, controlBytes)) controlBytes = 1;
    }
    // Copied before serving, because the media-changed answer overwrites byte 1. Without a control
    // block this is an empty range.
    std::vector<uint8_t> controlAsSent(controlBlock, controlBlock + controlBytes);
    size_t headerLength = header[0];
    if (requestInMemory) {
        uint32_t linear = linearAddress(makeFar(requestEs, requestBx));
        // The length is the caller's own byte and may reach past the end of memory. The
        // subtraction cannot wrap, as takeRequest has checked the address.
        headerLength = std::min<size_t>(headerLength, memorySize - linear);
    }
    // Kept before the status is written: the record shows what the caller
    // left in the status field, not the answer.
    std::vector<uint8_t> headerAsSent(header, header + headerLength);

    // An injected fault takes the place of the service, so the tray and lock stay as they were,
    // but the request is still answered and recorded.
    uint16_t status = unit.drive->injectedFault();
    if (status == 0) status = serve(unit, header, controlBlock, controlBytes);
    putWord(header + fieldStatus, status);
    record(unit, headerAsSent, controlAsSent, transfer, status);
}

uint16_t CdromDriver::serve(Unit& unit, uint8_t* header, uint8_t* controlBlock,
                            size_t controlBytes) {
    CdromDrive& drive = *unit.drive;
    uint8_t command = header[fieldCommand];
    // Opening and closing the device succeed without involving the drive.
    if (command == commandDeviceOpen || command == commandDeviceClose) return statusDone;
    if (command != commandIoctlInput && command != commandIoctlOutput)
        return failedWith(errorUnknownCommand);
    // The transfer address was outside memory, so there is no function code to read.
    if (!controlBlock) return failedWith(errorGeneralFailure);
    uint8_t code = controlBlock[0];
    if (controlBlockBytes(command, code) != controlBytes) return failedWith(errorUnknownCommand);
    if (command == commandIoctlInput) {
        // Preset so that byte 1 of the block receives a defined value even if the drive reports an
        // error without an answer.
        uint8_t answer = mediaChangeUnknown;
        uint16_t status = drive.mediaChanged(answer);
        controlBlock[1] = answer;
        return status;
    }
    switch (code) {
    case outputEject: return drive.eject();
    case outputLockDoor: return drive.lockDoor(controlBlock[1] != 0);
    case outputCloseTray: return drive.closeTray();
    default: return failedWith(errorUnknownCommand);
    }
}

// One line per request: the header as the driver received it, the control
// block as sent, the status returned and the drive's state afterwards.
void CdromDriver::record(const Unit& unit, const std::vector<uint8_t>& header,
                         const std::vector<uint8_t>& control, uint32_t controlAddress,
                         uint16_t status) const {
    std::string path = unit.drive->logPath();
    // A drive without a log path ends here, before any text is built.
    if (path.empty()) return;
    std::string line(1, unit.letter);
    line += ": request at ";
    line += requestInMemory ? farText(makeFar(requestEs, requestBx)) : std::string("host memory");
    line += ": " + hexBytes(header.data(), header.size());
    line += "; control block at " + farText(controlAddress) + ": " +
            hexBytes(control.data(), control.size());
    char statusText[32];
    std::snprintf(statusText, sizeof statusText, "; status %04X", unsigned(status));
    line += statusText;
    std::string state = unit.drive->describeState();
    if (!state.empty()) line += "; " + state;
    line += "\n";
    // Opened and closed for each line, so the record is complete up to the last request served. If
    // the file cannot be opened the line is dropped and the request's status is unaffected.
    if (FILE* file = std::fopen(path.c_str(), "a")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

}  // namespace pc
