// VHD (Virtual PC, Hyper-V) and VHDX images, fixed, dynamic or
// differencing. A differencing VHD is read by pc/vhd_differencing.cpp;
// every other kind through libvhdi, a differencing VHDX with its parent
// taken from beside it by the name it gives.
#include "pc/image_openers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/vhd_layout.h"

#ifdef QUARRIK_HAVE_LIBVHDI

#include <libvhdi.h>

#include <vector>

#include "pc/image_parents.h"
#include "pc/library_errors.h"
#include "pc/library_lock.h"

namespace pc {

namespace {

std::string reason(libvhdi_error_t* error) {
    return libraryReason(error, libvhdi_error_backtrace_sprint, libvhdi_error_free);
}

// One file of the chain, closed and freed with it.
struct VhdFile {
    libvhdi_file_t* file = nullptr;
    bool opened = false;
    // `file` is set once the handle is initialised and `opened` only after the open succeeds, so a
    // file that failed to open is freed without being closed. The error is released between the
    // two calls so that each starts with a null one.
    ~VhdFile() {
        libvhdi_error_t* error = nullptr;
        if (opened) libvhdi_file_close(file, &error);
        libvhdi_error_free(&error);
        if (file) libvhdi_file_free(&file, &error);
        libvhdi_error_free(&error);
    }
};

class VhdImage : public ImageReader {
public:
    // Erasing from the front moves each parent down a place and destroys the image that stood
    // first. Leaving it to the vector would not do, as the language does not fix the order in
    // which it destroys its elements.
    ~VhdImage() override {
        // A child first: it reads through its parent to the end.
        while (!chain_.empty()) chain_.erase(chain_.begin());
    }

    // The lock lets one read at a time into the library's handles. Only the front file is asked,
    // since the library goes on to the linked parents itself; a failure becomes -1 with `errno`
    // set to EIO.
    ssize_t readAt(uint64_t offset, void* into, size_t bytes) override {
        LibraryLock::Held held(lock_);
        libvhdi_error_t* error = nullptr;
        ssize_t got = libvhdi_file_read_buffer_at_offset(chain_.front()->file, into, bytes, off64_t(offset), &error);
        if (got < 0) {
            libvhdi_error_free(&error);
            errno = EIO;
        }
        return got;
    }

    std::vector<std::unique_ptr<VhdFile>> chain_;  // the image, then its parents

private:
    LibraryLock lock_;
};

std::string parentName(libvhdi_file_t* file) {
    libvhdi_error_t* failure = nullptr;
    size_t size = 0;
    if (libvhdi_file_get_utf8_parent_filename_size(file, &size, &failure) != 1 || size == 0 || size > 65536) {
        libvhdi_error_free(&failure);
        return "";
    }
    // One byte more than the library asked for, all zero, so the text ends even if the library
    // writes no terminator.
    std::vector<uint8_t> name(size + 1, 0);
    if (libvhdi_file_get_utf8_parent_filename(file, name.data(), size, &failure) != 1) {
        libvhdi_error_free(&failure);
        return "";
    }
    return reinterpret_cast<const char*>(name.data());
}

// Walks from the child towards the base, one file a round: open it, link it to the file before,
// and stop at the first that is not differencing. An early return drops `image` and with it every
// file opened so far.
std::unique_ptr<ImageReader> openWithLibrary(const std::string& path, int depth, std::string& error) {
    auto image = std::make_unique<VhdImage>();
    std::string current = path;
    for (;; ++depth) {
        auto vhd = std::make_unique<VhdFile>();
        libvhdi_error_t* failure = nullptr;
        if (libvhdi_file_initialize(&vhd->file, &failure) != 1 ||
            libvhdi_file_open(vhd->file, current.c_str(), LIBVHDI_OPEN_READ, &failure) != 1) {
            error = current + ": not a readable VHD or VHDX image: " + reason(failure);
            return nullptr;
        }
        vhd->opened = true;
        image->files.push_back(current);
        // Linked before the push below, while `back()` is still the child that named this file.
        if (!image->chain_.empty() && libvhdi_file_set_parent_file(image->chain_.back()->file, vhd->file, &failure) != 1) {
            error = path + ": its parent " + current + " cannot be used: " + reason(failure);
            return nullptr;
        }
        uint32_t type = 0;
        if (libvhdi_file_get_disk_type(vhd->file, &type, &failure) != 1) {
            error = current + ": the image does not say its disk type: " + reason(failure);
            return nullptr;
        }
        image->chain_.push_back(std::move(vhd));
        if (type != LIBVHDI_DISK_TYPE_DIFFERENTIAL) break;
        std::string name = parentName(image->chain_.back()->file);
        if (name.empty()) {
            error = current + ": a differencing image that does not name its parent";
            return nullptr;
        }
        // Counts from the caller's depth, so levels already passed are included. It also ends a
        // chain that loops, such as an image naming itself. With a limit of 4, the image at depth
        // 3 opens but may not name a parent.
        if (depth + 1 >= maxParentDepth) {
            error = path + ": a chain of more than " + std::to_string(maxParentDepth) + " differencing images";
            return nullptr;
        }
        // Looked for beside the file that names it, which after the first round is a parent and
        // not `path`.
        std::string parent = parentBeside(current, name);
        if (::access(parent.c_str(), R_OK) != 0) {
            error = current + ": a differencing image whose parent " + name + " is not beside it (" + parent + ")";
            return nullptr;
        }
        current = parent;
    }
    libvhdi_error_t* failure = nullptr;
    size64_t size = 0;
    // The disk is as large as the child says, whatever its parents' sizes.
    if (libvhdi_file_get_media_size(image->chain_.front()->file, &size, &failure) != 1) {
        error = path + ": the image does not say its size: " + reason(failure);
        return nullptr;
    }
    image->size = size;
    return image;
}

}  // namespace

std::string vhdLibraryVersion() { return libvhdi_get_version(); }

}  // namespace pc

#else

namespace pc {

namespace {

// Differencing VHDs do not come here first, but their chain does when it reaches a parent of
// another kind, and then fails with this message.
std::unique_ptr<ImageReader> openWithLibrary(const std::string& path, int, std::string& error) {
    error = path + ": a VHD or VHDX image, and this build has no libvhdi to read it (install libvhdi-dev and build again)";
    return nullptr;
}

}  // namespace

std::string vhdLibraryVersion() { return ""; }

}  // namespace pc

#endif

namespace pc {

// Also called by `openVhdDifferencing` for each parent, with the depth one higher, so a chain is
// sorted file by file.
std::unique_ptr<ImageReader> openVhdChain(const std::string& path, int depth, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = path + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    // A file without a VHD footer at its end gives 0 here and so goes to the library. The
    // descriptor serves only this look; the path is opened again for reading.
    const bool differencing = vhdDiskType(fd, uint64_t(st.st_size)) == vhdLayout::diskTypeDifferencing;
    ::close(fd);
    return differencing ? openVhdDifferencing(path, depth, error) : openWithLibrary(path, depth, error);
}

std::unique_ptr<ImageReader> openVhdImage(const std::string& path, std::string& error) {
    return openVhdChain(path, 0, error);
}

}  // namespace pc
