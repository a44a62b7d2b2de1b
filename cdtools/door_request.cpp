/*
 * Locks or unlocks a drive door by calling the CD-ROM driver itself. One zeroed block of low
 * memory holds two requests and the device list. The drive chosen at the keyboard selects a list
 * entry, which gives the subunit and the address of the driver's header, and that header gives the
 * two entry points. The media-changed query is sent first, then the lock request, whose status
 * alone decides the closing message and the exit code.
 */
#include "cdtools/door_request.h"

#include "cdtools/cdrom_extensions.h"
#include "cdtools/dos_console.h"
#include "pc/machine.h"

namespace {

// The program's static data in its data segment: the media-changed query
// (request A), the lock request (request B), each a 23-byte header with
// its 2-byte control block directly after the starting-sector field, and
// the device-list buffer.
constexpr uint16_t requestBytes = 24;
// Offsets into the one block: request A at 0, request B at 24 and the device list at 48, so the
// block takes 48 + 26 * 5 = 178 bytes.
constexpr uint16_t requestA = 0;
constexpr uint16_t requestB = requestA + requestBytes;
constexpr uint16_t controlBlockField = 22;
constexpr uint16_t deviceList = requestB + requestBytes;
// Room for every letter DOS has, so the extensions cannot write past it.
constexpr uint16_t deviceListEntries = 26;
constexpr uint16_t deviceListEntryBytes = 5;
constexpr uint16_t dataBytes = deviceList + deviceListEntries * deviceListEntryBytes;

constexpr uint8_t declaredHeaderLength = 23;
constexpr uint8_t commandIoctlInput = 3;
constexpr uint8_t commandIoctlOutput = 12;
constexpr uint8_t codeMediaChanged = 0x09;
constexpr uint8_t codeLockDoor = 0x01;
constexpr uint16_t errorBit = 0x8000;

const char banner[] = "\r\n Drive Door lock program VER 1.0 \n\r$";
const char noExtensions[] = "No MSCDEX is installed!\n\r$";
const char question[] = "Enter desired drive in drive name $";
const char wrongAnswer[] = "\r\n No such drive, try again\r\n$";

// Low byte first, whatever the alignment: the bytes 34h 12h give 1234h.
uint16_t wordAt(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

void putWord(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void writeDriveLine(uint8_t count, uint8_t first) {
    dosPrint("\r\nThere are drives number of $");
    // The tens digit is left out below 10, so 3 prints as "3" and 12 as "12".
    if (count >= 10) dosPutChar(char('0' + count / 10));
    dosPutChar(char('0' + count % 10));
    dosPrint(" from drive $");
    dosPutChar(char('A' + first));
    dosPrint(":\r\n$");
}

// The drive number a key names, or -1 for a key that names none.
int driveNamedBy(uint8_t key, uint8_t first) {
    // Enter stands for the first CD-ROM drive. Letters count from A = 0 in either case, so 'e' and
    // 'E' both give 4.
    if (key == 0x0D) return first;
    if (key >= 'a' && key <= 'z') return key - 'a';
    if (key >= 'A' && key <= 'Z') return key - 'A';
    return -1;
}

// Strategy routine with ES:BX = the request, then the interrupt routine.
void callDriver(uint16_t segment, uint16_t strategy, uint16_t interruptRoutine,
                uint16_t requestSegment, uint16_t requestOffset) {
    pc::Regs regs;
    regs.es = requestSegment;
    regs.bx = requestOffset;
    pc::farCall(segment, strategy, regs);
    // The interrupt routine is given no address: it works on the request the strategy call has
    // just left with the driver, so the two calls must keep this order.
    pc::Regs none;
    pc::farCall(segment, interruptRoutine, none);
}

}  // namespace

void runDoorProgram(uint8_t lockFlag, const char* successMessage, const char* failureMessage) {
    pc::LowBlock data = pc::allocateLow(dataBytes);
    uint8_t* base = data.pointer;
    // Zeroing clears both status words, and it makes a list entry that the extensions leave
    // unwritten read as the address 0:0, which is tested for below.
    for (uint16_t i = 0; i < dataBytes; ++i) base[i] = 0;
    uint8_t* queryRequest = base + requestA;
    uint8_t* lockRequest = base + requestB;
    queryRequest[0] = declaredHeaderLength;
    queryRequest[2] = commandIoctlInput;
    queryRequest[controlBlockField] = codeMediaChanged;
    lockRequest[0] = declaredHeaderLength;
    lockRequest[2] = commandIoctlOutput;
    lockRequest[controlBlockField] = codeLockDoor;
    lockRequest[controlBlockField + 1] = lockFlag;

    dosPrint(banner);
    uint16_t count16 = 0, first16 = 0;
    cdromDriveCount(count16, first16);
    if (count16 == 0) {
        dosPrint(noExtensions);
        dosTerminate(1);
    }
    uint8_t count = uint8_t(count16);
    uint8_t first = uint8_t(first16);

    uint8_t index = 0;
    for (;;) {
        writeDriveLine(count, first);
        // A single drive needs no question; index stays 0, the first entry of the list.
        if (count == 1) break;
        dosPrint(question);
        uint8_t key = dosReadKeyEcho();
        // Redirected input that has run out would be asked forever.
        if (key == keyEndOfInput) dosTerminate(1);
        int number = driveNamedBy(key, first);
        // With first 3 and count 2, the keys D and E pass and give index 0 and 1. The -1 for an
        // unknown key fails the lower bound.
        if (number >= first && number < first + count) {
            index = uint8_t(number - first);
            break;
        }
        dosPrint(wrongAnswer);
    }

    cdromDeviceList(data.segment, uint16_t(data.offset + deviceList));
    const uint8_t* entry = base + deviceList + index * deviceListEntryBytes;
    // The driver is called without the extensions in between, so the request itself has to name
    // the unit.
    lockRequest[1] = entry[0];
    uint16_t headerOffset = wordAt(entry + 1);
    uint16_t headerSegment = wordAt(entry + 3);
    if (headerOffset == 0 && headerSegment == 0) {
        dosPrint(noExtensions);
        dosTerminate(1);
    }
    const uint8_t* header = pc::farPointer(headerSegment, headerOffset);
    // The device header holds the strategy offset at byte 6 and the interrupt offset at byte 8,
    // both within the header's own segment.
    uint16_t strategy = wordAt(header + 6);
    uint16_t interruptRoutine = wordAt(header + 8);

    // The transfer address, offset then segment, points back into the same request at byte 22,
    // where its control block lies.
    putWord(queryRequest + 14, uint16_t(data.offset + requestA + controlBlockField));
    putWord(queryRequest + 16, data.segment);
    callDriver(headerSegment, strategy, interruptRoutine, data.segment,
               uint16_t(data.offset + requestA));

    putWord(lockRequest + 14, uint16_t(data.offset + requestB + controlBlockField));
    putWord(lockRequest + 16, data.segment);
    callDriver(headerSegment, strategy, interruptRoutine, data.segment,
               uint16_t(data.offset + requestB));

    // The driver writes its status word at byte 3 of the header; the top bit means the request
    // failed.
    if (wordAt(lockRequest + 3) & errorBit) {
        dosPrint(failureMessage);
        dosTerminate(1);
    }
    dosPrint(successMessage);
    dosTerminate(0);
}
