// The CD-ROM drives behind the machine's CD-ROM device drivers, and the
// drivers themselves. A driver is a DOS character device with its header
// in conventional memory; each of its drives is one subunit. The DOS
// CD-ROM extensions (pc/cdrom.cpp) give every drive a letter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc {

// Request status words as a device driver returns them: bit 15 error,
// bit 8 done, the low byte the DOS device error code.
constexpr uint16_t statusDone = 0x0100;
constexpr uint16_t statusError = 0x8000;
constexpr uint16_t errorUnknownUnit = 0x01;
constexpr uint16_t errorNotReady = 0x02;
constexpr uint16_t errorUnknownCommand = 0x03;
constexpr uint16_t errorGeneralFailure = 0x0C;
constexpr uint16_t failedWith(uint16_t code) { return statusError | statusDone | code; }

// Answers of the media-changed query.
constexpr uint8_t mediaNotChanged = 0x01;
constexpr uint8_t mediaChangeUnknown = 0x00;
constexpr uint8_t mediaHasChanged = 0xFF;

// One drive. Every operation returns the status word of its request.
class CdromDrive {
public:
    virtual ~CdromDrive() = default;

    virtual uint16_t eject() = 0;
    virtual uint16_t closeTray() = 0;
    virtual uint16_t lockDoor(bool locked) = 0;
    virtual uint16_t mediaChanged(uint8_t& answer) = 0;

    // A fault to answer the next request with instead of serving it; 0
    // when the request is to be served.
    virtual uint16_t injectedFault() { return 0; }
    // Whether the extensions leave the drive's device-list entry empty.
    virtual bool unlisted() const { return false; }
    // Where each request to the drive is written down ("" for nowhere),
    // and the drive's state as that record shows it.
    virtual std::string logPath() const { return ""; }
    virtual std::string describeState() const { return ""; }
};

// A CD-ROM device driver: its device header and its strategy and
// interrupt routines live in conventional memory.
class CdromDriver {
public:
    // `name` is the 8-character device name in the header.
    explicit CdromDriver(const char* name);

    // Adds a drive as the next subunit and returns its number.
    uint8_t addDrive(std::unique_ptr<CdromDrive> drive, char letter);
    CdromDrive& drive(uint8_t subunit) { return *units[subunit].drive; }

    uint16_t headerSegment() const { return segment; }
    uint16_t headerOffset() const { return 0; }

private:
    // The strategy routine keeps the request header it is given; the
    // interrupt routine serves it.
    void takeRequest(uint8_t* header, uint16_t es, uint16_t bx, bool inMemory);
    void serveRequest();

    struct Unit {
        std::unique_ptr<CdromDrive> drive;
        char letter;
    };

    uint16_t serve(Unit& unit, uint8_t* header, uint8_t* controlBlock, size_t controlBytes);
    void record(const Unit& unit, const std::vector<uint8_t>& header,
                const std::vector<uint8_t>& control, uint32_t controlAddress,
                uint16_t status) const;

    uint16_t segment = 0;
    std::vector<Unit> units;
    uint8_t* request = nullptr;  // what the strategy routine was given
    uint16_t requestEs = 0, requestBx = 0;
    bool requestInMemory = false;
};

// The two kinds of drive, made from the text after "X=" of --cdrom.
// nullptr and `error` set when the text does not describe a usable drive.
std::unique_ptr<CdromDrive> openSimulatedDrive(const std::string& options,
                                               std::string& error);  // pc/cdrom_sim.cpp
std::unique_ptr<CdromDrive> openLinuxDrive(const std::string& path,
                                           std::string& error);  // pc/cdrom_linux.cpp

}  // namespace pc
