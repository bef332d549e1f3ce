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

// While one lasts, termination signals wait: the process ends as the first one asks once the
// section is left.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
};

} // namespace tarnivo
