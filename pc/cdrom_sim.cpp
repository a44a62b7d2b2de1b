// A simulated CD-ROM drive for tests and demonstrations: a tray, a door
// lock and the media-changed flag, with faults that can be switched on.
#include <cerrno>
#include <cstdlib>

#include "pc/cdrom_drive.h"

namespace pc {

namespace {

// Pure state with no device behind it. openSimulatedDrive sets the starting values straight from
// the options; after that the requests change them.
class SimulatedDrive : public CdromDrive {
public:
    bool trayOpen = false;
    bool locked = false;
    bool changed = false;
    bool hidden = false;
    unsigned long failuresLeft = 0;
    std::string log;

    uint16_t eject() override {
        // The lock is what keeps the tray in; a locked door refuses.
        if (locked) return failedWith(errorGeneralFailure);
        // The flag is raised when the tray really moves. Ejecting with the tray already open
        // leaves it alone, and closeTray does the same for a closed one.
        if (!trayOpen) changed = true;
        trayOpen = true;
        return statusDone;
    }

    uint16_t closeTray() override {
        if (trayOpen) changed = true;
        trayOpen = false;
        return statusDone;
    }

    uint16_t lockDoor(bool lock) override {
        locked = lock;
        return statusDone;
    }

    uint16_t mediaChanged(uint8_t& answer) override {
        answer = changed ? mediaHasChanged : mediaNotChanged;
        // Asking clears the flag: after an eject the first query answers FFh and the next 01h,
        // until the tray moves again.
        changed = false;
        return statusDone;
    }

    uint16_t injectedFault() override {
        if (failuresLeft == 0) return 0;
        // With fail=2 the first two requests, whatever they ask, return 8102h (error, done, not
        // ready) and the third is served.
        --failuresLeft;
        return failedWith(errorNotReady);
    }

    bool unlisted() const override { return hidden; }
    std::string logPath() const override { return log; }

    std::string describeState() const override {
        return std::string(trayOpen ? "tray open" : "tray closed") +
               (locked ? ", door locked" : ", door unlocked");
    }
};

}  // namespace

std::unique_ptr<CdromDrive> openSimulatedDrive(const std::string& options, std::string& error) {
    auto drive = std::make_unique<SimulatedDrive>();
    size_t start = 0;
    while (start < options.size()) {
        size_t end = options.find(',', start);
        if (end == std::string::npos) end = options.size();
        std::string option = options.substr(start, end - start);
        // Steps over the comma. After the last option this is past the end of the text, which
        // stops the loop.
        start = end + 1;
        if (option == "locked") {
            drive->locked = true;
        } else if (option == "open") {
            drive->trayOpen = true;
        } else if (option == "changed") {
            drive->changed = true;
        } else if (option == "unlisted") {
            drive->hidden = true;
        } else if (option.rfind("fail=", 0) == 0) {
            std::string count = option.substr(5);
            char* stop = nullptr;
            errno = 0;
            unsigned long value = std::strtoul(count.c_str(), &stop, 10);
            // The sign is refused because strtoul would turn "-1" into a huge count. Text after
            // the digits and overflow are refused too.
            if (count.empty() || count[0] == '-' || *stop != '\0' || errno != 0) {
                error = "fail= needs a number of requests, not '" + count + "'";
                return nullptr;
            }
            drive->failuresLeft = value;
        } else if (option.rfind("log=", 0) == 0 && option.size() > 4) {
            drive->log = option.substr(4);
        } else {
            error = "unknown option '" + option +
                    "' of a simulated drive (locked, open, changed, unlisted, fail=N, log=FILE)";
            return nullptr;
        }
    }
    return drive;
}

}  // namespace pc
