/*
 * Spawns commands to measure their time, peak memory and bytes read, and prepares the data they
 * work on. A benchmark makes a work folder, fills it with writeEdl4, puts inputs back with
 * copyFresh or evicts them with forget, then hands commands to run and reduces the collected times
 * with median. No state is kept between calls.
 */
#include "benchsupport.h"

#include "edlformat.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tarnivo::bench {

namespace {

// The proc file holds pairs of a key and a number, read two at a time until rchar turns up; -1
// means that the file or the key could not be read.
long long readCharsOf(pid_t child)
{
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    for (std::string key; io >> key;) {
        long long value = 0;
        io >> value;
        if (key == "rchar:")
            return value;
    }
    return -1;
}

// A row as the editor writes one, about 255 bytes wide.
std::string makeRow(int id)
{
    // For id 12345 the row starts "12345;    1;    86415.2345" and names take-2345.wav.
    char row[512];
    std::snprintf(row, sizeof row,
                  "%d;    %d;    %d.%04d;    7188.5714;    1.000000;    FALSE;    FALSE;    0;    "
                  "FALSE;    TRUE;    AUDIO;    \"D:\\take-%04d.wav\";    0;    0.0000;    "
                  "7188.5714;    0.0000;    0.0000;    1.000000;    4;    0.000000;    4;    0.000000;    "
                  "0;    -1;    -2;    2",
                  id, id % 8, id * 7, id % 10000, id % 10000);
    return row;
}

} // namespace

Options readOptions(int argc, char** argv, Options defaults)
{
    Options options = std::move(defaults);
    // Options come in pairs: an unknown one is skipped with its value, and a last one without a
    // value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cli")
            options.cli = argv[i + 1];
        else if (option == "--dir")
            options.folder = argv[i + 1];
        else if (option == "--tmpfs")
            options.tmpfs = argv[i + 1];
        else if (option == "--repeat")
            options.repeats = std::max(1, std::atoi(argv[i + 1]));
    }
    // At least one repeat, even for text that is no number, because median needs a value to pick.
    return options;
}

// The child is inspected before it is reaped, so that its read count is still there to see.
Outcome run(const std::vector<std::string>& command)
{
    // These pointers reach into the strings of `command`, and the list must end with a null.
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("could not run " + command[0]);
    siginfo_t info{};
    // WNOWAIT leaves the ended child as a zombie; the clock is read next, so that the bookkeeping
    // below is not timed.
    waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    const auto end = std::chrono::steady_clock::now();
    Outcome outcome;
    outcome.bytesRead = readCharsOf(child);
    int status = 0;
    rusage usage{};
    // This reaps the child and yields its own peak memory, in kilobytes on Linux. A death by
    // signal throws, while a nonzero exit code is left to the caller.
    wait4(child, &status, 0, &usage);
    outcome.seconds = std::chrono::duration<double>(end - start).count();
    outcome.peakKilobytes = usage.ru_maxrss;
    if (!WIFEXITED(status))
        throw std::runtime_error("could not run " + command[0]);
    outcome.exitCode = WEXITSTATUS(status);
    return outcome;
}

void writeEdl4(const fs::path& file, int rows)
{
    std::ofstream out(file, std::ios::binary);
    std::string block = std::string(Edl4Header) + "\r\n";
    for (int id = 1; id <= rows; ++id) {
        block += makeRow(id) + "\r\n";
        // Written in blocks of about 1 MB, some 4,000 rows, so memory stays small however many
        // rows are asked for.
        if (block.size() > (1 << 20)) {
            out << block;
            block.clear();
        }
    }
    out << block;
}

void copyFresh(const fs::path& from, const fs::path& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    sync();
}

// Only clean pages can be dropped, so the file's data must have been flushed before.
void forget(const fs::path& file)
{
    const int descriptor = open(file.c_str(), O_RDONLY);
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    close(descriptor);
}

fs::path makeWorkFolder(const fs::path& parent)
{
    // mkdtemp overwrites the six X's in place, which makes `pattern` the new folder's path.
    std::string pattern = (parent / "tarnivo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a working folder in " + parent.string());
    return pattern;
}

// Sorts its own copy. `values` must not be empty; of an even count the upper middle is taken, so
// 1, 2, 3, 4 gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string seconds(double value)
{
    char text[32];
    // Format and value hang on the same test and must change together: 0.0123 gives "12.30 ms",
    // 0.25 gives "0.250 s".
    std::snprintf(text, sizeof text, value < 0.1 ? "%.2f ms" : "%.3f s", value < 0.1 ? value * 1000 : value);
    return text;
}

std::string megabytes(double bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
    return text;
}

} // namespace tarnivo::bench
