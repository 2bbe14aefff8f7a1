#include "spool/spool_file.h"

#include "common/fs_name.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tuk {

namespace {

// Mapped spool files whose pages may vanish. A fault inside one maps zero pages over the rest of it and
// marks it; a fault anywhere else goes to the handler that was there before.
struct GuardedRange {
    std::atomic<uintptr_t> begin{0}, end{0};
    std::atomic<bool> faulted{false};
};
constexpr int kGuards = 8;
GuardedRange guards[kGuards];
struct sigaction previousBus {};
uintptr_t pageSize = 4096;

void onBusError(int, siginfo_t* info, void*) {
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (GuardedRange& g : guards) {
        const uintptr_t begin = g.begin.load(), end = g.end.load();
        if (begin == 0 || at < begin || at >= end) continue;
        const uintptr_t page = at & ~(pageSize - 1);
        const uintptr_t last = (end + pageSize - 1) & ~(pageSize - 1);
        if (mmap(reinterpret_cast<void*>(page), last - page, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            g.faulted = true;
            return; // the read is repeated and finds zero bytes
        }
    }
    // Not ours: the previous handler (or the default, which ends the process) sees the repeated fault.
    sigaction(SIGBUS, &previousBus, nullptr);
}

void installHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previousBus);
    });
}

int claimGuard(const char* data, size_t size) {
    for (int i = 0; i < kGuards; ++i) {
        uintptr_t free = 0;
        if (guards[i].begin.compare_exchange_strong(free, 1)) {
            guards[i].faulted = false;
            guards[i].end = reinterpret_cast<uintptr_t>(data) + size;
            guards[i].begin = reinterpret_cast<uintptr_t>(data);
            return i;
        }
    }
    return -1;
}

void stampOf(const struct stat& st, long long (&stamp)[6]) {
    stamp[0] = st.st_size;
    stamp[1] = st.st_mtim.tv_sec;
    stamp[2] = st.st_mtim.tv_nsec;
    stamp[3] = st.st_ctim.tv_sec;
    stamp[4] = st.st_ctim.tv_nsec;
    stamp[5] = static_cast<long long>(st.st_ino);
}

} // namespace

SpoolRead SpoolFile::open(std::string_view name) {
    close();
    // Not blocking: opening a pipe for reading would wait for a writer.
    fd_ = ::open(fsPath(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return SpoolRead::Missing;
    struct stat st {};
    if (fstat(fd_, &st) != 0) return SpoolRead::Failed;
    if (!S_ISREG(st.st_mode)) return SpoolRead::NotRegular;
    stampOf(st, stamp_);
    size_ = static_cast<size_t>(st.st_size);
    if (size_ == 0) return SpoolRead::Ok;

    installHandler();
    void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0);
    if (p == MAP_FAILED) {
        size_ = 0;
        return SpoolRead::Failed;
    }
    data_ = static_cast<const char*>(p);
    guard_ = claimGuard(data_, size_);
    if (guard_ < 0) { // more files open than guards: not mapped then, and not read
        close();
        return SpoolRead::Failed;
    }
    madvise(p, size_, MADV_SEQUENTIAL);
    return SpoolRead::Ok;
}

SpoolRead SpoolFile::finish() {
    if (fd_ < 0) return SpoolRead::Failed;
    struct stat st {};
    if (fstat(fd_, &st) != 0) return SpoolRead::Failed;
    long long now[6];
    stampOf(st, now);
    bool same = !(guard_ >= 0 && guards[guard_].faulted);
    for (int i = 0; i < 6; ++i)
        same = same && now[i] == stamp_[i];
    // A file that grew is the same stamp only if it was written without touching the clock: compare sizes
    // too.
    return same && static_cast<size_t>(st.st_size) == size_ ? SpoolRead::Ok : SpoolRead::Changed;
}

void SpoolFile::close() {
    if (data_) munmap(const_cast<char*>(data_), size_);
    if (guard_ >= 0) {
        guards[guard_].end = 0;
        guards[guard_].begin = 0;
    }
    if (fd_ >= 0) ::close(fd_);
    data_ = nullptr;
    size_ = 0;
    fd_ = -1;
    guard_ = -1;
}

} // namespace tuk
