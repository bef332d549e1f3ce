#pragma once

#include <string>

// What a termination signal must not leave behind (POSIX systems): the run's temporary files, and
// a file half rewritten in place.
namespace tarnivo {

// A temporary file, named in a folder, that a termination signal removes for as long as this
// registration lasts.
class TemporaryFileGuard {
public:
    TemporaryFileGuard() = default;
    TemporaryFileGuard(int folder, const std::string& name);
    ~TemporaryFileGuard();
    TemporaryFileGuard(TemporaryFileGuard&& other) noexcept;
    TemporaryFileGuard& operator=(TemporaryFileGuard&& other) noexcept;

    // Forgets the file: it has been put in place or removed.
    void release() noexcept;

private:
    int slot_ = -1;
};

// While one lasts, a termination signal does not end the process at once: it is noted, the
// holder asks terminationRequested() between its steps, puts right what it was doing (within
// terminationGraceOver()) and calls endAsTerminated(). A signal still pending when the last
// section ends ends the process then.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
};

bool terminationRequested();
// Whether the time given to put things right after the first termination signal (1.5 s) is up.
bool terminationGraceOver();
// Removes the temporary files and ends the process as the first termination signal asked.
[[noreturn]] void endAsTerminated();

} // namespace tarnivo
