#include "tifflib/TifMap.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22  // Linux 5.14; older kernels refuse it and pages fault in as read
#endif

namespace vellum {

namespace {

// The maps of the process, one entry each, for the signal handler. Each entry belongs to the
// thread that made the map: the handler looks only at the entries of the thread that took the
// fault, so it reads nothing another thread is writing. (A thread-local variable would be
// simpler, but the library is loaded with dlopen, and the first use of its thread-local storage
// in a thread may allocate, which a signal handler must not.) More maps at once than entries:
// the further files are read with pread.
struct Slot {
    std::atomic<pid_t> thread{0};                  // owner; 0 when free
    const std::uint8_t* begin = nullptr;
    std::uint64_t size = 0;
    std::atomic<sigjmp_buf*> jump{nullptr};        // set while a guarded body runs
};
constexpr int kSlots = 64;
Slot gSlots[kSlots];

struct sigaction gPrevious;  // the handler before ours

// A SIGBUS that is not ours goes where it would have gone without this handler.
void passOn(int sig, siginfo_t* info, void* context) {
    if (gPrevious.sa_flags & SA_SIGINFO) {
        gPrevious.sa_sigaction(sig, info, context);
        return;
    }
    const bool sent = info->si_code <= 0;  // by kill or raise, not by a fault
    if (gPrevious.sa_handler == SIG_IGN && sent) return;
    if (gPrevious.sa_handler == SIG_DFL || gPrevious.sa_handler == SIG_IGN) {
        // A fault repeats when the handler returns and then takes the default action (a
        // fault cannot be ignored); a sent signal is raised again, pending until we return.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(sig, &fallback, nullptr);
        if (sent) raise(sig);
        return;
    }
    gPrevious.sa_handler(sig);
}

void onBus(int sig, siginfo_t* info, void* context) {
    if (info->si_code == BUS_ADRERR) {
        const pid_t self = ::gettid();
        const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
        for (Slot& s : gSlots) {
            if (s.thread.load(std::memory_order_relaxed) != self) continue;
            sigjmp_buf* jump = s.jump.load(std::memory_order_relaxed);
            const auto begin = reinterpret_cast<std::uintptr_t>(s.begin);
            if (jump && at >= begin && at - begin < s.size) siglongjmp(*jump, 1);
        }
    }
    passOn(sig, info, context);
}

// Installs the handler on first use; answers whether it is still the process's SIGBUS handler.
bool handlerInPlace() {
    static const bool installed = [] {
        struct sigaction ours {};
        ours.sa_sigaction = onBus;
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&ours.sa_mask);
        return sigaction(SIGBUS, &ours, &gPrevious) == 0;
    }();
    struct sigaction now {};
    return installed && sigaction(SIGBUS, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) &&
           now.sa_sigaction == onBus;
}

int claimSlot() {
    const pid_t self = ::gettid();
    for (int i = 0; i < kSlots; ++i) {
        pid_t expected = 0;
        if (gSlots[i].thread.compare_exchange_strong(expected, self)) return i;
    }
    return -1;
}

}  // namespace

std::unique_ptr<FileMap> FileMap::create(int fd, std::uint64_t size) {
    if (size == 0 || size > SIZE_MAX || !handlerInPlace()) return nullptr;
    const int slot = claimSlot();
    if (slot < 0) return nullptr;
    void* p = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
        gSlots[slot].thread.store(0);
        return nullptr;
    }
    gSlots[slot].begin = static_cast<const std::uint8_t*>(p);
    gSlots[slot].size = size;
    return std::unique_ptr<FileMap>(new FileMap(static_cast<const std::uint8_t*>(p), size, slot));
}

FileMap::~FileMap() {
    Slot& s = gSlots[slot_];
    s.jump.store(nullptr);
    s.begin = nullptr;
    s.size = 0;
    s.thread.store(0);
    ::munmap(const_cast<std::uint8_t*>(data_), std::size_t(size_));
}

void FileMap::populate(std::uint64_t from, std::uint64_t to) const {
    static const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
    from &= ~(page - 1);
    to = to < size_ ? to : size_;
    if (from >= to) return;
    ::madvise(const_cast<std::uint8_t*>(data_) + from, std::size_t(to - from), MADV_POPULATE_READ);
}

bool FileMap::guarded(void (*body)(void*), void* context) const {
    // Clears the jump target however the body ends, an exception from a callback included.
    struct Armed {
        Slot& slot;
        ~Armed() {
            std::atomic_signal_fence(std::memory_order_seq_cst);
            slot.jump.store(nullptr, std::memory_order_relaxed);
        }
    } armed{gSlots[slot_]};
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) return false;  // the signal mask comes back with the jump
    armed.slot.jump.store(&jump, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    body(context);
    return true;
}

}  // namespace vellum
