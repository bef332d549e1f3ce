#include "progress.h"

namespace tarnivo {

namespace {

// A file that takes long enough to convert for its own progress to be worth showing.
constexpr std::uint64_t LargeFileBytes = 16 << 20;

// With a comma between thousands, as the windows' English words have it.
std::string number(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

} // namespace

ProgressDisplay progressDisplay(const RunProgress& progress)
{
    ProgressDisplay display{};
    display.heading = progress.cancelling
                          ? "Cancelling..."
                          : "Converting file " + number(progress.file + 1) + " of " + number(progress.files);
    display.filesDone = progress.file;
    display.files = progress.files;
    display.largeFile = progress.total >= LargeFileBytes;
    if (display.largeFile) {
        display.fileSteps = static_cast<int>(progress.done * FileBarSteps / progress.total);
        display.fileAmount = number(progress.done >> 20) + " of " + number(progress.total >> 20) + " MB";
    }
    display.cancellable = !progress.cancelling;
    return display;
}

bool progressShown(std::chrono::steady_clock::duration running, bool boxOpen)
{
    return running >= ShowProgressAfter && !boxOpen;
}

} // namespace tarnivo
