/*
 * Maps a file and copies ranges out of it, turning a SIGBUS during a copy into a false return. map
 * makes no mapping unless the process-wide handler is installed, since onBusError is what jumps
 * back into copy while copyingMapped is set. The jump buffer and the flag are shared between
 * ImageMap objects, so two copies must not run at once.
 */
#include "pc/image_map.h"

#include <sys/mman.h>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace pc {

namespace {

sigjmp_buf mappedCopyFault;
volatile sig_atomic_t copyingMapped = 0;
struct sigaction previousBusAction;
bool busHandlerInstalled = false;

void onBusError(int, siginfo_t*, void*) {
    if (copyingMapped) {
        copyingMapped = 0;
        siglongjmp(mappedCopyFault, 1);
    }
    // Not a fault of ours: the fault comes again under the action that was
    // there before.
    sigaction(SIGBUS, &previousBusAction, nullptr);
}

void installBusHandler() {
    if (busHandlerInstalled) return;
    struct sigaction action{};
    action.sa_sigaction = onBusError;
    // Left by siglongjmp, the handler must not leave SIGBUS blocked.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    busHandlerInstalled = sigaction(SIGBUS, &action, &previousBusAction) == 0;
}

}  // namespace

void ImageMap::map(int fd, uint64_t bytes) {
    unmap();
    if (bytes > SIZE_MAX) return;
    installBusHandler();
    if (!busHandlerInstalled) return;
    void* at = ::mmap(nullptr, size_t(bytes), PROT_READ, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED) return;
    bytes_ = static_cast<const uint8_t*>(at);
    size_ = size_t(bytes);
}

void ImageMap::unmap() {
    if (bytes_) ::munmap(const_cast<uint8_t*>(bytes_), size_);
    bytes_ = nullptr;
    size_ = 0;
}

bool ImageMap::copy(uint64_t offset, uint8_t* out, size_t count) const {
    if (sigsetjmp(mappedCopyFault, 0)) return false;
    copyingMapped = 1;
    // The fences stop the compiler from moving the copy out of the span where the flag is set; a
    // fault outside it would not jump back.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(out, bytes_ + offset, count);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    copyingMapped = 0;
    return true;
}

}  // namespace pc
