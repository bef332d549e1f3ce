#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What the benchmarks share: data made on the spot, and other programs timed.
namespace tarnivo::bench {

struct Outcome {
    int exitCode = 0;
    double seconds = 0;
    long peakKilobytes = 0;
    long long bytesRead = 0;
};

struct Options {
    std::string cli;                        // the tarnivo-cli to measure
    std::filesystem::path folder = "/var/tmp"; // where the data is made
    int repeats = 5;
    std::filesystem::path tmpfs = "/dev/shm"; // a folder in memory, where flushes cost nothing
};

// Reads --cli PROGRAM, --dir FOLDER, --tmpfs FOLDER and --repeat N over the defaults.
Options readOptions(int argc, char** argv, Options defaults);

// Runs a command, with its output discarded, and measures it.
Outcome run(const std::vector<std::string>& command);

// A version 4 EDL with `rows` rows as the editor writes them, each about 255 bytes wide.
void writeEdl4(const std::filesystem::path& file, int rows);
// Puts a copy in place of `to`, durable, as a file that was saved a while ago.
void copyFresh(const std::filesystem::path& from, const std::filesystem::path& to);
// Drops the file's pages from the cache, as for a file that nobody has read lately.
void forget(const std::filesystem::path& file);
// A new folder for a benchmark's data under `parent`.
std::filesystem::path makeWorkFolder(const std::filesystem::path& parent);

double median(std::vector<double> values);
std::string seconds(double value);
std::string megabytes(double bytes);

} // namespace tarnivo::bench
