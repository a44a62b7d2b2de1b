// Which kind of disk image a file is, told by its content (the signatures
// the formats begin or end with), never by its name; only a split raw
// image, which has none, is known by its segments' names. A file that is
// none of the containers is a raw image, as dd makes.
#include "pc/image_formats.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/chunk_cache.h"
#include "pc/image_openers.h"

namespace pc {

namespace {

enum class Kind { raw, ewf, ewf2, logicalEvidence, vhd, vmdk, qcow };

// The signatures, each at the start of the file but the fixed VHD's,
// whose footer is its last sector.
constexpr char ewfSignature[8] = {'E', 'V', 'F', 0x09, 0x0D, 0x0A, char(0xFF), 0x00};
constexpr char ewf2Signature[8] = {'E', 'V', 'F', '2', 0x0D, 0x0A, char(0x81), 0x00};
constexpr char logicalSignature[8] = {'L', 'V', 'F', 0x09, 0x0D, 0x0A, char(0xFF), 0x00};
constexpr char logical2Signature[8] = {'L', 'E', 'F', '2', 0x0D, 0x0A, char(0x81), 0x00};
constexpr char vhdxSignature[8] = {'v', 'h', 'd', 'x', 'f', 'i', 'l', 'e'};
constexpr char vhdFooter[8] = {'c', 'o', 'n', 'e', 'c', 't', 'i', 'x'};
constexpr char vmdkSparse[4] = {'K', 'D', 'M', 'V'};
constexpr char vmdkEsxSparse[4] = {'C', 'O', 'W', 'D'};
constexpr char vmdkDescriptor[] = "# Disk DescriptorFile";
constexpr char qcowSignature[4] = {'Q', 'F', 'I', char(0xFB)};

template <size_t n>
bool startsWith(const uint8_t* bytes, size_t have, const char (&signature)[n], size_t length = n) {
    return have >= length && std::memcmp(bytes, signature, length) == 0;
}

Kind kindOf(const uint8_t* head, size_t headBytes, const uint8_t* tail, size_t tailBytes) {
    if (startsWith(head, headBytes, ewfSignature)) return Kind::ewf;
    if (startsWith(head, headBytes, ewf2Signature)) return Kind::ewf2;
    if (startsWith(head, headBytes, logicalSignature) || startsWith(head, headBytes, logical2Signature))
        return Kind::logicalEvidence;
    if (startsWith(head, headBytes, vhdxSignature) || startsWith(head, headBytes, vhdFooter)) return Kind::vhd;
    if (startsWith(head, headBytes, vmdkSparse) || startsWith(head, headBytes, vmdkEsxSparse) ||
        startsWith(head, headBytes, vmdkDescriptor, sizeof vmdkDescriptor - 1))
        return Kind::vmdk;
    if (startsWith(head, headBytes, qcowSignature)) return Kind::qcow;
    if (startsWith(tail, tailBytes, vhdFooter)) return Kind::vhd;
    return Kind::raw;
}

std::string withVersion(const char* library, const std::string& version) {
    return version.empty() ? std::string("not in this build (") + library + ")" : library + (" " + version);
}

}  // namespace

std::unique_ptr<ImageReader> openDiskImage(const std::string& path, std::string& error) {
    // Opened without blocking, so that a FIFO or a device that waits for
    // a partner reaches the check below instead of stopping the start.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        ::close(fd);
        return nullptr;
    };
    struct stat st{};
    if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
    if (!S_ISBLK(st.st_mode) && !S_ISREG(st.st_mode)) return fail("not a disk image or block device");
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    uint64_t size = 0;
    if (S_ISBLK(st.st_mode)) {
        if (::ioctl(fd, BLKGETSIZE64, &size) != 0)
            return fail(std::string("cannot read the device size: ") + std::strerror(errno));
    } else {
        size = uint64_t(st.st_size);
    }
    if (size < imageSectorBytes) return fail("smaller than one sector");
    uint8_t head[imageSectorBytes], tail[imageSectorBytes];
    if (::pread(fd, head, imageSectorBytes, 0) != ssize_t(imageSectorBytes))
        return fail(std::string("cannot be read: ") + std::strerror(errno));
    // A fixed VHD is a raw disk with a footer after it. A device's last
    // sector is left alone: a bad spot there would stop the start.
    size_t tailBytes = 0;
    if (S_ISREG(st.st_mode) && size >= 2 * imageSectorBytes &&
        ::pread(fd, tail, imageSectorBytes, off_t(size - imageSectorBytes)) == ssize_t(imageSectorBytes))
        tailBytes = imageSectorBytes;

    switch (kindOf(head, imageSectorBytes, tail, tailBytes)) {
    case Kind::raw:
        break;
    case Kind::ewf:
    case Kind::ewf2:
        ::close(fd);
        return openEwfImage(path, error);
    case Kind::logicalEvidence:
        return fail("a logical evidence file (L01/Lx01): it holds files, not a disk");
    case Kind::vhd:
        ::close(fd);
        return openVhdImage(path, error);
    case Kind::vmdk:
        ::close(fd);
        return openVmdkImage(path, error);
    case Kind::qcow:
        ::close(fd);
        return openQcowImage(path, error);
    }
    if (S_ISREG(st.st_mode)) {
        error.clear();
        std::unique_ptr<ImageReader> split = openSplitImage(path, error);
        if (split || !error.empty()) {
            ::close(fd);
            return split;
        }
    }
    return openRawImage(fd, path, size);
}

std::string imageFormatsHelp() {
    return "Disk images are told by their content: raw images and block devices; split raw\n"
           "images (give NAME.001); partition images (an NTFS or FAT boot sector first),\n"
           "shown as a disk that holds the partition; and, read-only through their\n"
           "libraries:\n"
           "  E01 (EnCase, with its segments)     " + withVersion("libewf", ewfLibraryVersion()) + "\n" +
           "  VHD, VHDX (parent beside a child)   " + withVersion("libvhdi", vhdLibraryVersion()) + "\n" +
           "  VMDK (sparse, flat, split)          " + withVersion("libvmdk", vmdkLibraryVersion()) + "\n" +
           "  QCOW, QCOW2 (backing file beside)   " + withVersion("libqcow", qcowLibraryVersion()) + "\n";
}

}  // namespace pc
