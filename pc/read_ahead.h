// The chunks that follow a walk in sector order, read on a thread of
// their own while the program works through the chunk before them, as a
// disk controller reads ahead: the copy out of the host's page cache then
// costs the program's own thread almost nothing. The program never waits
// for it: a piece that is not read yet when the walk comes to it is read
// where it is asked for, as it is when no thread can be had.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

class ImageReader;

class ReadAhead {
public:
    ReadAhead();
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Reads ahead from `offset` of `image` in pieces of `piece` bytes, the
    // last one cut at `end`, until the walk leaves the stream.
    void start(ImageReader* image, uint64_t offset, size_t piece, uint64_t end);
    // True when the stream's next piece is these bytes and has been read
    // whole: `into` then holds them (it trades its buffer for the
    // piece's). False when it has not been read yet (the stream goes on
    // after it; an image that reads one request at a time is waited for
    // instead) and for any other read, which leaves the stream as it is:
    // a walk may read elsewhere for a moment and come back to it.
    bool take(ImageReader* image, uint64_t offset, size_t bytes, std::vector<uint8_t>& into);
    // Whether the stream goes on at `offset` of `image`: its next piece
    // is that one, read or not.
    bool follows(ImageReader* image, uint64_t offset);
    // Ends the stream once the read in flight is over, so that its image
    // can be closed.
    void cancel();

private:
    static constexpr size_t depth = 8;  // pieces read ahead at the most

    struct Piece {
        uint64_t ticket = 0;  // which asking for it this is; 0 when given up
        uint64_t offset = 0;
        size_t bytes = 0;
        ssize_t got = -1;
        bool ready = false;
        std::vector<uint8_t> buffer;
    };

    static void* work(void* self);
    void endStream();  // with the lock held
    void pop();        // the head piece, with the lock held

    pthread_mutex_t lock_;
    pthread_cond_t changed_;
    pthread_t worker_{};
    bool started_ = false;  // the worker runs
    bool failed_ = false;   // it could not be started: no reading ahead
    bool stop_ = false;

    bool streaming_ = false;
    bool reading_ = false;  // the worker is in a read, outside the lock
    std::atomic<uint64_t> readsDone_{0};  // ends of reads, watched without the lock
    static constexpr int spinLimit = 2000;
    ImageReader* image_ = nullptr;
    uint64_t next_ = 0;  // the offset the worker reads next
    uint64_t end_ = 0;
    size_t piece_ = 0;
    uint64_t tickets_ = 0;
    // pieces_[head_] is the next the walk takes; count_ of them are
    // asked for, the last of them perhaps still being read.
    Piece pieces_[depth];
    size_t head_ = 0;
    size_t count_ = 0;
    // What the worker reads into, outside the lock, before the piece
    // takes it: a piece given up meanwhile is never written.
    std::vector<uint8_t> spare_;
};

}  // namespace pc
