// Program buffers handed to DOS. A buffer given as a real far address lies
// in the machine's memory, and a call must not run past its end.
#pragma once

#include <cstddef>
#include <string>

namespace pc {

// How many of `wanted` bytes at `buffer` the call may touch: all of them
// for a program buffer in host memory, up to the end of the first megabyte
// (and its wrap area) for a far address, none for a null pointer.
size_t dosBufferRoom(const void* buffer, size_t wanted);

// The NUL-terminated text DOS takes as a path or template. False when no
// NUL ends it within DOS's limit of 128 bytes (a path that long does not
// exist for DOS).
bool readDosText(const void* buffer, std::string& text);

}  // namespace pc
