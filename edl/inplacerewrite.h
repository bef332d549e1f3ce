#pragma once

#include "contentdigest.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace tarnivo {

// A file to be rewritten through a descriptor of itself, and its new content.
struct InPlaceRewrite {
    std::filesystem::path path; // as the user named it, for messages
    int folder = -1;            // the file's folder, and its name there, links resolved
    std::string name;
    struct stat original {};                   // the file as it was read
    const ContentDigest* readDigest = nullptr; // what was read, where its size and times cannot tell a change
    bool mayBeCopiedUp = false;                // an overlay file system may give it a new inode when opened for writing
    int content = -1;                          // the new content, and its size
    std::uint64_t size = 0;
    std::function<bool()> wanted; // whether the file is still to be converted: no once the run is cancelled
};

// Writes the new content over the file that was read, after keeping a durable copy of its
// original content, which is removed once the new content is complete and on disk. Answers false,
// the file as it was, when the conversion stopped being wanted before it was complete.
//
// Where the system grants a write lease that holds back every other writer (a local file system),
// another program that opens the file to write meanwhile gets the original back before its open
// returns, and the rewrite ends with "was changed by another program". Elsewhere each part is
// written only over the original's bytes as they were, at the file's size as it was, and the file
// is read back once written: a difference ends the rewrite the same way, with the kept copy named,
// since the file may then hold a mix of both programs' writes.
//
// A failure puts the original back where it can, and names the kept copy where it cannot; so does
// a termination signal, within its grace time, before the process ends.
bool rewriteInPlace(const InPlaceRewrite& rewrite);

} // namespace tarnivo
