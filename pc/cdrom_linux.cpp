// A real drive: the requests become the kernel's CD-ROM ioctls on a
// device such as /dev/sr0.
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/cdrom_drive.h"

namespace pc {

namespace {

// A drive without a disc or busy moving its tray is "not ready"; every
// other refusal of the kernel is a general failure.
uint16_t statusFor(int result) {
    if (result >= 0) return statusDone;
    if (errno == ENOMEDIUM || errno == EBUSY || errno == EAGAIN) return failedWith(errorNotReady);
    return failedWith(errorGeneralFailure);
}

class LinuxDrive : public CdromDrive {
public:
    explicit LinuxDrive(int descriptor) : fd(descriptor) {}
    ~LinuxDrive() override { ::close(fd); }

    uint16_t eject() override { return statusFor(::ioctl(fd, CDROMEJECT)); }
    uint16_t closeTray() override { return statusFor(::ioctl(fd, CDROMCLOSETRAY)); }
    uint16_t lockDoor(bool locked) override {
        return statusFor(::ioctl(fd, CDROM_LOCKDOOR, locked ? 1 : 0));
    }
    uint16_t mediaChanged(uint8_t& answer) override {
        int result = ::ioctl(fd, CDROM_MEDIA_CHANGED, CDSL_CURRENT);
        if (result < 0) answer = mediaChangeUnknown;
        else answer = result ? mediaHasChanged : mediaNotChanged;
        return statusFor(result);
    }

private:
    int fd;
};

}  // namespace

std::unique_ptr<CdromDrive> openLinuxDrive(const std::string& path, std::string& error) {
    // O_NONBLOCK opens a drive without a disc and keeps the kernel from
    // closing an open tray on its own.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::ioctl(fd, CDROM_GET_CAPABILITY) < 0) {
        ::close(fd);
        error = path + " is not a CD-ROM drive";
        return nullptr;
    }
    return std::make_unique<LinuxDrive>(fd);
}

}  // namespace pc
