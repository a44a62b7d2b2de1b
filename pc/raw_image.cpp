// A raw image file or a block device: the disk's bytes as they lie.
#include <sys/stat.h>
#include <unistd.h>

#include "pc/image_openers.h"

namespace pc {

namespace {

class RawImage : public ImageReader {
public:
    explicit RawImage(int fd) : fd_(fd) {}
    ~RawImage() override { ::close(fd_); }

    ssize_t readAt(uint64_t offset, void* into, size_t bytes) override {
        return ::pread(fd_, into, bytes, off_t(offset));
    }
    // A device cannot shrink; a file can, while the program reads it.
    bool reaches(uint64_t end) override {
        struct stat st{};
        if (::fstat(fd_, &st) != 0) return false;
        return !S_ISREG(st.st_mode) || uint64_t(st.st_size) >= end;
    }
    bool shortMeansEnd() const override { return true; }
    bool readsOneAtATime() const override { return false; }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<ImageReader> openRawImage(int fd, const std::string& path, uint64_t size) {
    auto image = std::make_unique<RawImage>(fd);
    image->size = size;
    image->files.push_back(path);
    return image;
}

}  // namespace pc
