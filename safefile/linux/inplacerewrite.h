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
// nothing is written while the lease may be gone. Another program that opens the file to write
// meanwhile gets the original back before its open returns, and the rewrite ends with "was
// changed by another program". Once the system may have let that program in (the rewrite was
// stopped for longer than its lease-break time), nothing more is written: the file is left to that
// program, and the message says whether it still holds what this rewrite left in it (then maybe a
// mix of both programs' writes), naming the kept copy. A file that other programs hold open gets
// no lease: it is waited for about two seconds, then left as it was with "is in use by another
// program". Where no lease can be had at all, each part is written only over the original's bytes
// as they were, at the file's size as it was, and the file is read back once written: a
// difference ends the rewrite as maybe a mix, with the kept copy named.
//
// When the file's name no longer leads to it (another program saved a new file under that name),
// the original is put back and the rewrite ends with "was changed by another program". A failure
// puts the original back where it can, and names the kept copy where it cannot; so does a
// termination signal, within its grace time, before the process ends.
bool rewriteInPlace(const InPlaceRewrite& rewrite);

} // namespace tarnivo
