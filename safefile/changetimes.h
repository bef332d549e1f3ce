#pragma once

#include <cstdint>
#include <initializer_list>

namespace tarnivo {

// A time that a file system stamped on a file, or a clock's: whole seconds and the nanoseconds
// beyond them, counted from any start that the times compared share.
struct StampTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

// Whether another program's change to a file after it was read could leave the times that tell its
// changes (`stamps`) as they were, so that its content must tell instead: on a file system not
// known to keep fine times, where no stamp has a fraction of a second (a file system that keeps
// whole seconds), or where one is so close to `now`, when the file was read, or later, that a change
// after the read could be stamped with the same time.
bool timesMayHideChanges(bool fineTimesKept, std::initializer_list<StampTime> stamps, StampTime now);

} // namespace tarnivo
