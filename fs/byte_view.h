// The bounded byte view lives with the other byte helpers in ui/; the NTFS
// code names it as its own.
#pragma once

#include "ui/byte_view.h"

namespace ntfs {
using ::ByteView;
}  // namespace ntfs
