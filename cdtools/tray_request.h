// cdeject and cdclose: the static request area of each program, its IOCTL
// control blocks followed by the request header, in the program's data
// segment so that the header's transfer address is a real far address.
#pragma once

#include <cstdint>

class TrayRequest {
public:
    static constexpr uint8_t headerLength = 27;
    static constexpr uint16_t errorBit = 0x8000;

    // `controlBytes`: the size of all the program's control blocks.
    explicit TrayRequest(uint16_t controlBytes);

    // Fills the header for an IOCTL output request whose control block
    // starts `controlOffset` bytes into the area, `bytes` long, with
    // function code `code`, and sends it to `drive` through the extensions.
    // The status word and the reserved bytes are not written, nor any
    // control-block byte after the code.
    void send(uint16_t drive, uint16_t controlOffset, uint8_t code, uint16_t bytes);

    uint16_t status() const;
    void keepErrorBit();

private:
    uint16_t segment;
    uint16_t areaOffset;
    uint16_t headerStart;  // bytes into the area
    uint8_t* area;
};

// The start common to both programs: the drive count, the banner and, when
// there are several drives, the question. Returns 0 with the failure
// reported when there is no drive to act on, else 1 and the drive number.
int chooseTrayDrive(const char* banner, uint16_t& drive);
