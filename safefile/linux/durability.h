#pragma once

#include <cstdint>
#include <sys/types.h>
#include <vector>

// Making many files durable with as few flushes of the disk as the file systems allow (Linux).
namespace tarnivo {

// Something to be flushed to disk: a file's data, or a folder's names.
struct Flush {
    int descriptor = -1;    // what to fsync; -1 where it cannot be (a folder that may not be read)
    int onFileSystem = -1;  // a descriptor of anything on the same file system, for syncfs
    dev_t device = 0;       // which file system
    std::uint64_t bytes = 0; // how much of its own it has to write
};

// Flushes each, in one flush of the whole file system for all of them that share one where that
// costs little (few other unwritten bytes: the file system's journal is then committed once, not
// once per file), and one fsync each otherwise, or where a file system's flush failed, to find
// which failed. Gives each one's error, 0 when it is on disk.
std::vector<int> flushTogether(const std::vector<Flush>& flushes);

} // namespace tarnivo
