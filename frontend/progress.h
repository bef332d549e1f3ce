#pragma once

#include "conversionrun.h"
#include "localnumbers.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tarnivo {

// How far a run has got, as a progress window reads it whenever it looks.
struct RunProgress {
    std::size_t file = 0; // the file being converted, counted from 0
    std::size_t files = 0;
    std::uint64_t done = 0; // of that file's bytes
    std::uint64_t total = 0;
    bool cancelling = false;
    // The bytes of the files before it and of all the run's files, as they were when it started:
    // what the run's bar weighs, so that it moves within a large file.
    std::uint64_t bytesBefore = 0;
    std::uint64_t bytes = 0;
    std::filesystem::path name{}; // of the file being converted; empty before the first
};

// What every progress window shows of a run: the same words, the same bars, the counts written as
// the user's locale writes them.
struct ProgressDisplay {
    std::string heading;     // "Converting file 3 of 5,000", or "Cancelling..."
    std::size_t filesDone;   // the files before the one being converted
    std::size_t files;
    int runSteps;            // the bar over the whole run, of RunBarSteps, weighed by bytes
    std::filesystem::path name{}; // the file being converted, for the window to shorten as rows are
    bool largeFile;          // a file large enough for a bar of its own
    int fileSteps;           // that bar, of FileBarSteps
    std::string fileAmount;  // beside that bar: "12 of 1,024 MB"
    bool cancellable;        // Cancel ends the run; not once it is ending
};

inline constexpr int FileBarSteps = 1000;
inline constexpr int RunBarSteps = 1000;

ProgressDisplay progressDisplay(const RunProgress& progress, const DigitGrouping& grouping = userDigitGrouping());

// What the closing message counts, grouped as the progress window's counts are: "20,000
// converted, 1 skipped"; the skipped part only when a file was skipped.
std::string countsText(const RunCounts& counts, const DigitGrouping& grouping = userDigitGrouping());

// A progress window appears only once a run has gone on for half a second, so that a short run
// does not flash it, and stands aside while a box asks or tells the user something, which is to
// be answered alone. Windows look every RefreshProgressEvery.
inline constexpr std::chrono::milliseconds ShowProgressAfter{500};
inline constexpr std::chrono::milliseconds RefreshProgressEvery{100};

bool progressShown(std::chrono::steady_clock::duration running, bool boxOpen);

} // namespace tarnivo
