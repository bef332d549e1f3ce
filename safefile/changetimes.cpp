#include "changetimes.h"

#include <algorithm>

namespace tarnivo {

bool timesMayHideChanges(bool fineTimesKept, std::initializer_list<StampTime> stamps, StampTime now)
{
    if (!fineTimesKept || std::all_of(stamps.begin(), stamps.end(), [](StampTime t) { return t.nanoseconds == 0; }))
        return true;
    // Changes are stamped from a clock that moves a tick at a time: 10 ms at most on Linux, about
    // 16 ms on Windows.
    constexpr std::int64_t margin = 100'000'000;
    return std::any_of(stamps.begin(), stamps.end(), [&](StampTime t) {
        return (now.seconds - t.seconds) * 1'000'000'000 + (now.nanoseconds - t.nanoseconds) < margin;
    });
}

} // namespace tarnivo
