// QCOW and QCOW2 images (qemu), read through libqcow, what it is asked for
// checked first against the image's own tables (pc/qcow_layout.h); an
// overlay's backing file is taken from beside it. Encrypted images are
// refused: there is no way to give their password. Once the tables are
// checked, the image's plain clusters are read from the file as a raw
// image is, and what reads as zeros is given without the library:
// libqcow copies every cluster through a cache of its own, which made a
// whole read slower than qemu's.
#include "pc/image_openers.h"

#ifdef QUARRIK_HAVE_LIBQCOW

#include <fcntl.h>
#include <libqcow.h>
#include <unistd.h>

#include <algorithm>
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
        if (fd_ >= 0) ::close(fd_);
    }

    ssize_t readAt(uint64_t offset, void* into, size_t bytes) override {
        // What comes before the first damaged range: libqcow is never
        // asked for a cluster the file does not wholly hold.
        uint64_t end = offset + bytes;
        if (const auto* bad = firstOverlap(damaged_, offset, end)) {
            if (bad->first <= offset) {
                errno = EIO;
                return -1;
            }
            end = bad->first;
        }
        // Clusters that read as zeros are the machine's to give, without
        // the library's lock or copy; libqcow reads what lies between.
        // Plain clusters in runs come from the file itself.
        auto* out = static_cast<uint8_t*>(into);
        uint64_t at = offset;
        while (at < end) {
            uint64_t stop = end;
            const auto* zero = firstOverlap(zeros_, at, end);
            if (zero && zero->first <= at) {
                stop = zero->second < end ? zero->second : end;
                std::memset(out + (at - offset), 0, size_t(stop - at));
                at = stop;
                continue;
            }
            if (zero) stop = zero->first;
            const QcowRanges::DirectRun* run = directRunAt(at, stop);
            ssize_t got;
            if (run && run->first <= at) {
                if (run->end < stop) stop = run->end;
                got = ::pread(fd_, out + (at - offset), size_t(stop - at), off_t(run->fileOffset + (at - run->first)));
                if (got < 0) errno = EIO;
            } else {
                if (run) stop = run->first;
                got = readLibrary(at, out + (at - offset), size_t(stop - at));
            }
            if (got < 0) {
                if (at == offset) return -1;
                break;
            }
            at += uint64_t(got);
            if (at < stop) break;  // cut short: the caller asks again for the rest
        }
        return ssize_t(at - offset);
    }

    std::vector<std::unique_ptr<QcowFile>> chain_;  // the image, then its backing files
    // Of every file of the chain: a range a backing file cannot give is
    // refused though the overlay may hold it, which is rare and safe.
    ByteRanges damaged_;
    // What reads as zeros: the image's clusters marked so, and, without a
    // backing file, those it does not hold. A backing file's marked ones
    // are among the damaged, as an overlay may hold data over them.
    ByteRanges zeros_;

    std::vector<QcowRanges::DirectRun> direct_;  // of the image itself, in order
    int fd_ = -1;                                // the image, for them

private:
    // The first run that reaches into [offset, end), or null.
    const QcowRanges::DirectRun* directRunAt(uint64_t offset, uint64_t end) const {
        auto it = std::upper_bound(direct_.begin(), direct_.end(), offset,
                                   [](uint64_t at, const QcowRanges::DirectRun& r) { return at < r.end; });
        return it != direct_.end() && it->first < end ? &*it : nullptr;
    }

    ssize_t readLibrary(uint64_t offset, uint8_t* into, size_t bytes) {
        LibraryLock::Held held(lock_);
        libqcow_error_t* error = nullptr;
        ssize_t got = libqcow_file_read_buffer_at_offset(chain_.front()->file, into, bytes, off64_t(offset), &error);
        if (got < 0) {
            libqcow_error_free(&error);
            errno = EIO;
        }
        return got;
    }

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
    ByteRanges damaged, unallocated;
    for (int depth = 0;; ++depth) {
        QcowRanges ranges;
        if (!qcowLayout(current, ranges, error)) {
            error = current + ": not a readable QCOW image: " + error;
            return nullptr;
        }
        damaged.insert(damaged.end(), ranges.damaged.begin(), ranges.damaged.end());
        if (depth == 0) {
            image->zeros_ = ranges.zeros;
            unallocated = ranges.unallocated;
            image->direct_ = std::move(ranges.direct);
            image->fd_ = ::open(current.c_str(), O_RDONLY | O_CLOEXEC);
            if (image->fd_ < 0) image->direct_.clear();
        } else {
            damaged.insert(damaged.end(), ranges.zeros.begin(), ranges.zeros.end());
        }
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
    // Only an image alone has nothing behind what it does not hold.
    if (image->chain_.size() == 1) image->zeros_.insert(image->zeros_.end(), unallocated.begin(), unallocated.end());
    image->zeros_ = mergedRanges(std::move(image->zeros_));
    image->damaged_ = mergedRanges(std::move(damaged));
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
