#include "terminationguard.h"

#include "platformfile.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// The registry is read by a signal handler, so it is a fixed table of slots, each claimed and
// freed through its atomic state, never a structure that allocates or locks.
enum SlotState { Free, Claimed, Registered };

struct Slot {
    std::atomic<int> state{Free};
    int folder = -1;
    char name[64] = {};
};

constexpr int slotCount = 1024;
std::array<Slot, slotCount> slots;

// Every signal whose default is to end the process that a user, a desktop, a shell or a limit may
// send; SIGPIPE among them, for a process that writes to a pipe whose reader has gone.
constexpr int terminationSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGUSR1,
                                      SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
constexpr std::int64_t graceNanoseconds = 1'500'000'000;
std::atomic<int> deferralDepth{0};
std::atomic<int> deferredSignal{0};
std::atomic<std::int64_t> deferredAt{0};

std::int64_t monotonicNow() noexcept
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void removeTemporaryFiles() noexcept
{
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == Registered)
            ::unlinkat(slot.folder, slot.name, 0);
    }
}

[[noreturn]] void endAsSignalled(int signal) noexcept
{
    removeTemporaryFiles();
    for (int each : terminationSignals)
        std::signal(each, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// A file half rewritten in place is worse than a short wait: while one is rewritten, the signal is
// noted for the rewrite to put the file right first (SIGKILL still ends the process at once).
void onTerminationSignal(int signal)
{
    if (deferralDepth.load() > 0) {
        // The time first, so that whoever sees the signal sees when it came.
        if (deferredAt.load() == 0)
            deferredAt.store(monotonicNow());
        int none = 0;
        deferredSignal.compare_exchange_strong(none, signal);
        // The last section may have ended meanwhile (on another thread) without seeing the signal.
        if (deferralDepth.load() == 0 && deferredSignal.exchange(0) != 0)
            endAsSignalled(signal);
        return;
    }
    endAsSignalled(signal);
}

// A write lease's holder is told of another program's open by SIGIO, whose default would end the
// process; the rewrite asks the lease itself instead.
void onLeaseBroken(int) {}

} // namespace

TemporaryFileGuard::TemporaryFileGuard(int folder, const std::string& name)
{
    if (name.size() >= sizeof slots[0].name)
        return;
    for (int i = 0; i < slotCount; ++i) {
        int expected = Free;
        if (slots[i].state.compare_exchange_strong(expected, Claimed)) {
            slots[i].folder = folder;
            std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
            slots[i].state.store(Registered, std::memory_order_release);
            slot_ = i;
            return;
        }
    }
}

TemporaryFileGuard::~TemporaryFileGuard()
{
    release();
}

TemporaryFileGuard::TemporaryFileGuard(TemporaryFileGuard&& other) noexcept : slot_(other.slot_)
{
    other.slot_ = -1;
}

TemporaryFileGuard& TemporaryFileGuard::operator=(TemporaryFileGuard&& other) noexcept
{
    if (this != &other) {
        release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void TemporaryFileGuard::release() noexcept
{
    if (slot_ >= 0)
        slots[slot_].state.store(Free, std::memory_order_release);
    slot_ = -1;
}

DeferredTermination::DeferredTermination()
{
    ++deferralDepth;
}

DeferredTermination::~DeferredTermination()
{
    if (--deferralDepth == 0) {
        if (const int signal = deferredSignal.exchange(0))
            endAsSignalled(signal);
    }
}

bool DeferredTermination::requested()
{
    return deferredSignal.load() != 0;
}

bool terminationGraceOver()
{
    const std::int64_t at = deferredAt.load();
    return DeferredTermination::requested() && at != 0 && monotonicNow() - at >= graceNanoseconds;
}

void endAsTerminated()
{
    endAsSignalled(deferredSignal.load() ? deferredSignal.load() : SIGTERM);
}

void handleTerminationSignals()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct sigaction lease {};
        if (::sigaction(SIGIO, nullptr, &lease) == 0 && lease.sa_handler == SIG_DFL) {
            lease.sa_handler = onLeaseBroken;
            sigemptyset(&lease.sa_mask);
            lease.sa_flags = SA_RESTART;
            ::sigaction(SIGIO, &lease, nullptr);
        }
        for (int signal : terminationSignals) {
            struct sigaction action {};
            // A signal that the process was started to ignore (nohup) stays ignored.
            if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
                continue;
            action.sa_handler = onTerminationSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

} // namespace tarnivo
