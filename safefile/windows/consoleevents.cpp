#include "consoleevents.h"

#include "replacingprogram.h"

#include <atomic>
#include <mutex>

#include <windows.h>

namespace tarnivo {

namespace {

constexpr DWORD waitForDeferrals = 1500; // milliseconds

// Changed under the lock, which the event's thread holds from the moment it ends the process.
std::mutex state;
int depth = 0;
std::string leftBehind;

std::atomic<bool> ending{false};

// Set when the last DeferredTermination is left while the process is ending.
HANDLE deferralsLeft()
{
    static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    // The first event ends the process; one that follows waits for it.
    if (ending.exchange(true))
        ::Sleep(INFINITE);
    std::unique_lock lock(state);
    if (depth > 0) {
        lock.unlock();
        ::WaitForSingleObject(deferralsLeft(), waitForDeferrals);
        lock.lock();
    }
    if (const auto& tell = replacingProgram().tellAsTheProcessEnds; tell && !leftBehind.empty())
        tell(leftBehind);
    ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

} // namespace

void handleConsoleEvents()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        deferralsLeft();
        ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    });
}

DeferredTermination::DeferredTermination()
{
    const std::lock_guard lock(state);
    ++depth;
}

DeferredTermination::~DeferredTermination()
{
    std::unique_lock lock(state);
    if (--depth > 0)
        return;
    if (!ending) {
        leftBehind.clear();
        return;
    }
    ::SetEvent(deferralsLeft());
    lock.unlock();
    ::Sleep(INFINITE); // until the event's thread ends the process
}

bool DeferredTermination::requested()
{
    return ending;
}

void sayIfEndedMeanwhile(std::string message)
{
    const std::lock_guard lock(state);
    leftBehind = std::move(message);
}

} // namespace tarnivo
