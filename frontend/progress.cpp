#include "progress.h"

#include <algorithm>

namespace tarnivo {

namespace {

// A file that takes long enough to convert for its own progress to be worth showing.
constexpr std::uint64_t LargeFileBytes = 16 << 20;

} // namespace

ProgressDisplay progressDisplay(const RunProgress& progress, const DigitGrouping& grouping)
{
    const auto number = [&grouping](std::uint64_t count) { return countText(count, grouping); };
    ProgressDisplay display{};
    display.heading = progress.cancelling
                          ? "Cancelling..."
                          : "Converting file " + number(progress.file + 1) + " of " + number(progress.files);
    display.filesDone = progress.file;
    display.files = progress.files;
    // By bytes where the run's files have any, so that a large file moves the bar as it goes;
    // else (empty files, or sizes unknown) by files.
    if (progress.bytes > 0) {
        const std::uint64_t reached = std::min(progress.bytesBefore + progress.done, progress.bytes);
        display.runSteps = static_cast<int>(reached * RunBarSteps / progress.bytes);
    } else {
        display.runSteps = progress.files > 0 ? static_cast<int>(progress.file * RunBarSteps / progress.files) : 0;
    }
    display.name = progress.name;
    display.largeFile = progress.total >= LargeFileBytes;
    if (display.largeFile) {
        display.fileSteps = static_cast<int>(progress.done * FileBarSteps / progress.total);
        display.fileAmount = number(progress.done >> 20) + " of " + number(progress.total >> 20) + " MB";
    }
    display.cancellable = !progress.cancelling;
    return display;
}

std::string countsText(const RunCounts& counts, const DigitGrouping& grouping)
{
    std::string text = countText(counts.converted, grouping) + " converted";
    if (counts.skipped > 0)
        text += ", " + countText(counts.skipped, grouping) + " skipped";
    return text;
}

bool progressShown(std::chrono::steady_clock::duration running, bool boxOpen)
{
    return running >= ShowProgressAfter && !boxOpen;
}

} // namespace tarnivo
