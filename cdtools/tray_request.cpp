/*
 * Builds IOCTL output requests in low memory and sends them through the CD-ROM extensions. The
 * control blocks come first in the area and the 27-byte header follows them. Each send rewrites
 * the header in place, so status() has to be read before the next one.
 */
#include "cdtools/tray_request.h"

#include <cctype>
#include <cstdio>

#include "cdtools/cdrom_extensions.h"
#include "cdtools/dos_console.h"
#include "cdtools/error_report.h"
#include "pc/machine.h"

namespace {

constexpr uint8_t commandIoctlOutput = 12;

void putWord(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

}  // namespace

TrayRequest::TrayRequest(uint16_t controlBytes) {
    pc::LowBlock block = pc::allocateLow(uint16_t(controlBytes + headerLength));
    segment = block.segment;
    areaOffset = block.offset;
    // With the 3 control bytes of cdeject the header starts at byte 3 and the area is 30 bytes
    // long.
    headerStart = controlBytes;
    area = block.pointer;
    // send() writes just the code byte of a control block, so the zeros set here also serve as its
    // arguments, such as the lock flag 0 that unlocks.
    for (uint16_t i = 0; i < controlBytes + headerLength; ++i) area[i] = 0;
}

void TrayRequest::send(uint16_t drive, uint16_t controlOffset, uint8_t code, uint16_t bytes) {
    uint8_t* header = area + headerStart;
    header[0] = headerLength;
    header[1] = 0;  // subunit
    header[2] = commandIoctlOutput;
    header[13] = 0;  // media descriptor
    putWord(header + 14, uint16_t(areaOffset + controlOffset));
    putWord(header + 16, segment);
    putWord(header + 18, bytes);
    putWord(header + 20, 0);  // starting sector
    putWord(header + 22, 0);  // volume identifier
    putWord(header + 24, 0);
    area[controlOffset] = code;
    cdromSendRequest(drive, segment, uint16_t(areaOffset + headerStart));
}

uint16_t TrayRequest::status() const {
    const uint8_t* header = area + headerStart;
    return uint16_t(header[3] | (header[4] << 8));
}

void TrayRequest::keepErrorBit() {
    // Drops the other status bits: 8103h becomes 8000h, and 0100h becomes 0.
    putWord(area + headerStart + 3, uint16_t(status() & errorBit));
}

int chooseTrayDrive(const char* banner, uint16_t& drive) {
    uint16_t count = 0;
    // The first drive's number goes straight into `drive`, so with a single drive the answer is
    // already in place.
    cdromDriveCount(count, drive);
    if (count == 0) {
        reportError("Drive not ready!!!");
        return 0;
    }
    uint16_t first = drive;
    std::printf("%s", banner);
    if (count != 1) {
        std::printf("\nThere are drives number of %d from drive %c:\n", count, 'A' + first);
        std::printf("Input your desired close drive : ");
        int key = std::toupper(getch());
        // getch does not echo, so the key is shown here, in upper case.
        putch(key);
        consoleLineLeftOpen();
        // A letter that names no CD-ROM drive would reach no driver, and
        // the program would go on to say it had done its work.
        int number = key - 'A';
        if (number < first || number >= first + count) {
            reportError("No such drive!!!");
            return 0;
        }
        drive = uint16_t(number);
    }
    return 1;
}
