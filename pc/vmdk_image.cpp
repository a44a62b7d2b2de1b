// VMDK images (VMware, qemu-img): monolithic or split, sparse or flat,
// their extents named by the descriptor and found beside it, read through
// libvmdk. A snapshot's parent is taken from beside it when its content
// identifier is the one the snapshot names.
#include "pc/image_openers.h"

#ifdef QUARRIK_HAVE_LIBVMDK

#include <libvmdk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "pc/image_parents.h"
#include "pc/library_errors.h"
#include "pc/library_lock.h"

namespace pc {

namespace {

// Hands libvmdk's own print and free functions to the shared helper, which turns the error into
// text for a message.
std::string reason(libvmdk_error_t* error) {
    return libraryReason(error, libvmdk_error_backtrace_sprint, libvmdk_error_free);
}

// Owns one libvmdk handle. Initializing and opening are separate steps, so `opened` records
// whether a close is due: a handle whose open failed is only freed.
struct VmdkHandle {
    libvmdk_handle_t* handle = nullptr;
    bool opened = false;
    ~VmdkHandle() {
        libvmdk_error_t* error = nullptr;
        // Close comes before free, and the error is released after each call so that the next one
        // starts with a null pointer.
        if (opened) libvmdk_handle_close(handle, &error);
        libvmdk_error_free(&error);
        if (handle) libvmdk_handle_free(&handle, &error);
        libvmdk_error_free(&error);
    }
};

class VmdkImage : public ImageReader {
public:
    // Erases from the front so that a child goes before the parent its handle refers to. The
    // vector's own destruction promises no such order.
    ~VmdkImage() override {
        while (!chain_.empty()) chain_.erase(chain_.begin());
    }

    // Reads through the first handle only; libvmdk follows the parent handles set on it for what a
    // snapshot does not hold itself. A short count is returned as it is, and a failure gives a
    // negative count with errno EIO, the library's own text being dropped.
    ssize_t readAt(uint64_t offset, void* into, size_t bytes) override {
        LibraryLock::Held held(lock_);
        libvmdk_error_t* error = nullptr;
        ssize_t got = libvmdk_handle_read_buffer_at_offset(chain_.front()->handle, into, bytes, off64_t(offset), &error);
        if (got < 0) {
            libvmdk_error_free(&error);
            // Set after the free, which could otherwise change errno.
            errno = EIO;
        }
        return got;
    }

    std::vector<std::unique_ptr<VmdkHandle>> chain_;  // the image, then its parents

private:
    LibraryLock lock_;
};

// Keeps the trailing slash: "/vm/disk.vmdk" gives "/vm/", and a bare "disk.vmdk" gives ".".
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Asks for the size first, then fetches the bytes. A failed call, a size of 0 and one above 65536
// all give "", which the callers take as no name.
template <typename Size, typename Get, typename Object>
std::string utf8Name(Object* object, Size getSize, Get get) {
    libvmdk_error_t* failure = nullptr;
    size_t size = 0;
    if (getSize(object, &size, &failure) != 1 || size == 0 || size > 65536) {
        libvmdk_error_free(&failure);
        return "";
    }
    // One zeroed byte more than the library is told of, so the string ends even if the name fills
    // the whole size.
    std::vector<uint8_t> name(size + 1, 0);
    if (get(object, name.data(), size, &failure) != 1) {
        libvmdk_error_free(&failure);
        return "";
    }
    return reinterpret_cast<const char*>(name.data());
}

// Opens the descriptor (or the monolithic file that holds one), then the
// extents it names; the files read go to `files`.
bool openOne(const std::string& path, VmdkHandle& vmdk, std::vector<std::string>& files, std::string& error) {
    libvmdk_error_t* failure = nullptr;
    if (libvmdk_handle_initialize(&vmdk.handle, &failure) != 1 ||
        libvmdk_handle_open(vmdk.handle, path.c_str(), LIBVMDK_OPEN_READ, &failure) != 1) {
        error = path + ": not a readable VMDK image: " + reason(failure);
        return false;
    }
    // Set at once, so that every later failure return still closes the handle through its
    // destructor.
    vmdk.opened = true;
    files.push_back(path);
    // The extents lie beside the descriptor, wherever the program runs.
    std::string folder = folderOf(path);
    // Must come before the extent files are opened at the end of this function, since libvmdk
    // looks for them in this folder.
    if (libvmdk_handle_set_extent_data_files_path(vmdk.handle, folder.c_str(), folder.size(), &failure) != 1) {
        error = path + ": " + reason(failure);
        return false;
    }
    int extents = 0;
    if (libvmdk_handle_get_number_of_extents(vmdk.handle, &extents, &failure) != 1) {
        error = path + ": the descriptor's extents cannot be read: " + reason(failure);
        return false;
    }
    // Checks each extent before libvmdk opens them together, so that the error can give the number
    // or name of the one at fault. Messages count from 1, the library from 0.
    for (int i = 0; i < extents; ++i) {
        libvmdk_extent_descriptor_t* extent = nullptr;
        if (libvmdk_handle_get_extent_descriptor(vmdk.handle, i, &extent, &failure) != 1) {
            error = path + ": the descriptor's extent " + std::to_string(i + 1) + " cannot be read: " + reason(failure);
            return false;
        }
        std::string name = utf8Name(extent, libvmdk_extent_descriptor_get_utf8_filename_size,
                                    libvmdk_extent_descriptor_get_utf8_filename);
        libvmdk_extent_descriptor_free(&extent, &failure);
        libvmdk_error_free(&failure);
        // libvmdk (20200926) reads past the name when it joins one that
        // ends in a separator to the folder: such a name is refused here.
        if (name.empty()) continue;  // a ZERO extent: no file
        if (name.back() == '/' || name.back() == '\\') {
            error = path + ": its extent " + std::to_string(i + 1) + " is named \"" + name + "\", which names no file";
            return false;
        }
        std::string extentPath = parentBeside(path, name);
        struct stat st{};
        // Only a readable regular file passes; a folder or a device of that name is reported as
        // missing.
        if (::stat(extentPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(extentPath.c_str(), R_OK) != 0) {
            error = path + ": its extent " + name + " is missing (" + extentPath + ")";
            return false;
        }
        // A monolithic image names itself as its extent and is already in `files`.
        if (extentPath != path) files.push_back(extentPath);
    }
    if (libvmdk_handle_open_extent_data_files(vmdk.handle, &failure) != 1) {
        error = path + ": its extents cannot be opened: " + reason(failure);
        return false;
    }
    return true;
}

}  // namespace

// Walks from the image asked for to its last parent, opening one image per pass and linking it to
// the child before it. Any failure returns null, and the destructors then close whatever was
// opened.
std::unique_ptr<ImageReader> openVmdkImage(const std::string& path, std::string& error) {
    auto image = std::make_unique<VmdkImage>();
    std::string current = path;
    for (int depth = 0;; ++depth) {
        auto vmdk = std::make_unique<VmdkHandle>();
        if (!openOne(current, *vmdk, image->files, error)) return nullptr;
        libvmdk_error_t* failure = nullptr;
        if (!image->chain_.empty()) {
            libvmdk_handle_t* child = image->chain_.back()->handle;
            uint32_t wanted = 0, found = 0;
            bool known = libvmdk_handle_get_parent_content_identifier(child, &wanted, &failure) == 1 &&
                         libvmdk_handle_get_content_identifier(vmdk->handle, &found, &failure) == 1;
            libvmdk_error_free(&failure);
            // An identifier that cannot be read is refused like one that differs: a wrong parent
            // would fill the snapshot's gaps with another disk's data.
            if (!known || wanted != found) {
                error = path + ": its parent " + current + " is another disk (its content identifier is not the one named)";
                return nullptr;
            }
            // The child now refers to this handle, so the parent must outlive it. Moving the
            // unique_ptr into the chain leaves the handle itself where it is.
            if (libvmdk_handle_set_parent_handle(child, vmdk->handle, &failure) != 1) {
                error = path + ": its parent " + current + " cannot be used: " + reason(failure);
                return nullptr;
            }
        }
        image->chain_.push_back(std::move(vmdk));
        std::string name = utf8Name(image->chain_.back()->handle, libvmdk_handle_get_utf8_parent_filename_size,
                                    libvmdk_handle_get_utf8_parent_filename);
        if (name.empty()) break;
        // `depth + 1` is the number of images open, the first included. Refusing a further parent
        // at the limit also ends a chain whose images name each other in a circle.
        if (depth + 1 >= maxParentDepth) {
            error = path + ": a chain of more than " + std::to_string(maxParentDepth) + " snapshots";
            return nullptr;
        }
        // Looked up from the snapshot that names it, not from the first image, as the chain may
        // pass through several folders.
        std::string parent = parentBeside(current, name);
        if (::access(parent.c_str(), R_OK) != 0) {
            error = current + ": a snapshot whose parent " + name + " is not beside it (" + parent + ")";
            return nullptr;
        }
        current = parent;
    }
    libvmdk_error_t* failure = nullptr;
    size64_t size = 0;
    // The disk's size is that of the image asked for, not of a parent.
    if (libvmdk_handle_get_media_size(image->chain_.front()->handle, &size, &failure) != 1) {
        error = path + ": the image does not say its size: " + reason(failure);
        return nullptr;
    }
    image->size = size;
    return image;
}

std::string vmdkLibraryVersion() { return libvmdk_get_version(); }

}  // namespace pc

#else

namespace pc {

// Stands in for the reader when the library is absent: callers still link, and the user gets the
// reason as an ordinary open error.
std::unique_ptr<ImageReader> openVmdkImage(const std::string& path, std::string& error) {
    error = path + ": a VMDK image, and this build has no libvmdk to read it (install libvmdk-dev and build again)";
    return nullptr;
}

std::string vmdkLibraryVersion() { return ""; }

}  // namespace pc

#endif
