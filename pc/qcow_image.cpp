// QCOW and QCOW2 images (qemu), read through libqcow, what it is asked for
// checked first against the image's own tables (pc/qcow_layout.h); an
// overlay's backing file is taken from beside it. Encrypted images are
// refused: there is no way to give their password.
#include "pc/image_openers.h"

#ifdef QUARRIK_HAVE_LIBQCOW

#include <libqcow.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "pc/image_parents.h"
#include "pc/library_errors.h"
#include "pc/library_lock.h"
#include "pc/qcow_layout.h"

namespace pc {

namespace {

std::string reason(libqcow_error_t* error) {
    return libraryReason(error, libqcow_error_backtrace_sprint, libqcow_error_free);
}

struct QcowFile {
    libqcow_file_t* file = nullptr;
    bool opened = false;
    ~QcowFile() {
        libqcow_error_t* error = nullptr;
        if (opened) libqcow_file_close(file, &error);
        libqcow_error_free(&error);
        if (file) libqcow_file_free(&file, &error);
        libqcow_error_free(&error);
    }
};

class QcowImage : public ImageReader {
public:
    ~QcowImage() override {
        while (!chain_.empty()) chain_.erase(chain_.begin());
    }

    ssize_t readAt(uint64_t offset, void* into, size_t bytes) override {
        // What comes before the first damaged range: libqcow is never
        // asked for a cluster the file does not wholly hold.
        uint64_t end = offset + bytes;
        for (const auto& [first, last] : damaged_) {
            if (last <= offset || first >= end) continue;
            if (first <= offset) {
                errno = EIO;
                return -1;
            }
            end = first;
        }
        // Clusters that read as zeros are the machine's to give; libqcow
        // is asked only for what comes before the first of them.
        for (const auto& [first, last] : zeros_) {
            if (last <= offset || first >= end) continue;
            if (first <= offset) {
                const uint64_t zeroEnd = last < end ? last : end;
                std::memset(into, 0, size_t(zeroEnd - offset));
                return ssize_t(zeroEnd - offset);
            }
            end = first;
        }
        LibraryLock::Held held(lock_);
        libqcow_error_t* error = nullptr;
        ssize_t got = libqcow_file_read_buffer_at_offset(chain_.front()->file, into, size_t(end - offset),
                                                         off64_t(offset), &error);
        if (got < 0) {
            libqcow_error_free(&error);
            errno = EIO;
        }
        return got;
    }

    std::vector<std::unique_ptr<QcowFile>> chain_;  // the image, then its backing files
    // Of every file of the chain: a range a backing file cannot give is
    // refused though the overlay may hold it, which is rare and safe.
    ByteRanges damaged_;
    // Of the image itself; a backing file's are among the damaged, as an
    // overlay may hold data over them.
    ByteRanges zeros_;

private:
    LibraryLock lock_;
};

std::string backingName(libqcow_file_t* file) {
    libqcow_error_t* failure = nullptr;
    size_t size = 0;
    if (libqcow_file_get_utf8_backing_filename_size(file, &size, &failure) != 1 || size == 0 || size > 65536) {
        libqcow_error_free(&failure);
        return "";
    }
    std::vector<uint8_t> name(size + 1, 0);
    if (libqcow_file_get_utf8_backing_filename(file, name.data(), size, &failure) != 1) {
        libqcow_error_free(&failure);
        return "";
    }
    return reinterpret_cast<const char*>(name.data());
}

}  // namespace

std::unique_ptr<ImageReader> openQcowImage(const std::string& path, std::string& error) {
    auto image = std::make_unique<QcowImage>();
    std::string current = path;
    for (int depth = 0;; ++depth) {
        ByteRanges damaged, zeros;
        if (!qcowDamage(current, damaged, zeros, error)) {
            error = current + ": not a readable QCOW image: " + error;
            return nullptr;
        }
        image->damaged_.insert(image->damaged_.end(), damaged.begin(), damaged.end());
        if (depth == 0) image->zeros_ = zeros;
        else image->damaged_.insert(image->damaged_.end(), zeros.begin(), zeros.end());
        auto qcow = std::make_unique<QcowFile>();
        libqcow_error_t* failure = nullptr;
        if (libqcow_file_initialize(&qcow->file, &failure) != 1 ||
            libqcow_file_open(qcow->file, current.c_str(), LIBQCOW_OPEN_READ, &failure) != 1) {
            error = depth == 0 ? current + ": not a readable QCOW image: " + reason(failure)
                               : path + ": its backing file " + current +
                                     " cannot be read as a QCOW image: " + reason(failure);
            return nullptr;
        }
        qcow->opened = true;
        image->files.push_back(current);
        uint32_t encryption = 0;
        if (libqcow_file_get_encryption_method(qcow->file, &encryption, &failure) != 1) {
            error = current + ": " + reason(failure);
            return nullptr;
        }
        if (encryption != LIBQCOW_ENCRYPTION_METHOD_NONE) {
            error = current + ": an encrypted QCOW image, which cannot be read without its password";
            return nullptr;
        }
        if (!image->chain_.empty() &&
            libqcow_file_set_parent_file(image->chain_.back()->file, qcow->file, &failure) != 1) {
            error = path + ": its backing file " + current + " cannot be used: " + reason(failure);
            return nullptr;
        }
        image->chain_.push_back(std::move(qcow));
        std::string name = backingName(image->chain_.back()->file);
        if (name.empty()) break;
        if (depth + 1 >= maxParentDepth) {
            error = path + ": a chain of more than " + std::to_string(maxParentDepth) + " backing files";
            return nullptr;
        }
        std::string parent = parentBeside(current, name);
        if (::access(parent.c_str(), R_OK) != 0) {
            error = current + ": an overlay whose backing file " + name + " is not beside it (" + parent + ")";
            return nullptr;
        }
        current = parent;
    }
    libqcow_error_t* failure = nullptr;
    size64_t size = 0;
    if (libqcow_file_get_media_size(image->chain_.front()->file, &size, &failure) != 1) {
        error = path + ": the image does not say its size: " + reason(failure);
        return nullptr;
    }
    image->size = size;
    return image;
}

std::string qcowLibraryVersion() { return libqcow_get_version(); }

}  // namespace pc

#else

namespace pc {

std::unique_ptr<ImageReader> openQcowImage(const std::string& path, std::string& error) {
    error = path + ": a QCOW image, and this build has no libqcow to read it (install libqcow-dev and build again)";
    return nullptr;
}

std::string qcowLibraryVersion() { return ""; }

}  // namespace pc

#endif
