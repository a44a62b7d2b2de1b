// E01 images (EnCase and ewfacquire), their segments found beside the
// first, read through libewf, their sections and tables checked first
// (pc/ewf_layout.h). A chunk whose segment is missing, cut short or
// damaged reads as zeros there, and libewf lists its sectors as checksum
// errors: those sectors fail to read, as a bad spot on a device.
#include "pc/image_openers.h"

#ifdef QUARRIK_HAVE_LIBEWF

#include <libewf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "pc/ewf_layout.h"
#include "pc/library_errors.h"
#include "pc/library_lock.h"

namespace pc {

namespace {

constexpr uint32_t maxSectorBytes = 4096;
constexpr uint32_t maxChunkBytes = 32768u * maxSectorBytes;

std::string reason(libewf_error_t* error) {
    return libraryReason(error, libewf_error_backtrace_sprint, libewf_error_free);
}

class EwfImage : public ImageReader {
public:
    ~EwfImage() override {
        libewf_error_t* error = nullptr;
        if (handle_) {
            if (opened_) libewf_handle_close(handle_, &error);
            libewf_error_free(&error);
            libewf_handle_free(&handle_, &error);
            libewf_error_free(&error);
        }
    }

    ssize_t readAt(uint64_t offset, void* into, size_t bytes) override {
        LibraryLock::Held held(lock_);
        // Sectors known to be bad fail at once: the program asks for each
        // of them a hundred times over.
        size_t good = goodBytesFrom(offset, bytes);
        if (good == 0) {
            errno = EIO;
            return -1;
        }
        libewf_error_t* error = nullptr;
        ssize_t got = libewf_handle_read_random(handle_, into, good, off64_t(offset), &error);
        if (got < 0) {
            libewf_error_free(&error);
            errno = EIO;
            return -1;
        }
        noteChecksumErrors();
        size_t whole = goodBytesFrom(offset, size_t(got));
        if (whole == 0) {
            errno = EIO;
            return -1;
        }
        return ssize_t(whole);
    }

    libewf_handle_t* handle_ = nullptr;
    bool opened_ = false;
    uint32_t bytesPerSector_ = 512;
    // Byte ranges [first, last) that fail: the first tableDamage_ are
    // chunks whose tables cannot be right (never asked of libewf), the
    // others those libewf found bad.
    std::vector<std::pair<uint64_t, uint64_t>> bad_;
    size_t tableDamage_ = 0;

private:
    // How many of the `bytes` from `offset` come before the first bad
    // range.
    size_t goodBytesFrom(uint64_t offset, size_t bytes) const {
        uint64_t end = offset + bytes;
        for (const auto& [first, last] : bad_) {
            if (last <= offset || first >= end) continue;
            if (first <= offset) return 0;
            end = first;
        }
        return size_t(end - offset);
    }

    // libewf finds bad chunks as it reads them, and lists the sectors of
    // each read that met one; a read next to a listed range makes that
    // range longer rather than adding one, so the whole list is read anew.
    void noteChecksumErrors() {
        libewf_error_t* error = nullptr;
        uint32_t count = 0;
        if (libewf_handle_get_number_of_checksum_errors(handle_, &count, &error) != 1) {
            libewf_error_free(&error);
            return;
        }
        if (count == 0) return;
        bad_.resize(tableDamage_);
        for (uint32_t i = 0; i < count; ++i) {
            uint64_t start = 0, sectors = 0;
            if (libewf_handle_get_checksum_error(handle_, i, &start, &sectors, &error) != 1) {
                libewf_error_free(&error);
                continue;
            }
            bad_.push_back({start * bytesPerSector_, (start + sectors) * bytesPerSector_});
        }
    }

    LibraryLock lock_;
};

// Whether the file begins as an EWF version 2 segment (Ex01).
bool versionTwo(const std::string& path) {
    static const char signature[8] = {'E', 'V', 'F', '2', 0x0D, 0x0A, char(0x81), 0x00};
    char head[8] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bool two = std::fread(head, 1, sizeof head, file) == sizeof head && std::memcmp(head, signature, 8) == 0;
    std::fclose(file);
    return two;
}

}  // namespace

std::unique_ptr<ImageReader> openEwfImage(const std::string& path, std::string& error) {
    libewf_error_t* failure = nullptr;
    int signature = libewf_check_file_signature(path.c_str(), &failure);
    libewf_error_free(&failure);
    if (signature != 1) {
        error = path + (versionTwo(path) ? ": an Ex01 image (EWF version 2), which libewf " +
                                               std::string(libewf_get_version()) + " cannot read"
                                         : ": not an EWF image libewf can read");
        return nullptr;
    }
    char** names = nullptr;
    int count = 0;
    if (libewf_glob(path.c_str(), path.size(), LIBEWF_FORMAT_UNKNOWN, &names, &count, &failure) != 1) {
        error = path + ": its segments cannot be found: " + reason(failure);
        return nullptr;
    }
    auto image = std::make_unique<EwfImage>();
    for (int i = 0; i < count; ++i) image->files.push_back(names[i]);
    std::string unsound;
    if (!ewfSegmentsSound(image->files, unsound)) {
        libewf_error_t* ignored = nullptr;
        libewf_glob_free(names, count, &ignored);
        libewf_error_free(&ignored);
        error = path + ": not a readable E01 image: " + unsound;
        return nullptr;
    }
    bool ok = libewf_handle_initialize(&image->handle_, &failure) == 1 &&
              libewf_handle_open(image->handle_, names, count, LIBEWF_OPEN_READ, &failure) == 1;
    libewf_error_t* ignored = nullptr;
    libewf_glob_free(names, count, &ignored);
    libewf_error_free(&ignored);
    if (!ok) {
        error = path + ": not a readable E01 image: " + reason(failure);
        return nullptr;
    }
    image->opened_ = true;
    size64_t size = 0;
    if (libewf_handle_get_media_size(image->handle_, &size, &failure) != 1 ||
        libewf_handle_get_bytes_per_sector(image->handle_, &image->bytesPerSector_, &failure) != 1) {
        error = path + ": the E01 image does not say its size: " + reason(failure);
        return nullptr;
    }
    // libewf takes a chunk's size from the image and allocates it at the
    // first read: a damaged volume section would have it take gigabytes.
    // Imagers write at most 32768 sectors of 4096 bytes.
    uint32_t chunkBytes = 0;
    if (libewf_handle_get_chunk_size(image->handle_, &chunkBytes, &failure) != 1 ||
        chunkBytes > maxChunkBytes || image->bytesPerSector_ > maxSectorBytes) {
        error = path + ": the E01 image's chunks are said to be " + std::to_string(chunkBytes) +
                " bytes and its sectors " + std::to_string(image->bytesPerSector_) + ", more than any imager makes";
        libewf_error_free(&failure);
        return nullptr;
    }
    if (image->bytesPerSector_ == 0) image->bytesPerSector_ = 512;
    image->size = size;
    ewfDamage(image->files, chunkBytes, image->bad_);
    image->tableDamage_ = image->bad_.size();
    return image;
}

std::string ewfLibraryVersion() { return libewf_get_version(); }

}  // namespace pc

#else

namespace pc {

std::unique_ptr<ImageReader> openEwfImage(const std::string& path, std::string& error) {
    error = path + ": an E01 image, and this build has no libewf to read it (install libewf-dev and build again)";
    return nullptr;
}

std::string ewfLibraryVersion() { return ""; }

}  // namespace pc

#endif
