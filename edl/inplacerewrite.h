#pragma once

#include "contentdigest.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace tarnivo {

// A file to be rewritten through a descriptor of itself, and its new content.
struct InPlaceRewrite {
    std::filesystem::path path; // as the user named it, for messages
    int folder = -1;            // the file's folder, and its name there, links resolved
    std::string name;
    struct stat original {};                 // the file as it was read
    const ContentDigest* readDigest = nullptr; // what was read, where its size and times cannot tell a change
    bool mayBeCopiedUp = false;                // an overlay file system may give it a new inode when opened for writing
    int content = -1;                          // the new content, and its size
    std::uint64_t size = 0;
};

// Writes the new content over the file that was read, after keeping a durable copy of its
// original content, which is removed once the new content is complete and on disk.
//
// Another program that opens the file meanwhile is held back by a write lease where the system
// grants one: one that would write it gets the original back before its open returns, and the
// rewrite ends with "was changed by another program". Where no lease can be had, the file is read
// back once written, and a difference ends the rewrite the same way, the kept copy left in place.
// A failure puts the original back where it can, and names the kept copy where it cannot; so does
// a termination signal, within its grace time, before the process ends.
void rewriteInPlace(const InPlaceRewrite& rewrite);

} // namespace tarnivo
