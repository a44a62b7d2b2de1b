#include "pc/read_ahead.h"

#include <sched.h>

#include "pc/image_reader.h"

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
        // Joining waits out a read in flight, so the lock and buffers outlive their last use by
        // the worker.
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
        size_t slot = (a.head_ + a.count_) % depth;
        Piece& p = a.pieces_[slot];
        ++a.count_;
        p.ticket = ++a.tickets_;
        p.offset = a.next_;
        p.bytes = a.end_ - a.next_ < a.piece_ ? size_t(a.end_ - a.next_) : a.piece_;
        p.ready = false;
        a.next_ += p.bytes;
        const uint64_t ticket = p.ticket;
        const uint64_t offset = p.offset;
        const size_t bytes = p.bytes;
        if (a.spare_.size() < bytes) a.spare_.resize(a.piece_);
        a.reading_ = true;
        ImageReader* image = a.image_;
        pthread_mutex_unlock(&a.lock_);
        ssize_t got = image->readAt(offset, a.spare_.data(), bytes);
        pthread_mutex_lock(&a.lock_);
        a.readsDone_.fetch_add(1, std::memory_order_release);
        a.reading_ = false;
        if (p.ticket == ticket) {
            p.got = got;
            p.ready = true;
            p.buffer.swap(a.spare_);
        }
        pthread_cond_broadcast(&a.changed_);
    }
    pthread_mutex_unlock(&a.lock_);
    return nullptr;
}

void ReadAhead::pop() {
    pieces_[head_].ticket = 0;
    head_ = (head_ + 1) % depth;
    --count_;
    // The worker, asleep on a full ring, is woken once half of it has
    // been taken, not for every piece.
    if (count_ == depth / 2) pthread_cond_broadcast(&changed_);
}

void ReadAhead::endStream() {
    streaming_ = false;
    for (Piece& p : pieces_) p.ticket = 0;
    head_ = count_ = 0;
}

void ReadAhead::start(ImageReader* image, uint64_t offset, size_t piece, uint64_t end) {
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
    image_ = image;
    next_ = offset;
    piece_ = piece;
    end_ = end;
    pthread_cond_broadcast(&changed_);
    pthread_mutex_unlock(&lock_);
}

bool ReadAhead::take(ImageReader* image, uint64_t offset, size_t bytes, std::vector<uint8_t>& into) {
    if (!started_) return false;
    pthread_mutex_lock(&lock_);
    bool whole = false;
    Piece& p = pieces_[head_];
    if (streaming_ && count_ > 0 && image_ == image && p.offset == offset && p.bytes == bytes) {
        // An image that serves one read at a time would only queue a
        // read of its own behind the one in flight, and read the piece
        // twice: it waits for that one instead.
        const uint64_t ticket = p.ticket;
        if (image->readsOneAtATime() && !p.ready && reading_) {
            // The read in flight takes microseconds: watching for its end
            // costs less than being woken by it, for every piece of a
            // walk that keeps up with the reading.
            const uint64_t done = readsDone_.load(std::memory_order_acquire);
            pthread_mutex_unlock(&lock_);
            for (int spin = 0; spin < spinLimit && readsDone_.load(std::memory_order_acquire) == done; ++spin)
                sched_yield();
            pthread_mutex_lock(&lock_);
        }
        while (image->readsOneAtATime() && !p.ready && p.ticket == ticket && streaming_)
            pthread_cond_wait(&changed_, &lock_);
        whole = p.ready && p.got == ssize_t(bytes);
        if (whole) into.swap(p.buffer);
        if (p.ready && !whole) endStream();  // a short piece: the caller finds out why
        else pop();
    }
    pthread_mutex_unlock(&lock_);
    return whole;
}

bool ReadAhead::follows(ImageReader* image, uint64_t offset) {
    if (!started_) return false;
    pthread_mutex_lock(&lock_);
    bool going = streaming_ && image_ == image && (count_ ? pieces_[head_].offset == offset : next_ == offset);
    pthread_mutex_unlock(&lock_);
    return going;
}

void ReadAhead::cancel() {
    if (!started_) return;
    pthread_mutex_lock(&lock_);
    endStream();
    while (reading_) pthread_cond_wait(&changed_, &lock_);
    pthread_mutex_unlock(&lock_);
}

}  // namespace pc
