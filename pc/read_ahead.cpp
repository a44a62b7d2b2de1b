#include "pc/read_ahead.h"

#include <unistd.h>

namespace pc {

ReadAhead::ReadAhead() {
    pthread_mutex_init(&lock_, nullptr);
    pthread_cond_init(&changed_, nullptr);
}

ReadAhead::~ReadAhead() {
    if (started_) {
        pthread_mutex_lock(&lock_);
        stop_ = true;
        pthread_cond_broadcast(&changed_);
        pthread_mutex_unlock(&lock_);
        pthread_join(worker_, nullptr);
    }
    pthread_cond_destroy(&changed_);
    pthread_mutex_destroy(&lock_);
}

void* ReadAhead::work(void* self) {
    ReadAhead& a = *static_cast<ReadAhead*>(self);
    pthread_mutex_lock(&a.lock_);
    for (;;) {
        while (!a.stop_ && !(a.streaming_ && a.count_ < depth && a.next_ < a.end_))
            pthread_cond_wait(&a.changed_, &a.lock_);
        if (a.stop_) break;
        Piece& p = a.pieces_[(a.head_ + a.count_) % depth];
        ++a.count_;
        p.offset = a.next_;
        p.bytes = a.end_ - a.next_ < a.piece_ ? size_t(a.end_ - a.next_) : a.piece_;
        p.ready = false;
        if (p.buffer.size() < a.piece_) p.buffer.resize(a.piece_);
        a.next_ += p.bytes;
        a.reading_ = true;
        int fd = a.fd_;
        pthread_mutex_unlock(&a.lock_);
        ssize_t got = ::pread(fd, p.buffer.data(), p.bytes, off_t(p.offset));
        pthread_mutex_lock(&a.lock_);
        p.got = got;
        p.ready = true;
        a.reading_ = false;
        pthread_cond_broadcast(&a.changed_);
    }
    pthread_mutex_unlock(&a.lock_);
    return nullptr;
}

void ReadAhead::endStream() {
    streaming_ = false;
    while (reading_) pthread_cond_wait(&changed_, &lock_);
    head_ = count_ = 0;
}

void ReadAhead::start(int fd, uint64_t offset, size_t piece, uint64_t end) {
    if (failed_) return;
    if (!started_) {
        // Started at the first walk, so that a run that never walks a
        // disk in order has no second thread.
        if (pthread_create(&worker_, nullptr, work, this) != 0) {
            failed_ = true;
            return;
        }
        started_ = true;
    }
    pthread_mutex_lock(&lock_);
    endStream();
    streaming_ = true;
    fd_ = fd;
    next_ = offset;
    piece_ = piece;
    end_ = end;
    pthread_cond_broadcast(&changed_);
    pthread_mutex_unlock(&lock_);
}

bool ReadAhead::take(int fd, uint64_t offset, size_t bytes, std::vector<uint8_t>& into) {
    if (!started_) return false;
    pthread_mutex_lock(&lock_);
    bool whole = false;
    if (streaming_ && count_ > 0 && fd_ == fd && pieces_[head_].offset == offset &&
        pieces_[head_].bytes == bytes) {
        Piece& p = pieces_[head_];
        while (!p.ready) pthread_cond_wait(&changed_, &lock_);
        whole = p.got == ssize_t(bytes);
        if (whole) {
            into.swap(p.buffer);
            head_ = (head_ + 1) % depth;
            --count_;
            pthread_cond_broadcast(&changed_);
        } else {
            endStream();
        }
    } else if (streaming_) {
        endStream();
    }
    pthread_mutex_unlock(&lock_);
    return whole;
}

void ReadAhead::cancel() {
    if (!started_) return;
    pthread_mutex_lock(&lock_);
    endStream();
    pthread_mutex_unlock(&lock_);
}

}  // namespace pc
