// A differencing VHD read here rather than by libvhdi, whose version of
// Debian 12 (20210425) takes every sector after a marked one in the same
// byte of a block's bitmap for the child's, and so reads zeros where the
// parent has data. The child's blocks, bitmaps and block table are read
// from its file; what a bitmap leaves to the parent is read from the
// parent image, found beside the child and opened as any VHD.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "pc/image_openers.h"
#include "pc/image_parents.h"
#include "pc/library_lock.h"
#include "pc/vhd_layout.h"

namespace pc {

namespace {

using namespace vhdLayout;

class VhdDifferencing : public ImageReader {
public:
    ~VhdDifferencing() override {
        if (fd_ >= 0) ::close(fd_);
    }

    ssize_t readAt(uint64_t offset, void* into, size_t bytes) override {
        if (offset >= size) return 0;
        if (bytes > size - offset) bytes = size_t(size - offset);
        auto* out = static_cast<uint8_t*>(into);
        size_t done = 0;
        while (done < bytes) {
            // A run of sectors from one place: the child's block or the
            // parent, up to the end of the block.
            const uint64_t at = offset + done;
            const uint64_t block = at / blockBytes_;
            const uint64_t inBlock = at % blockBytes_;
            uint64_t runEnd = blockBytes_ - inBlock;
            if (runEnd > bytes - done) runEnd = bytes - done;
            const uint32_t entry = table_[block];
            ssize_t got = -1;
            if (entry == unusedBlock) {
                got = parent_->readAt(at, out + done, size_t(runEnd));
            } else {
                std::vector<uint8_t> bitmap;
                if (!readBitmap(entry, bitmap)) break;
                const uint64_t first = inBlock / sectorBytes;
                const bool present = marked(bitmap, first);
                uint64_t length = 0;
                while (length < runEnd) {
                    const uint64_t sector = (inBlock + length) / sectorBytes;
                    if (marked(bitmap, sector) != present) break;
                    length += sectorBytes - (inBlock + length) % sectorBytes;
                }
                if (length > runEnd) length = runEnd;
                if (present) {
                    const uint64_t from = uint64_t(entry) * sectorBytes + bitmapBytes_ + inBlock;
                    got = ::pread(fd_, out + done, size_t(length), off_t(from));
                } else {
                    got = parent_->readAt(at, out + done, size_t(length));
                }
                runEnd = length;
            }
            if (got <= 0) break;
            done += size_t(got);
            if (uint64_t(got) < runEnd) break;
        }
        if (done == 0 && bytes > 0) {
            errno = EIO;
            return -1;
        }
        return ssize_t(done);
    }

    int fd_ = -1;
    uint64_t fileSize_ = 0;
    uint64_t blockBytes_ = 0;
    uint64_t bitmapBytes_ = 0;
    std::vector<uint32_t> table_;
    std::unique_ptr<ImageReader> parent_;

private:
    // The first sector of a block is the highest bit of its bitmap's first
    // byte.
    static bool marked(const std::vector<uint8_t>& bitmap, uint64_t sector) {
        return bitmap[sector / 8] & (0x80 >> (sector % 8));
    }

    // The bitmap of the block at sector `entry` of the file: the last one
    // read is kept, as a walk reads one block's sectors after another.
    bool readBitmap(uint32_t entry, std::vector<uint8_t>& bitmap) {
        LibraryLock::Held held(lock_);
        if (entry != lastEntry_) {
            const uint64_t from = uint64_t(entry) * sectorBytes;
            if (from > fileSize_ || bitmapBytes_ > fileSize_ - from) return false;
            lastBitmap_.assign(bitmapBytes_, 0);
            if (::pread(fd_, lastBitmap_.data(), bitmapBytes_, off_t(from)) != ssize_t(bitmapBytes_)) {
                lastEntry_ = unusedBlock;
                return false;
            }
            lastEntry_ = entry;
        }
        bitmap = lastBitmap_;
        return true;
    }

    LibraryLock lock_;
    uint32_t lastEntry_ = unusedBlock;
    std::vector<uint8_t> lastBitmap_;
};

}  // namespace

std::unique_ptr<ImageReader> openVhdDifferencing(const std::string& path, int depth, std::string& error) {
    auto image = std::make_unique<VhdDifferencing>();
    image->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (image->fd_ < 0 || ::fstat(image->fd_, &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    image->fileSize_ = uint64_t(st.st_size);
    image->files.push_back(path);
    VhdHeaders headers;
    if (!readVhdHeaders(image->fd_, image->fileSize_, headers, error)) {
        error = path + ": " + error;
        return nullptr;
    }
    image->size = headers.currentSize;
    image->blockBytes_ = headers.blockBytes;
    image->bitmapBytes_ = headers.bitmapBytes;
    image->table_ = std::move(headers.table);

    if (headers.parentName.empty()) {
        error = path + ": a differencing image that does not name its parent";
        return nullptr;
    }
    const std::string parentPath = parentBeside(path, headers.parentName);
    if (depth + 1 >= maxParentDepth) {
        error = path + ": a chain of more than " + std::to_string(maxParentDepth) + " differencing images";
        return nullptr;
    }
    if (::access(parentPath.c_str(), R_OK) != 0) {
        error = path + ": a differencing image whose parent " + headers.parentName + " is not beside it (" +
                parentPath + ")";
        return nullptr;
    }
    uint8_t parentId[16] = {};
    if (!readVhdIdentifier(parentPath, parentId) || std::memcmp(parentId, headers.parentId, 16) != 0) {
        error = path + ": its parent " + parentPath + " is another disk (its identifier is not the one the child names)";
        return nullptr;
    }
    image->parent_ = openVhdChain(parentPath, depth + 1, error);
    if (!image->parent_) return nullptr;
    if (image->parent_->size < image->size) {
        error = path + ": its parent " + parentPath + " is smaller than the child";
        return nullptr;
    }
    for (std::string& file : image->parent_->files) image->files.push_back(file);
    return image;
}

}  // namespace pc
