#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Watches code that must be real-time safe. The work runs in a forked copy of the test process whose only
// thread is held by a seccomp filter: every system call it makes is trapped, recorded and refused (the call
// returns ENOSYS), so nothing escapes, not even the C library's own futex or write. Inside the work,
// `Probe::measure` also counts the allocations and pthread lock calls of the code it runs.
// Plain C++ with no framework, so the lilv host's tests use it too.
namespace zbprobe
{
class Probe
{
public:
    // Counts allocations and lock calls made by fn on top of any made before. A template, so that
    // passing the code allocates nothing itself.
    template <typename Fn>
    void measure (Fn&& fn)
    {
        begin();
        fn();
        end();
    }

    // Hands a figure of the work's result (e.g. its output level) back to the parent.
    void keep (double value);

private:
    void begin();
    void end();
};

struct Report
{
    bool finished = false;   // the work returned (no crash, no hang)
    int allocations = 0;     // inside measure()
    int locks = 0;           // inside measure(): pthread mutex, rwlock, spin lock and semaphore waits
    std::vector<long> syscalls; // numbers of every system call the work attempted, in order (the first 256)
    int syscallCount = 0;
    double kept = 0.0;          // what the work passed to Probe::keep

    bool clean() const { return finished && allocations == 0 && locks == 0 && syscallCount == 0; }
    std::string describe() const;
};

// Runs work under the filter; system calls in `allowed` pass untouched and are not recorded.
Report watch (const std::function<void (Probe&)>& work, std::initializer_list<long> allowed = {});
} // namespace zbprobe
