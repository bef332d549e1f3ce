#include "durability.h"

#include "callseams.h"

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// What the whole system has yet to write to its disks, from /proc; nothing when it cannot tell.
std::optional<std::uint64_t> unwrittenBytes()
{
    std::FILE* meminfo = std::fopen(seams::memoryInfo, "r");
    if (!meminfo)
        return std::nullopt;
    std::uint64_t total = 0;
    int found = 0;
    char line[128];
    while (std::fgets(line, sizeof line, meminfo)) {
        unsigned long long kilobytes = 0;
        if (std::sscanf(line, "Dirty: %llu kB", &kilobytes) == 1 || std::sscanf(line, "Writeback: %llu kB", &kilobytes) == 1) {
            total += kilobytes * 1024;
            ++found;
        }
    }
    std::fclose(meminfo);
    return found == 2 ? std::optional(total) : std::nullopt;
}

// Whether flushing whole file systems would write little besides `ours`: at most as much again
// of other programs' data, or 16 MB.
bool wholeFlushIsCheap(std::uint64_t ours)
{
    constexpr std::uint64_t floor = 16 << 20;
    const auto unwritten = unwrittenBytes();
    return unwritten && *unwritten <= ours + std::max(ours, floor);
}

int fsyncError(const Flush& flush)
{
    if (flush.descriptor >= 0 && seams::fsync(flush.descriptor) == 0)
        return 0;
    // Some file systems flush no folder on its own (EINVAL): the whole file system is flushed.
    if (flush.descriptor >= 0 && errno != EINVAL)
        return errno;
    return seams::syncfs(flush.onFileSystem) == 0 ? 0 : errno;
}

} // namespace

std::vector<int> flushTogether(const std::vector<Flush>& flushes)
{
    std::vector<bool> done(flushes.size(), false);
    std::uint64_t ours = 0;
    for (const Flush& flush : flushes)
        ours += flush.bytes;
    if (flushes.size() > 1 && wholeFlushIsCheap(ours)) {
        std::vector<dev_t> tried;
        for (const Flush& flush : flushes) {
            if (std::find(tried.begin(), tried.end(), flush.device) != tried.end())
                continue;
            tried.push_back(flush.device);
            const auto sharing = [&](const Flush& other) { return other.device == flush.device; };
            if (std::count_if(flushes.begin(), flushes.end(), sharing) > 1 && seams::syncfs(flush.onFileSystem) == 0) {
                for (std::size_t j = 0; j < flushes.size(); ++j)
                    done[j] = done[j] || sharing(flushes[j]);
            }
        }
    }
    // One at a time where a file system's flush cost too much or failed, so that a failure is
    // told of the file it concerns; the disk is given every file's data at once first.
    for (std::size_t i = 0; i < flushes.size(); ++i) {
        if (!done[i] && flushes[i].bytes > 0)
            ::sync_file_range(flushes[i].descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    std::vector<int> errors(flushes.size(), 0);
    for (std::size_t i = 0; i < flushes.size(); ++i) {
        if (!done[i])
            errors[i] = fsyncError(flushes[i]);
    }
    return errors;
}

} // namespace tarnivo
