// The bytes of a disk as its image holds them, whatever the image's
// format: a raw file or device, the segments of a split image, or a
// container read through its library. The chunk cache and the read-ahead
// read every kind alike through it; which kind a file is, is
// pc/image_formats.cpp's to tell.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class ImageReader {
public:
    virtual ~ImageReader() = default;

    // Copies `bytes` bytes of the disk from `offset` into `into`, and
    // answers how many it copied from the start: fewer when the disk ends,
    // or when a part of it that cannot be read comes before the end of the
    // request (so that the caller, asking again sector by sector, fails
    // only that part); -1 with errno set when nothing could be read, EIO
    // for a part that is damaged or missing. Called from the read-ahead's
    // thread and the program's at once: each kind makes that safe.
    virtual ssize_t readAt(uint64_t offset, void* into, size_t bytes) = 0;

    // Whether the disk still reaches `end` bytes: a raw file can be cut
    // short under the program, and what was read of it ahead of the cut
    // must not outlive it. A container's size is fixed by its headers.
    virtual bool reaches(uint64_t end) { return end <= size; }
    // Whether a read that comes back short means the disk ends there (a
    // file cut short), rather than a damaged part in its middle.
    virtual bool shortMeansEnd() const { return false; }
    // Whether the image serves one read at a time (a library's handle
    // behind a lock): a read then waits for the one in flight rather
    // than read the same bytes again behind it.
    virtual bool readsOneAtATime() const { return true; }

    uint64_t size = 0;  // bytes
    // Every host file the disk is read from, so that no DOS program may
    // write to one of them.
    std::vector<std::string> files;
    // What the user should know of the image before the run (a missing
    // segment, say): one line, or empty.
    std::string note;
};

}  // namespace pc
