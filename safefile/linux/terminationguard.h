#pragma once

#include "deferredtermination.h"

#include <string>

// What a termination signal must not leave behind (Linux): the run's temporary files, and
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

// Within a DeferredTermination: whether the time given to put things right after the first
// termination signal (1.5 s) is up.
bool terminationGraceOver();
// Removes the temporary files and ends the process as the first termination signal asked.
[[noreturn]] void endAsTerminated();

} // namespace tarnivo
