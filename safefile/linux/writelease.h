#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace tarnivo {

// A write lease on a file rewritten in place (Linux). While the lease is held, another program's
// open of the file for writing waits until this process lets go, or until the system's lease-break
// time (/proc/sys/fs/lease-break-time) has passed since that open; then the system takes the
// lease away and lets the program in.
class WriteLease {
public:
    enum class State {
        Whole,    // no other program waits to write the file
        Breaking, // another program waits to open it for writing, and is held back still
        Lost,     // another program that waited to write it may have been let in
    };

    // Takes the lease where the system grants one that holds back every other writer: on a local
    // file system, to the file's owner (or a process that may take leases). While other programs
    // hold the file open, it is not granted: it is asked for again, after short and growing pauses,
    // for about two seconds and as long as `carryOn` allows. Throws "is in use by another program"
    // for `path`, naming the programs that hold it where the system tells, when they hold it longer.
    WriteLease(int file, const std::filesystem::path& path, const std::function<bool()>& carryOn);

    // Whether a lease was granted. Without one, no other writer is held back.
    bool granted() const { return granted_; }

    // What the lease holds back now. The system tells only whether a writer waits, not since when
    // nor whether it has been let in already, so that the lease counts as lost once the break time
    // (less a margin) has passed since it was last seen whole. Asked only of a granted lease.
    State state();

private:
    using Clock = std::chrono::steady_clock;

    int file_;
    bool granted_ = false;
    Clock::time_point lastWhole_;
};

} // namespace tarnivo
