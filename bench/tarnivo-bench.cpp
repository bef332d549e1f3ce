// Measures tarnivo-cli against plain tools doing the same work, on data it makes itself.
#include "benchsupport.h"
#include "edlformat.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace tarnivo::bench;

namespace {

void printRow(const std::string& what, const std::string& ours, const std::string& theirs, double ratio,
              const std::string& target, bool met)
{
    std::printf("%-44s %14s %22s %9.4f  %-8s %s\n", what.c_str(), ours.c_str(), theirs.c_str(), ratio,
                target.c_str(), target.empty() ? "" : met ? "ok" : "MISSED");
}

// How many times a command flushes files to disk (fsync, fdatasync, syncfs, sync), counted by
// strace; nothing where strace is not installed.
std::optional<long> flushesOf(const std::vector<std::string>& command, const fs::path& work)
{
    const fs::path counts = work / "strace.txt";
    std::vector<std::string> traced{"strace", "-f", "-c", "-e", "trace=fsync,fdatasync,syncfs,sync", "-o", counts};
    traced.insert(traced.end(), command.begin(), command.end());
    try {
        if (run(traced).exitCode != 0)
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::ifstream table(counts);
    long total = 0;
    for (std::string line; std::getline(table, line);) {
        long calls = 0;
        char name[32];
        // "% time seconds usecs/call calls [errors] syscall", of which the calls are wanted.
        if (std::sscanf(line.c_str(), "%*f %*f %*d %ld %*d %31s", &calls, name) == 2 ||
            std::sscanf(line.c_str(), "%*f %*f %*d %ld %31s", &calls, name) == 2) {
            if (std::string(name) != "total")
                total += calls;
        }
    }
    fs::remove(counts);
    return total;
}

// Converts `count` EDLs of `rows` rows each in one run, against sed -i on copies of the same files,
// and prints the ratio and the flushes each file cost. Answers whether the ratio meets `target`
// (always, with no target).
bool manyFiles(const std::string& cli, const fs::path& work, int count, int rows, int repeats, double target)
{
    const fs::path set = work / "set";
    fs::create_directory(set);
    for (int i = 0; i < count; ++i)
        writeEdl4(set / ("edl-" + std::to_string(i) + ".txt"), rows);
    const auto freshCommands = [&](std::vector<std::string>& ours, std::vector<std::string>& sed) {
        ours = {cli, "-y"};
        sed = {"sed", "-i", "-e", "1s/\\r$/" + std::string(tarnivo::Edl5HeaderSuffix) + "\\r/", "-e",
               "2,$s/\\r$/" + std::string(tarnivo::Edl5RowSuffix) + "\\r/"};
        for (const char* name : {"ours", "sed"}) {
            fs::remove_all(work / name);
            fs::copy(set, work / name);
        }
        for (int file = 0; file < count; ++file) {
            const std::string name = "edl-" + std::to_string(file) + ".txt";
            ours.push_back(work / "ours" / name);
            sed.push_back(work / "sed" / name);
        }
        sync();
    };
    // sed flushes nothing. With one sync right after it, its files are on disk when it ends: the
    // least that replacing them durably costs, where ours are on disk as each is reported.
    std::vector<double> oursTimes, sedTimes, durableSedTimes;
    std::vector<std::string> ours, sed;
    for (int i = 0; i < repeats; ++i) {
        freshCommands(ours, sed);
        oursTimes.push_back(run(ours).seconds);
        sedTimes.push_back(run(sed).seconds);
        durableSedTimes.push_back(sedTimes.back() + run({"sync"}).seconds);
    }
    bool met = run({"diff", "-r", "-q", work / "ours", work / "sed"}).exitCode == 0;
    if (!met)
        std::printf("the converted files differ from sed's\n");
    freshCommands(ours, sed);
    const std::optional<long> flushes = flushesOf(ours, work);

    const double ratio = median(oursTimes) / median(sedTimes);
    met &= target == 0 || ratio <= target;
    const bool inMemory = run({"sh", "-c", "stat -f -c %T \"$0\" | grep -qx tmpfs", work}).exitCode == 0;
    char what[80], bound[16] = "";
    std::snprintf(what, sizeof what, "%d EDLs of %ju KB, one run%s", count,
                  static_cast<std::uintmax_t>(fs::file_size(set / "edl-0.txt") / 1000), inMemory ? ", tmpfs" : "");
    if (target > 0)
        std::snprintf(bound, sizeof bound, "<= %.1f", target);
    printRow(what, seconds(median(oursTimes)), "sed -i " + seconds(median(sedTimes)), ratio, bound, met);
    printRow("  the same against sed -i, then sync", seconds(median(oursTimes)),
             "sed -i+sync " + seconds(median(durableSedTimes)), median(oursTimes) / median(durableSedTimes), "", true);
    char perFile[32] = "no strace";
    if (flushes)
        std::snprintf(perFile, sizeof perFile, "%.4f", static_cast<double>(*flushes) / count);
    std::printf("%-44s %14s\n", "  flushes per file (fsync, syncfs, ...)", perFile);
    for (const char* name : {"set", "ours", "sed"})
        fs::remove_all(work / name);
    return met;
}

// A project's tree for -r: `count` small EDLs in 500 folders (20 reels of 24 scenes), converted
// with one command and then gone over again once converted, against reading every file of the
// tree with find and cat. Time and peak memory of each, the median of `repeats`.
void wholeTree(const std::string& cli, const fs::path& work, int count, int repeats)
{
    constexpr int reels = 20, scenes = 24;
    const fs::path set = work / "tree", tree = work / "project";
    for (int i = 0; i < count; ++i) {
        const int scene = i % (reels * scenes);
        const fs::path folder = set / ("reel " + std::to_string(scene / scenes)) / ("scene " + std::to_string(scene % scenes));
        fs::create_directories(folder);
        writeEdl4(folder / ("edit " + std::to_string(i) + ".txt"), 15);
    }
    std::vector<double> convertTimes, againTimes, readTimes;
    long convertPeak = 0, againPeak = 0, readPeak = 0;
    for (int i = 0; i < repeats; ++i) {
        fs::remove_all(tree);
        fs::copy(set, tree, fs::copy_options::recursive);
        sync();
        const Outcome converted = run({cli, "-r", tree});
        const Outcome again = run({cli, "-r", tree});
        const Outcome read = run({"sh", "-c", "find \"$0\" -type f -exec cat {} + > /dev/null", tree});
        if (converted.exitCode != 0 || again.exitCode != 0 || read.exitCode != 0)
            throw std::runtime_error("-r over the tree, or find and cat, failed");
        convertTimes.push_back(converted.seconds);
        againTimes.push_back(again.seconds);
        readTimes.push_back(read.seconds);
        convertPeak = std::max(convertPeak, converted.peakKilobytes);
        againPeak = std::max(againPeak, again.peakKilobytes);
        readPeak = std::max(readPeak, read.peakKilobytes);
    }
    if (run({cli, "--check", tree / "reel 0" / "scene 0" / "edit 0.txt"}).exitCode != 3)
        throw std::runtime_error("-r left a file of the tree unconverted");
    const std::string find = "find+cat " + seconds(median(readTimes));
    char what[80];
    std::snprintf(what, sizeof what, "-r, %d EDLs of %ju KB in 500 folders", count,
                  static_cast<std::uintmax_t>(fs::file_size(set / "reel 0" / "scene 0" / "edit 0.txt") / 1000));
    printRow(what, seconds(median(convertTimes)), find, median(convertTimes) / median(readTimes), "", true);
    printRow("  the same tree again, all converted", seconds(median(againTimes)), find,
             median(againTimes) / median(readTimes), "", true);
    const std::string readMemory = "find+cat " + megabytes(readPeak * 1024.0);
    printRow("  peak memory, converting", megabytes(convertPeak * 1024.0), readMemory,
             static_cast<double>(convertPeak) / readPeak, "", true);
    printRow("  peak memory, again", megabytes(againPeak * 1024.0), readMemory, static_cast<double>(againPeak) / readPeak,
             "", true);
    fs::remove_all(set);
    fs::remove_all(tree);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = readOptions(argc, argv, {TARNIVO_CLI, "/var/tmp", 5});
    const std::string& cli = options.cli;
    const int repeats = options.repeats;
    fs::path work;
    try {
        work = makeWorkFolder(options.folder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarnivo-bench: %s\n", error.what());
        return 1;
    }
    bool allMet = true;
    try {
        std::printf("%-44s %14s %22s %9s  %-8s\n", "", "tarnivo-cli", "reference", "ratio", "target");

        const fs::path source = work / "large-source.txt";
        writeEdl4(source, 1'000'000);
        const double size = static_cast<double>(fs::file_size(source));
        const fs::path large = work / "large.txt";
        const fs::path copy = work / "large-copy.txt";
        std::vector<double> convertTimes, catTimes, checkedTimes, inPlaceTimes;
        long peak = 0;
        for (int i = 0; i < repeats; ++i) {
            // Both replace an existing file of the same size, whose old blocks are freed on the way.
            copyFresh(source, large);
            copyFresh(source, copy);
            catTimes.push_back(run({"sh", "-c", "cat \"$0\" > \"$1\" && sync \"$1\"", large, copy}).seconds);
            const Outcome converted = run({cli, "-y", large});
            convertTimes.push_back(converted.seconds);
            peak = std::max(peak, converted.peakKilobytes);
            // Changed a moment before it is read, the file's times cannot tell a later change, so
            // its content is read once more and compared before it is replaced.
            copyFresh(source, large);
            utimensat(AT_FDCWD, large.c_str(), nullptr, 0);
            checkedTimes.push_back(run({cli, "-y", large}).seconds);
            // With a second name, the file is rewritten in place: a copy of the original is kept
            // first, and a lease holds other programs off meanwhile.
            copyFresh(source, large);
            fs::create_hard_link(large, work / "large-second-name.txt");
            inPlaceTimes.push_back(run({cli, "-y", large}).seconds);
            fs::remove(work / "large-second-name.txt");
        }
        const double convertRatio = median(convertTimes) / median(catTimes);
        allMet &= convertRatio <= 1.15;
        printRow("1,000,000-row EDL (" + megabytes(size) + "), durable", seconds(median(convertTimes)),
                 "cat+sync " + seconds(median(catTimes)), convertRatio, "<= 1.15", convertRatio <= 1.15);
        printRow("  the same, changed just before (compared)", seconds(median(checkedTimes)),
                 "cat+sync " + seconds(median(catTimes)), median(checkedTimes) / median(catTimes), "", true);
        printRow("  the same, with a second name (in place)", seconds(median(inPlaceTimes)),
                 "cat+sync " + seconds(median(catTimes)), median(inPlaceTimes) / median(catTimes), "", true);
        const double memoryRatio = peak * 1024.0 / size;
        allMet &= memoryRatio <= 1.5;
        printRow("peak memory of that conversion", megabytes(peak * 1024.0), "file " + megabytes(size),
                 memoryRatio, "<= 1.5", memoryRatio <= 1.5);
        fs::remove(large);
        fs::remove(copy);
        fs::remove(source);

        const fs::path oneLine = work / "one-line.txt";
        {
            std::ofstream out(oneLine, std::ios::binary);
            out << tarnivo::Edl4Header << "\r\n";
            const std::string part(1 << 20, 'x');
            for (int i = 0; i < 300; ++i)
                out << part;
            out << "\r\n";
        }
        const Outcome lineConverted = run({cli, "-y", oneLine});
        const double lineMegabytes = lineConverted.peakKilobytes * 1024.0 / 1e6;
        allMet &= lineConverted.exitCode == 0 && lineMegabytes < 16;
        printRow("300 MB EDL that is a single row, peak memory", megabytes(lineConverted.peakKilobytes * 1024.0),
                 "file " + megabytes(static_cast<double>(fs::file_size(oneLine))), lineMegabytes, "< 16 MB",
                 lineConverted.exitCode == 0 && lineMegabytes < 16);
        fs::remove(oneLine);

        allMet &= manyFiles(cli, work, 1000, 180, repeats, 0.8);
        allMet &= manyFiles(cli, work, 10000, 15, repeats, 0.8);
        wholeTree(cli, work, 20000, repeats);
        const fs::path memory = makeWorkFolder(options.tmpfs);
        manyFiles(cli, memory, 1000, 180, repeats, 0);
        fs::remove_all(memory);

        // Written out in full, as a video is: a sparse file would be read from no disk at all.
        const fs::path huge = work / "huge.bin";
        {
            std::string block(1 << 20, '\0');
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>((i * 2654435761u) >> 13);
            std::ofstream out(huge, std::ios::binary);
            for (int i = 0; i < 2000; ++i)
                out << block;
        }
        sync();
        std::vector<double> checkTimes, readTimes, startTimes;
        long long bytesRead = 0;
        for (int i = 0; i < repeats; ++i) {
            forget(huge);
            const Outcome checked = run({cli, "--check", huge});
            checkTimes.push_back(checked.seconds);
            bytesRead = std::max(bytesRead, checked.bytesRead);
            forget(huge);
            readTimes.push_back(run({"sh", "-c", "cat \"$0\" > /dev/null", huge}).seconds);
            startTimes.push_back(run({"true"}).seconds);
        }
        const double checkRatio = median(checkTimes) / median(readTimes);
        allMet &= checkRatio < 0.01 && bytesRead <= 8192;
        printRow("2 GB file that is not an EDL, --check, uncached", seconds(median(checkTimes)),
                 "cat " + seconds(median(readTimes)), checkRatio, "< 0.01", checkRatio < 0.01);
        std::printf("%-44s %14s\n", "(starting any program here, `true`)", seconds(median(startTimes)).c_str());
        std::printf("%-44s %14s %22s %9s  %-8s %s\n", "bytes read by that check (all reads)",
                    (std::to_string(bytesRead) + " B").c_str(), "", "", "few KB", bytesRead <= 8192 ? "ok" : "MISSED");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarnivo-bench: %s\n", error.what());
        allMet = false;
    }
    fs::remove_all(work);
    return allMet ? 0 : 1;
}
