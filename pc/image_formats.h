// The disk images --disk takes: told by content, opened read-only.
#pragma once

#include <memory>
#include <string>

#include "pc/image_reader.h"

namespace pc {

// Opens `path`, a disk image of any kind the machine reads or a block
// device; nullptr with a message that names the file and what is wrong.
std::unique_ptr<ImageReader> openDiskImage(const std::string& path, std::string& error);

// The kinds, with each library and its version, for --help.
std::string imageFormatsHelp();

}  // namespace pc
