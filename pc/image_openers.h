// The kinds of disk image the machine reads, each opened by a file of its
// own; pc/image_formats.cpp tells from a file's content which one it is.
// Each answers the image, or nullptr with a message in `error` that names
// the file and what is wrong with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/image_reader.h"

namespace pc {

// A raw image file or a block device, already open as `fd` (the reader
// closes it), `size` bytes long.
std::unique_ptr<ImageReader> openRawImage(int fd, const std::string& path, uint64_t size);

// NAME.001, NAME.002, ...: `path` names the first segment. Null with no
// message when there is no second segment: the file is then a raw image
// whose name merely ends in .001.
std::unique_ptr<ImageReader> openSplitImage(const std::string& path, std::string& error);

// Through the image formats' libraries; each answers "no library" in
// `error` when the build has none. The version strings are empty then.
std::unique_ptr<ImageReader> openEwfImage(const std::string& path, std::string& error);
std::unique_ptr<ImageReader> openVhdImage(const std::string& path, std::string& error);
std::unique_ptr<ImageReader> openVmdkImage(const std::string& path, std::string& error);
std::unique_ptr<ImageReader> openQcowImage(const std::string& path, std::string& error);
// A VHD or VHDX `depth` parents above the image given: a differencing VHD
// is read by pc/vhd_differencing.cpp, every other kind by libvhdi.
std::unique_ptr<ImageReader> openVhdChain(const std::string& path, int depth, std::string& error);
std::unique_ptr<ImageReader> openVhdDifferencing(const std::string& path, int depth, std::string& error);
std::string ewfLibraryVersion();
std::string vhdLibraryVersion();
std::string vmdkLibraryVersion();
std::string qcowLibraryVersion();

}  // namespace pc
