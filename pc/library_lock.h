// An image format's library handle keeps a position and caches of its
// own, and is not made for two threads: the program's and the
// read-ahead's call it one at a time.
#pragma once

#include <pthread.h>

namespace pc {

class LibraryLock {
public:
    LibraryLock() { pthread_mutex_init(&mutex_, nullptr); }
    ~LibraryLock() { pthread_mutex_destroy(&mutex_); }
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    class Held {
    public:
        explicit Held(LibraryLock& lock) : lock_(lock) { pthread_mutex_lock(&lock_.mutex_); }
        ~Held() { pthread_mutex_unlock(&lock_.mutex_); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        LibraryLock& lock_;
    };

private:
    pthread_mutex_t mutex_;
};

}  // namespace pc
