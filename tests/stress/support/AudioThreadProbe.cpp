#include "AudioThreadProbe.h"

// Defines the process's allocation entry points (or sanitizer hooks): this file is the one place per binary.
#include "processor/support/AllocationCounter.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <thread>

namespace zbprobe
{
namespace
{
constexpr int kMaxRecorded = 256;

// Lives in memory shared with the forked child, so the parent reads what the child saw.
struct Shared
{
    volatile bool finished;
    volatile int allocations;
    volatile int locks;
    volatile int syscallCount;
    volatile long syscalls[kMaxRecorded];
    volatile double kept;
};

Shared* shared = nullptr;

// Set only in the child, around Probe::measure; the child has a single thread.
volatile bool countingLocks = false;
volatile int lockCalls = 0;

void onTrappedSyscall (int, siginfo_t* info, void* context)
{
    const int n = shared->syscallCount;
    shared->syscallCount = n + 1;
    if (n < kMaxRecorded)
        shared->syscalls[n] = info->si_syscall;

    // The call was not made; it fails as an unknown one.
    auto* uc = static_cast<ucontext_t*> (context);
#if defined(__x86_64__)
    uc->uc_mcontext.gregs[REG_RAX] = -ENOSYS;
#elif defined(__aarch64__)
    uc->uc_mcontext.regs[0] = (unsigned long long) -ENOSYS;
#endif
}

#if defined(__x86_64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
 #error "the audio-thread probe knows x86-64 and AArch64 only"
#endif

// Traps every system call except leaving, returning from the trap handler and the allowed ones.
bool installFilter (std::initializer_list<long> allowed)
{
    std::vector<long> pass { SYS_exit, SYS_exit_group, SYS_rt_sigreturn };
    pass.insert (pass.end(), allowed.begin(), allowed.end());

    std::vector<sock_filter> program {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
    };

    for (const long nr : pass)
    {
        program.push_back (BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, (unsigned) nr, 0, 1));
        program.push_back (BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }

    program.push_back (BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_TRAP));

    const sock_fprog filter { (unsigned short) program.size(), program.data() };
    return prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && syscall (SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

[[noreturn]] void runChild (const std::function<void (Probe&)>& work, std::initializer_list<long> allowed)
{
    struct sigaction action {};
    action.sa_sigaction = onTrappedSyscall;
    action.sa_flags = SA_SIGINFO;
    sigemptyset (&action.sa_mask);

    if (sigaction (SIGSYS, &action, nullptr) != 0 || ! installFilter (allowed))
        _exit (3);

    Probe probe;
    work (probe);
    shared->finished = true;
    syscall (SYS_exit_group, 0);
    __builtin_unreachable();
}

const char* syscallName (long nr)
{
    switch (nr)
    {
        case SYS_futex: return "futex";
        case SYS_write: return "write";
        case SYS_read: return "read";
        case SYS_mmap: return "mmap";
        case SYS_munmap: return "munmap";
        case SYS_madvise: return "madvise";
        case SYS_brk: return "brk";
        case SYS_openat: return "openat";
        case SYS_close: return "close";
        case SYS_nanosleep: return "nanosleep";
        case SYS_clock_nanosleep: return "clock_nanosleep";
        case SYS_clock_gettime: return "clock_gettime";
        case SYS_sched_yield: return "sched_yield";
        case SYS_gettid: return "gettid";
        case SYS_getpid: return "getpid";
        default: return nullptr;
    }
}

} // namespace

// Counts the call when a measurement runs, then calls the C library's own function (looked up once).
template <typename... Args>
int countedLock (const char* name, std::atomic<int (*) (Args...)>& real, Args... args)
{
    if (countingLocks)
        lockCalls = lockCalls + 1;

    auto fn = real.load (std::memory_order_relaxed);
    if (fn == nullptr)
    {
        fn = reinterpret_cast<int (*) (Args...)> (dlsym (RTLD_NEXT, name));
        real.store (fn, std::memory_order_relaxed);
    }
    return fn (args...);
}

// The child's single thread counts into these between begin() and end().
namespace
{
int measuredAllocations = 0;
int locksAtBegin = 0;
} // namespace

void Probe::begin()
{
    locksAtBegin = lockCalls;
    measuredAllocations = 0;
    alloccount::activeCount = &measuredAllocations;
    countingLocks = true;
}

void Probe::end()
{
    countingLocks = false;
    alloccount::activeCount = nullptr;
    shared->allocations = shared->allocations + measuredAllocations;
    shared->locks = shared->locks + (lockCalls - locksAtBegin);
}

void Probe::keep (double value)
{
    shared->kept = value;
}

std::string Report::describe() const
{
    std::string text = finished ? "finished" : "did not finish";
    text += "; " + std::to_string (allocations) + " allocations, " + std::to_string (locks) + " lock calls, "
          + std::to_string (syscallCount) + " system calls";

    for (size_t i = 0; i < syscalls.size(); ++i)
    {
        const auto* name = syscallName (syscalls[i]);
        text += (i == 0 ? ": " : " ") + (name != nullptr ? std::string (name) : "#" + std::to_string (syscalls[i]));
    }

    return text;
}

Report watch (const std::function<void (Probe&)>& work, std::initializer_list<long> allowed)
{
    void* memory = mmap (nullptr, sizeof (Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return {};

    shared = new (memory) Shared {};
    Report report;

    const pid_t child = fork();
    if (child == 0)
        runChild (work, allowed);

    if (child > 0)
    {
        // A trapped call that the code retries forever shows up as a hang: the child is stopped after a minute.
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);
        while (waitpid (child, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill (child, SIGKILL);
                waitpid (child, &status, 0);
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        report.finished = shared->finished && WIFEXITED (status) && WEXITSTATUS (status) == 0;
        report.allocations = shared->allocations;
        report.locks = shared->locks;
        report.syscallCount = shared->syscallCount;
        report.kept = shared->kept;
        for (int i = 0; i < std::min (report.syscallCount, kMaxRecorded); ++i)
            report.syscalls.push_back ((long) shared->syscalls[i]);
    }

    munmap (memory, sizeof (Shared));
    shared = nullptr;
    return report;
}
} // namespace zbprobe

// The lock entry points of the C library, counted while a measurement runs and otherwise passed straight on.
extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* m) noexcept
{
    static std::atomic<int (*) (pthread_mutex_t*)> real {};
    return zbprobe::countedLock ("pthread_mutex_lock", real, m);
}

int pthread_mutex_trylock (pthread_mutex_t* m) noexcept
{
    static std::atomic<int (*) (pthread_mutex_t*)> real {};
    return zbprobe::countedLock ("pthread_mutex_trylock", real, m);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l) noexcept
{
    static std::atomic<int (*) (pthread_rwlock_t*)> real {};
    return zbprobe::countedLock ("pthread_rwlock_rdlock", real, l);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l) noexcept
{
    static std::atomic<int (*) (pthread_rwlock_t*)> real {};
    return zbprobe::countedLock ("pthread_rwlock_wrlock", real, l);
}

int pthread_spin_lock (pthread_spinlock_t* l) noexcept
{
    static std::atomic<int (*) (pthread_spinlock_t*)> real {};
    return zbprobe::countedLock ("pthread_spin_lock", real, l);
}

int sem_wait (sem_t* s)
{
    static std::atomic<int (*) (sem_t*)> real {};
    return zbprobe::countedLock ("sem_wait", real, s);
}
}
